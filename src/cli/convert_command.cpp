#include "cli/convert_command.h"
#include "cli/failure_line.h"
#include "cli/progress_line.h"

#include "base/platform/input_file.h"
#include "base/platform/interrupt_watcher.h"
#include "base/support/fire_and_forget.h"
#include "base/support/quorvel_exception.h"
#include "base/support/wait_for_task.h"
#include "cli/command_table.h"
#include "cli/convert_options.h"
#include "cli/convert_recipe.h"
#include "cli/print_commands.h"
#include "context/app_context.h"
#include "engine/ffmpeg/ffmpeg_wrapper.h"
#include "engine/ffmpeg/hardware_acceleration.h"
#include "models/convert_task.h"
#include "models/enum_attributes.h"
#include "providers/convert_provider.h"
#include "providers/file_list_provider.h"
#include "services/convert_service.h"

#include <nlohmann/json.hpp>

#include <QCoreApplication>

#include <QFileInfo>
#include <QTextStream>
#include <algorithm>

namespace {

const QString kCommand = QStringLiteral("convert");

QString remaining(const std::optional<std::chrono::microseconds> &eta)
{
    if (!eta || eta->count() < 0)
        return QStringLiteral("--:--");
    const qint64 seconds = eta->count() / 1'000'000;
    return QStringLiteral("%1:%2")
        .arg(seconds / 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString progressLine(const ConvertTask &task, int position, int total)
{
    return QStringLiteral("[%1/%2] %3  %4%  남은 시간 %5")
        .arg(position)
        .arg(total)
        .arg(QFileInfo(task.inputPath).fileName())
        .arg(task.progressPercent(), 3)
        .arg(remaining(task.eta));
}

// The command line takes the same road as the convert page: the files enter the file list
// (checked and probed), all are selected, each becomes a task of the conversion state, and
// the pending tasks run one after another.
int runConvert(CommandInvocation &invocation)
{
    QString error;
    const auto options = readConvertOptions(invocation.parser, invocation.positionals, error);
    if (!options)
        return invocation.usageError(error);
    if (options->printCommands)
        return printConvertCommands(invocation, *options);
    AppContext &context = invocation.context();
    QTextStream &out = invocation.out;
    QTextStream &err = invocation.err;
    auto &files = context.providers().get<FileListProvider>();
    auto &convert = prepareConvertRecipe(context, *options);

    int exitCode = 0;
    QStringList usable;
    for (const QString &path : options->files) {
        if (const auto problem = inputFileProblem(path)) {
            err << failureline::of(kCommand, path, ConvertServiceException(*problem)) << '\n';
            exitCode = 1;
        } else {
            usable << path;
        }
    }
    // The encoder list is read beside the probes: two short process starts at once, not one
    // after the other.
    auto encoders = context.ffmpeg().hardwareDetector().prepareEncoderList();
    waitForTask(files.addFiles(usable));
    waitForTask(std::move(encoders));
    // Every file that will not be converted is named with its reason, before the selection
    // (which clears the list's errors) and before anything runs.
    QStringList probed;
    for (const QString &path : usable) {
        const auto item = std::find_if(files.files().cbegin(), files.files().cend(),
                                       [&](const FileItem &entry) { return entry.path() == path; });
        if (item != files.files().cend() && item->mediaInfo() && !item->error()) {
            probed << path;
            continue;
        }
        const QString reason = item == files.files().cend() ? QStringLiteral("the file could not be listed")
            : item->error()                                 ? *item->error()
                                                            : QStringLiteral("the file could not be read");
        err << failureline::ofText(kCommand, path, reason, QStringLiteral("파일을 읽을 수 없습니다")) << '\n';
        exitCode = 1;
    }
    files.selectAll();

    for (const QString &path : probed) {
        try {
            const auto task = waitForTask(convert.addTask(path));
            // -o names the one result; the checks of the run (not the input, not a file that
            // exists) still apply to it.
            if (task && options->outputPath)
                task->outputPath = *options->outputPath;
        } catch (const std::exception &failure) {
            err << failureline::of(kCommand, path, failure) << '\n';
            exitCode = 1;
        }
    }
    err.flush();

    const QList<ConvertProvider::TaskPtr> tasks = convert.tasks();
    ProgressLine progress(err);
    // The state outlives this function; the connection must not, since it reads locals.
    QObject progressScope;
    QObject::connect(&convert, &ConvertProvider::changed, &progressScope, [&] {
        const auto &task = convert.currentTask();
        if (!task || task->status != TaskStatus::running)
            return;
        progress.show(progressLine(*task, static_cast<int>(tasks.indexOf(task)) + 1, static_cast<int>(tasks.size())));
    });

    InterruptWatcher interrupts;
    bool interrupted = false;
    // Ctrl-C, a terminate request or a hang-up stop the batch: the running FFmpeg is stopped and
    // its partial output removed. A second request stops FFmpeg at once; the partial output is
    // still removed before the program ends.
    QObject::connect(&interrupts, &InterruptWatcher::interrupted, &interrupts, [&](int count) {
        interrupted = true;
        if (count == 1) {
            err << "\n중단하는 중...\n";
            err.flush();
        }
        // Stop means stop: the waiting tasks end cancelled and the running ones are stopped,
        // which may be several when the settings allow tasks at once. Asked again, FFmpeg is
        // stopped at once.
        fireAndForget(convert.cancelAllTasks(), "quorvel convert");
    });

    waitForTask(convert.startAllPendingTasks());
    progress.finish();

    for (const auto &task : tasks) {
        if (task->status != TaskStatus::completed)
            exitCode = 1;
        if (options->json || task->status == TaskStatus::pending)
            continue;
        // What was made goes to standard output; what failed is said on standard error, one line.
        const bool failed = task->status == TaskStatus::failed;
        if (task->status == TaskStatus::completed)
            out << label(task->status) << ": " << task->inputPath << " -> " << task->outputPath << '\n';
        else if (failed)
            err << failureline::ofText(kCommand, task->inputPath, task->errorMessage.value_or(QString()),
                                       failureline::kCannotConvert)
                << '\n';
        else
            out << label(task->status) << ": " << task->inputPath << '\n';
        for (const QString &note : task->notes)
            (failed ? err : out) << "  " << note << '\n';
    }
    if (options->json) {
        for (const auto &task : tasks) {
            if (task->status != TaskStatus::pending)
                out << QString::fromStdString(task->toJson().dump()) << '\n';
        }
    }
    if (interrupted)
        return interrupts.exitStatus();
    return exitCode;
}

} // namespace

CliCommand convertCommand()
{
    CliCommand command;
    command.name = QStringLiteral("convert");
    command.synopsis = QStringLiteral("[OPTIONS] FILE...");
    command.summary = QStringLiteral("Convert each file in turn, with live progress.");
    command.details = QStringLiteral(
        "Without --output-dir each output goes to the settings' default output folder\n"
        "(defaultOutputDirectory) or, when none is set, beside its input under a new name.\n"
        "As many conversions run at once as the settings allow (maxConcurrentTasks, 1 unless set).\n"
        "Ctrl-C cancels the running conversions and removes their partial output.\n"
        "\n"
        "--print-commands converts nothing: it prints, for each file, the FFmpeg command the\n"
        "conversion would run, to be run elsewhere (GNU parallel, Slurm). One command per line,\n"
        "quoted for a POSIX shell, with absolute paths, FFmpeg's own path first; with --json,\n"
        "JSON Lines instead: one array of strings per line, FFmpeg's path first. Outputs get\n"
        "the names a conversion would give them, distinct from each other and from files that\n"
        "exist; nothing is written but a missing output folder, and FFmpeg is told (-n) never\n"
        "to overwrite a file. Inputs are probed only when the recipe depends on them (a size\n"
        "target, a GIF, a copied stream, or a container that refuses some inputs). A refused\n"
        "file is named on standard error, gets no command, and makes the exit code 1.\n");
    command.options = convertOptionList();
    command.minPositionals = 1;
    command.missingArguments = QStringLiteral("no input files");
    command.run = runConvert;
    return command;
}
