#include "services/convert_service.h"

#include "core/ffmpeg/ffmpeg_wrapper.h"
#include "core/ffmpeg/ffprobe_wrapper.h"
#include "core/process/platform_paths.h"
#include "core/support/debug_log.h"

#include <QCoro/QCoroSignal>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

ConvertService::ConvertService(FFmpegWrapper &ffmpeg, FFprobeWrapper &ffprobe, QObject *parent)
    : QObject(parent)
    , m_ffmpeg(ffmpeg)
    , m_ffprobe(ffprobe)
{
}

QCoro::Task<std::shared_ptr<ConvertTask>> ConvertService::createTask(QString inputPath, QString outputPath,
                                                                     ConvertSettings settings)
{
    debugLog("ConvertService.createTask", QStringLiteral("input: %1, output: %2").arg(inputPath, outputPath));
    // A folder is no input file; left to ffprobe it would only give a vaguer failure.
    if (const QFileInfo input(inputPath); !input.exists() || input.isDir())
        throw ConvertServiceException(QStringLiteral("Input file not found: ") + inputPath);
    QPointer guard(this);
    if (!co_await PlatformPaths::getFFmpegPath())
        throw ConvertServiceException(QStringLiteral("FFmpeg not found. Please install it from Settings."));
    if (!guard)
        throw ConvertServiceException(QStringLiteral("Convert service disposed"));
    MediaInfo info = co_await m_ffprobe.probe(inputPath);
    if (!guard)
        throw ConvertServiceException(QStringLiteral("Convert service disposed"));
    auto task = std::make_shared<ConvertTask>(inputPath, outputPath, std::move(settings), std::move(info));
    m_tasks.insert(task->id, task);
    debugLog("ConvertService.createTask", QStringLiteral("created ") + task->toString());
    co_return task;
}

std::unique_ptr<ConvertRun> ConvertService::convertFile(std::shared_ptr<ConvertTask> task)
{
    QPointer<ConvertService> self(this);
    return std::make_unique<ConvertRun>([self, task](QPointer<ConvertRun> run) -> QCoro::Task<> {
        if (!self)
            throw ConvertServiceException(QStringLiteral("Convert service disposed"));
        return self->runConvertFile(run, task);
    });
}

QCoro::Task<> ConvertService::runConvertFile(QPointer<ConvertRun> run, std::shared_ptr<ConvertTask> task)
{
    debugLog("ConvertService.convertFile", task->toString());
    if (!m_tasks.contains(task->id))
        m_tasks.insert(task->id, task);
    const QString folder = QFileInfo(task->outputPath).absolutePath();
    if (!QDir().mkpath(folder))
        debugLog("ConvertService.convertFile", QStringLiteral("could not create the output folder ") + folder);

    auto inner = m_ffmpeg.convert(task);
    std::exception_ptr failure;
    connect(inner.get(), &ConvertRun::progressed, inner.get(), [run](const ConvertProgress &progress) {
        if (run)
            run->deliver(progress);
    });
    connect(inner.get(), &ConvertRun::errorOccurred, inner.get(),
            [&failure](std::exception_ptr error) { failure = error; });
    inner->start();
    co_await qCoro(inner.get(), &ConvertRun::finished);
    debugLog("ConvertService.convertFile", QStringLiteral("ended: ") + task->toString());
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<bool> ConvertService::cancelTask(QString taskId)
{
    const auto task = m_tasks.value(taskId);
    if (!task)
        co_return false;
    const bool stopped = co_await m_ffmpeg.cancel(taskId);
    if (stopped)
        task->cancel();
    co_return stopped;
}

QCoro::Task<> ConvertService::cancelAllTasks()
{
    // Only the tasks running now are cancelled: the kills take a grace period, and a task
    // started meanwhile (the next one of a batch) must not be marked cancelled while its
    // FFmpeg is at work.
    QList<std::shared_ptr<ConvertTask>> running;
    for (const auto &task : std::as_const(m_tasks)) {
        if (task->status == TaskStatus::running)
            running.append(task);
    }
    QPointer guard(this);
    co_await m_ffmpeg.cancelAll();
    if (!guard)
        co_return;
    for (const auto &task : running) {
        if (task->status == TaskStatus::running)
            task->cancel();
    }
}

void ConvertService::removeTask(const QString &taskId)
{
    m_tasks.remove(taskId);
}

void ConvertService::clearCompletedTasks()
{
    m_tasks.removeIf([](const auto &entry) {
        const TaskStatus status = entry.value()->status;
        return status == TaskStatus::completed || status == TaskStatus::failed || status == TaskStatus::cancelled;
    });
}

qint64 ConvertService::estimateBitrateFromCrf(int crf)
{
    const double factor = std::clamp(1.0 - (crf - 18) * 0.1, 0.1, 1.0);
    return std::llround(factor * 8'000'000.0);
}

double ConvertService::estimateOutputSize(std::chrono::microseconds duration, const ConvertSettings &settings) const
{
    const auto &video = settings.videoSettings;
    const qint64 videoBitrate = video && video->bitrate ? *video->bitrate
                                                        : estimateBitrateFromCrf(video ? video->crf : 23);
    return FFmpegWrapper::estimateFileSize(duration, settings.audioSettings.bitrate, videoBitrate);
}

QCoro::Task<> ConvertService::dispose()
{
    QPointer guard(this);
    co_await cancelAllTasks();
    if (!guard)
        co_return;
    co_await m_ffmpeg.dispose();
}
