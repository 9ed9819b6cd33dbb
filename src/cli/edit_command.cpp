/*
 * Defines the edit subcommands and runs each of them through the one EditProvider of the
 * application context. editCommands() is a table whose rows go through operation(), which stores a
 * prepare function and the required option names in the command's run closure. When a command is
 * invoked, runEdit checks the required options, connects interrupts and progress, sets the output
 * path, and calls the prepare function. That function validates its values, fills in the
 * provider's state and hands back the started edit, or nothing plus an error text. runEdit then
 * waits for the task and turns its outcome into output and an exit code.
 */
#include "cli/edit_command.h"
#include "cli/failure_line.h"
#include "cli/progress_line.h"

#include "base/platform/interrupt_watcher.h"
#include "base/support/fire_and_forget.h"
#include "base/support/quorvel_exception.h"
#include "base/support/wait_for_task.h"
#include "cli/argument_readers.h"
#include "cli/command_table.h"
#include "context/app_context.h"
#include "providers/edit_provider.h"
#include "services/edit_arguments.h"

#include <nlohmann/json.hpp>

#include <QFileInfo>
#include <QTextStream>

namespace {

// "실제 시작 00:00:02.000 (키프레임), 길이 00:00:05.000"
QString losslessCutLine(const LosslessCut &cut)
{
    // The three-string form of arg() fills the markers in one pass, so text put in for one marker
    // is not searched for another. When startsEarly() is false, %2 becomes empty and the keyframe
    // note disappears from the line.
    return QStringLiteral("실제 시작 %1%2, 길이 %3")
        .arg(editargs::formatTimestamp(cut.start), cut.startsEarly() ? QStringLiteral(" (키프레임)") : QString(),
             editargs::formatTimestamp(cut.length));
}

using Started = std::optional<QCoro::Task<EditProvider::TaskPtr>>;

// Sets up the edit state for one operation and starts it; nothing (with the reason in `error`)
// when the request is unusable.
using Prepare = Started (*)(EditProvider &edit, CommandInvocation &invocation, QString &error);

// Everything is validated before the file and the times reach the provider. The values can be read
// without isSet() because the trim row lists start and end as required, and runEdit has already
// checked those.
Started prepareTrim(EditProvider &edit, CommandInvocation &invocation, QString &error)
{
    const auto start = cliargs::time(invocation.value(QStringLiteral("start")));
    const auto end = cliargs::time(invocation.value(QStringLiteral("end")));
    // The two empty checks come first because the comparison dereferences both values. The
    // comparison is strict, so equal times, which would leave nothing to cut out, are refused like
    // reversed ones.
    if (!start || !end || !(*start < *end)) {
        error = QStringLiteral("--start and --end must be times such as 00:00:05.000, the start before the end");
        return std::nullopt;
    }
    // Without --mode the provider keeps the trim mode it already has, and that mode decides below
    // whether the cut is announced.
    if (invocation.isSet(QStringLiteral("mode"))) {
        const auto mode = cliargs::enumValue<TrimMode>(QStringLiteral("mode"), invocation.value(QStringLiteral("mode")),
                                                       error);
        if (!mode)
            return std::nullopt;
        edit.setTrimMode(*mode);
    }
    edit.setCurrentFile(invocation.positionals.first());
    edit.setTrimStart(*start);
    edit.setTrimEnd(*end);
    // Said before the cut, as the window says it: a lossless cut starts at a keyframe, so
    // what comes out may begin earlier and run longer than the times given. A file that
    // cannot be read says nothing here; the cut reports why.
    if (edit.trimMode() == TrimMode::lossless && !invocation.isSet(QStringLiteral("json"))) {
        try {
            // A missing cut and one of zero length both print nothing.
            if (const auto cut = waitForTask(edit.readLosslessCut()); cut && cut->length > std::chrono::microseconds{0})
                invocation.out << losslessCutLine(*cut) << '\n';
        } catch (const std::exception &) {
        }
        // QTextStream buffers, so without this flush the announced times could appear only after
        // the edit has run.
        invocation.out.flush();
    }
    return edit.executeTrim();
}

Started prepareMerge(EditProvider &edit, CommandInvocation &invocation, QString &error)
{
    // Files are added in command line order, which is the order they are joined in.
    for (const QString &file : invocation.positionals)
        edit.addMergeFile(file);
    // The count comes from the provider's list, not from the positionals, so an argument that did
    // not become an entry there is not counted. The number of arguments as typed is covered by
    // minPositionals.
    if (edit.mergeFiles().size() < 2) {
        error = QStringLiteral("merge needs at least two different files");
        return std::nullopt;
    }
    // merge makes this check itself because runEdit skips its own output handling for "edit
    // merge"; the path goes straight to executeMerge instead of through setOutputPath.
    const QString output = invocation.value(QStringLiteral("output"));
    if (QFileInfo::exists(output)) {
        error = QStringLiteral("the output already exists: ") + output;
        return std::nullopt;
    }
    return edit.executeMerge(output,
                             invocation.isSet(QStringLiteral("reencode")) ? MergeMode::reencode : MergeMode::copy);
}

Started prepareSpeed(EditProvider &edit, CommandInvocation &invocation, QString &error)
{
    // The bounds are repeated in the error text below and in the speed row of editCommands(), so a
    // change of range has to be made in all of them.
    const auto factor = cliargs::decimalIn(invocation.value(QStringLiteral("factor")), 0.25, 4.0);
    if (!factor) {
        error = QStringLiteral("--factor must be a number from 0.25 to 4.0");
        return std::nullopt;
    }
    edit.setCurrentFile(invocation.positionals.first());
    edit.setSpeedMultiplier(*factor);
    return edit.executeSpeedChange();
}

Started prepareResize(EditProvider &edit, CommandInvocation &invocation, QString &error)
{
    const auto size = cliargs::frameSize(invocation.value(QStringLiteral("size")));
    if (!size) {
        error = QStringLiteral("--size: expected WIDTHxHEIGHT, such as 1280x720");
        return std::nullopt;
    }
    edit.setCurrentFile(invocation.positionals.first());
    edit.setTargetResolution(size->first, size->second);
    // Set on each run, whether or not --stretch is given, so the result does not depend on what
    // the provider held before.
    edit.setMaintainAspectRatio(!invocation.isSet(QStringLiteral("stretch")));
    return edit.executeResize();
}

Started prepareRotate(EditProvider &edit, CommandInvocation &invocation, QString &error)
{
    // enumValue receives the option's name and `error`, so this function adds no message of its
    // own before returning nothing.
    const auto angle = cliargs::enumValue<RotateAngle>(QStringLiteral("angle"),
                                                       invocation.value(QStringLiteral("angle")), error);
    if (!angle)
        return std::nullopt;
    edit.setCurrentFile(invocation.positionals.first());
    edit.setRotateAngle(*angle);
    return edit.executeRotate();
}

Started prepareFlip(EditProvider &edit, CommandInvocation &invocation, QString &error)
{
    const auto direction = cliargs::enumValue<FlipDirection>(QStringLiteral("direction"),
                                                             invocation.value(QStringLiteral("direction")), error);
    if (!direction)
        return std::nullopt;
    edit.setCurrentFile(invocation.positionals.first());
    edit.setFlipDirection(*direction);
    return edit.executeFlip();
}

// Shared by all the edit subcommands. Unusable requests leave through usageError, an exception
// while waiting gives 1, and otherwise the finished task decides.
int runEdit(CommandInvocation &invocation, Prepare prepare, const QStringList &required)
{
    for (const QString &option : required) {
        if (!invocation.isSet(option))
            return invocation.usageError(QStringLiteral("--%1 is required").arg(option));
    }
    QString error;
    EditProvider &edit = invocation.context().providers().get<EditProvider>();
    QTextStream &out = invocation.out;
    QTextStream &err = invocation.err;
    // Ctrl-C, a terminate request or a hang-up cancels the edit as it cancels a conversion:
    // FFmpeg stopped and its partial output removed, never a valid-looking half file and a
    // tool writing on behind our back. A second one stops FFmpeg at once; the edit still
    // removes what it wrote before the run ends.
    InterruptWatcher interrupts;
    bool interrupted = false;
    // The watcher is also the context object, so the connection ends with it and the captured
    // locals are not used after this function. The handler does not wait for the cancellation: the
    // wait further down goes on until the edit itself has ended.
    QObject::connect(&interrupts, &InterruptWatcher::interrupted, &interrupts, [&](int count) {
        if (count == 1) {
            err << "\n중단하는 중...\n";
            err.flush();
        }
        // Only noted here. Whether the run counts as cancelled is decided at the end, once the
        // task's own result is known.
        interrupted = true;
        fireAndForget(edit.cancel(), "quorvel edit");
    });
    // Progress on a terminal, as a conversion shows it.
    ProgressLine progress(err);
    const QString subject = invocation.positionals.join(QStringLiteral(", "));
    // The state outlives this function; the connection must not, since it reads locals.
    QObject progressScope;
    QObject::connect(&edit, &EditProvider::changed, &progressScope, [&] {
        // progress() is a fraction: 0.426 becomes 42.6, rounds to 43 and is padded to three
        // characters, which keeps the percent sign in one column. While it has no value, nothing
        // is drawn.
        if (const auto done = edit.progress())
            progress.show(QStringLiteral("%1  %2%").arg(subject).arg(qRound(*done * 100.0), 3));
    });
    // The name compared here is the one operation() builds from "edit " and the row's name, so
    // renaming merge means changing this test too.
    if (invocation.isSet(QStringLiteral("output")) && invocation.commandName != QLatin1String("edit merge")) {
        const QString output = invocation.value(QStringLiteral("output"));
        if (QFileInfo::exists(output))
            return invocation.usageError(QStringLiteral("the output already exists: ") + output);
        // Done before prepare, because prepare also starts the edit.
        edit.setOutputPath(output);
    }
    auto started = prepare(edit, invocation, error);
    if (!started)
        return invocation.usageError(error);
    EditProvider::TaskPtr task;
    try {
        // The task is moved out of the optional because a coroutine task cannot be copied. The
        // interrupt and progress connections made above stay alive during this wait.
        task = waitForTask(std::move(*started));
        progress.finish();
    } catch (const std::exception &failure) {
        // The progress line is ended before the failure is written, since both go to the same
        // stream.
        progress.finish();
        err << failureline::of(invocation.commandName, subject, failure) << '\n';
        return 1;
    }
    // An edit may end without giving a task. This has to be caught before the task is dereferenced
    // below.
    if (!task) {
        err << "quorvel " << invocation.commandName << ": nothing to do\n";
        return 2;
    }
    // An edit that ended before the request reached it keeps its output and its outcome.
    const bool cancelled = interrupted && !task->succeeded;
    // With --json the outcome goes to standard output whether the edit succeeded, failed or was
    // cancelled, so a caller tells them apart by the object or the exit code. Otherwise a failure
    // goes to standard error.
    if (invocation.isSet(QStringLiteral("json"))) {
        out << QString::fromStdString(task->toJson().dump()) << '\n';
    } else if (task->succeeded) {
        out << "완료: " << task->outputPath << '\n';
    } else if (cancelled) {
        out << "취소됨: " << task->outputPath << '\n';
    } else {
        err << failureline::ofText(invocation.commandName, subject, task->error.value_or(QString()),
                                   QStringLiteral("편집하지 못했습니다"))
            << '\n';
    }
    if (cancelled)
        return interrupts.exitStatus();
    return task->succeeded ? 0 : 1;
}

// Takes the value name before the description, the reverse of Qt's constructor. The value name
// must not be empty, or Qt treats the option as a plain flag.
QCommandLineOption valuedOption(const QString &name, const QString &valueName, const QString &description)
{
    return QCommandLineOption(name, description, valueName);
}

// `files` is the least number of inputs, and 1 also means exactly one. merge passes 2, which
// leaves maxPositionals at -1 and drops the optional -o.
CliCommand operation(const char *name, const char *synopsis, const char *summary, QList<QCommandLineOption> options,
                     QStringList required, Prepare prepare, int files = 1)
{
    CliCommand command;
    command.name = QStringLiteral("edit ") + QLatin1String(name);
    command.synopsis = QString::fromUtf8(synopsis);
    // For example "--factor X FILE" becomes "--factor X [-o OUT] FILE". The match includes the
    // leading space, and replace() changes each occurrence, so a single-file synopsis should
    // contain " FILE" once.
    if (files == 1)
        command.synopsis.replace(QStringLiteral(" FILE"), QStringLiteral(" [-o OUT] FILE"));
    command.summary = QString::fromUtf8(summary);
    command.details = (files == 1
                           ? QStringLiteral("Without -o the output is written beside the input under a new name;\n"
                                            "OUT must not exist yet.\n")
                           : QStringLiteral("OUT must not exist yet.\n"))
        + QStringLiteral("Ctrl-C cancels the edit and removes its partial output.\n");
    // merge declares its own -o, because there it is required; adding it here as well would define
    // the option twice.
    if (files == 1)
        options << QCommandLineOption(QStringList{QStringLiteral("o"), QStringLiteral("output")},
                                      QStringLiteral("the edited file"), QStringLiteral("OUT"));
    options << QCommandLineOption(QStringLiteral("json"), QStringLiteral("print the outcome as JSON"));
    command.options = options;
    command.minPositionals = files;
    command.maxPositionals = files == 1 ? 1 : -1;
    command.missingArguments = files == 1 ? QStringLiteral("a file is missing")
                                          : QStringLiteral("merge needs at least two files");
    // Captured by value, because the closure is called long after this function's parameters are
    // gone.
    command.run = [prepare, required](CommandInvocation &invocation) { return runEdit(invocation, prepare, required); };
    return command;
}

} // namespace

