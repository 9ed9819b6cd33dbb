#include "cli/convert_command.h"

#include "cli/convert_options.h"
#include "core/app/app_context.h"
#include "core/platform/interrupt_watcher.h"
#include "core/platform/terminal.h"
#include "core/support/duration_format.h"
#include "core/support/quorvel_exception.h"
#include "core/support/wait_for_task.h"
#include "models/enum_attributes.h"
#include "services/convert_service.h"
#include "services/output_path.h"

#include <nlohmann/json.hpp>

#include <QCoreApplication>
#include <QCoro/QCoroSignal>
#include <QDateTime>
#include <QFileInfo>
#include <QTextStream>

#include <cmath>
#include <vector>

namespace {

QString remaining(const std::optional<std::chrono::microseconds> &eta)
{
    if (!eta || eta->count() < 0)
        return QStringLiteral("--:--");
    const qint64 seconds = eta->count() / 1'000'000;
    return QStringLiteral("%1:%2").arg(seconds / 60, 2, 10, QLatin1Char('0')).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

// Runs one task to its end, drawing a live progress line when standard error is a terminal.
QCoro::Task<> runTask(ConvertService *service, std::shared_ptr<ConvertTask> task, QString position,
                      QTextStream *err, bool live)
{
    auto run = service->convertFile(task);
    std::exception_ptr failure;
    QObject::connect(run.get(), &ConvertRun::progressed, run.get(), [=](const ConvertProgress &progress) {
        if (!live)
            return;
        *err << QStringLiteral("\r%1 %2  %3%  %4  남은 시간 %5   ")
                    .arg(position, QFileInfo(task->inputPath).fileName())
                    .arg(task->progressPercent(), 3)
                    .arg(progress.speed ? QStringLiteral("%1x").arg(*progress.speed, 0, 'f', 2) : QStringLiteral("-"))
                    .arg(remaining(task->eta));
        err->flush();
    });
    QObject::connect(run.get(), &ConvertRun::errorOccurred, run.get(),
                     [&failure](std::exception_ptr error) { failure = error; });
    run->start();
    co_await qCoro(run.get(), &ConvertRun::finished);
    if (live) {
        *err << '\n';
        err->flush();
    }
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace

int runConvertCommand(AppContext &context, const QStringList &args, QTextStream &out, QTextStream &err)
{
    QString error;
    const auto options = parseConvertOptions(args, error);
    if (!options) {
        err << "quorvel convert: " << error << "\n\n" << kConvertUsage;
        return 2;
    }

    ConvertService &service = context.convertService();
    const bool live = isTerminal(stderr);
    InterruptWatcher interrupts;
    std::shared_ptr<ConvertTask> running;
    bool stopping = false;
    QObject::connect(&interrupts, &InterruptWatcher::interrupted, &interrupts, [&](int count) {
        stopping = true;
        if (count > 1)
            QCoreApplication::exit(130);
        if (running) {
            err << "\n중단하는 중...\n";
            err.flush();
            [[maybe_unused]] auto cancelling = service.cancelTask(running->id);
        }
    });

    int exitCode = 0;
    std::vector<std::shared_ptr<ConvertTask>> finished;
    const int total = static_cast<int>(options->files.size());
    for (int i = 0; i < total && !stopping; ++i) {
        const QString &input = options->files[i];
        std::shared_ptr<ConvertTask> task;
        try {
            const QString output = buildConvertOutputPath(input, options->outputDirectory,
                                                          options->settings.outputFormat,
                                                          QDateTime::currentMSecsSinceEpoch());
            task = waitForTask(service.createTask(input, output, options->settings));
        } catch (const std::exception &failure) {
            err << exceptionText(failure) << '\n';
            err.flush();
            exitCode = 1;
            continue;
        }
        running = task;
        try {
            waitForTask(runTask(&service, task, QStringLiteral("[%1/%2]").arg(i + 1).arg(total), &err, live));
        } catch (const std::exception &failure) {
            err << exceptionText(failure) << '\n';
        }
        running.reset();
        finished.push_back(task);
        if (task->status != TaskStatus::completed)
            exitCode = 1;
        if (!options->json) {
            if (task->status == TaskStatus::completed)
                out << label(task->status) << ": " << task->inputPath << " -> " << task->outputPath << '\n';
            else
                out << label(task->status) << ": " << task->inputPath
                    << (task->errorMessage ? QStringLiteral(": ") + *task->errorMessage : QString()) << '\n';
            out.flush();
        }
    }
    if (stopping && exitCode == 0)
        exitCode = 1;
    if (options->json) {
        for (const auto &task : finished)
            out << QString::fromStdString(task->toJson().dump()) << '\n';
    }
    return exitCode;
}