// Each row's option names must match the strings its prepare function looks up and those in its
// required list. The accepted words shown for mode, angle and direction are help text only;
// enumValue does the actual matching.
QList<CliCommand> editCommands()
{
    const QString time = QStringLiteral("TIME");
    return {
        operation("trim", "--start TIME --end TIME [--mode lossless|precise] FILE",
                  "Cut out the part between two times.",
                  {valuedOption(QStringLiteral("start"), time, QStringLiteral("start, HH:MM:SS.mmm, MM:SS or seconds")),
                   valuedOption(QStringLiteral("end"), time, QStringLiteral("end, in the same forms")),
                   valuedOption(QStringLiteral("mode"), QStringLiteral("MODE"),
                                QStringLiteral("lossless (from the key frame at or before the start, fast; "
                                               "prints where the cut really starts and its length) or precise "
                                               "(re-encodes)"))},
                  {QStringLiteral("start"), QStringLiteral("end")}, prepareTrim),
        operation("merge", "--output OUT [--reencode] FILE FILE...", "Join the files, in the order given, into one.",
                  {QCommandLineOption(QStringList{QStringLiteral("o"), QStringLiteral("output")},
                                      QStringLiteral("the merged file"), QStringLiteral("OUT")),
                   QCommandLineOption(QStringLiteral("reencode"),
                                      QStringLiteral("encode once more, for files that differ in size, frame rate "
                                                     "or sound"))},
                  {QStringLiteral("output")}, prepareMerge, 2),
        operation(
            "speed", "--factor X FILE", "Play faster or slower (0.25 to 4.0).",
            {valuedOption(QStringLiteral("factor"), QStringLiteral("X"), QStringLiteral("speed factor, 0.25 to 4.0"))},
            {QStringLiteral("factor")}, prepareSpeed),
        operation("resize", "--size WxH [--stretch] FILE", "Change the frame size.",
                  {valuedOption(QStringLiteral("size"), QStringLiteral("WxH"),
                                QStringLiteral("new frame size, such as 1280x720")),
                   QCommandLineOption(QStringLiteral("stretch"),
                                      QStringLiteral("fill the size instead of keeping the shape"))},
                  {QStringLiteral("size")}, prepareResize),
        operation("rotate", "--angle none|cw90|cw180|ccw90 FILE", "Turn the picture.",
                  {valuedOption(QStringLiteral("angle"), QStringLiteral("ANGLE"),
                                QStringLiteral("none, cw90, cw180 or ccw90"))},
                  {QStringLiteral("angle")}, prepareRotate),
        operation("flip", "--direction none|horizontal|vertical|both FILE", "Mirror the picture.",
                  {valuedOption(QStringLiteral("direction"), QStringLiteral("DIRECTION"),
                                QStringLiteral("none, horizontal, vertical or both"))},
                  {QStringLiteral("direction")}, prepareFlip),
    };
}
