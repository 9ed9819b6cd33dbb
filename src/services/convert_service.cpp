/*
 * Keeps the conversion tasks in a hash by id and takes each from probe to finished run. createTask
 * checks and probes the input before it stores a task; convertFile wraps the work in a ConvertRun
 * that forwards progress from the FFmpeg wrapper's own run. Cancelling stops the process through
 * the wrapper first and marks the task afterwards. The service may be destroyed while a coroutine
 * waits, so those that need its members again hold a QPointer and test it after each wait. The
 * size estimates are plain arithmetic and start no process.
 */
#include "services/convert_service.h"

#include "base/platform/input_file.h"
#include "base/support/debug_log.h"
#include "engine/ffmpeg/ffmpeg_wrapper.h"
#include "engine/ffmpeg/ffprobe_wrapper.h"
#include "engine/process/platform_paths.h"
#include "models/format_rules.h"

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
    // A folder, a pipe or a device is no input file; left to ffprobe it would give a vaguer
    // failure, or read /dev/zero for ever.
    if (const auto problem = inputFileProblem(inputPath))
        throw ConvertServiceException(*problem);
    // Both waits below can outlast the service; m_ffprobe and m_tasks may be used only while this
    // pointer is set.
    QPointer guard(this);
    if (!co_await PlatformPaths::getFFmpegPath())
        throw ConvertServiceException(QStringLiteral("FFmpeg not found. Please install it from Settings."));
    if (!guard)
        throw ConvertServiceException(QStringLiteral("Convert service disposed"));
    MediaInfo info = co_await m_ffprobe.probe(inputPath);
    if (!guard)
        throw ConvertServiceException(QStringLiteral("Convert service disposed"));
    auto task = std::make_shared<ConvertTask>(inputPath, outputPath, std::move(settings), std::move(info));
    // Stored only once the probe has succeeded, so an input that cannot be probed leaves no task
    // behind.
    m_tasks.insert(task->id, task);
    debugLog("ConvertService.createTask", QStringLiteral("created ") + task->toString());
    co_return task;
}

std::unique_ptr<ConvertRun> ConvertService::convertFile(std::shared_ptr<ConvertTask> task)
{
    QPointer<ConvertService> self(this);
    // The lambda holds a weak pointer to the service and a shared one to the task: a run that
    // begins after the service has gone fails with an exception, while the task stays alive for as
    // long as the run needs it.
    return std::make_unique<ConvertRun>([self, task](QPointer<ConvertRun> run) -> QCoro::Task<> {
        if (!self)
            throw ConvertServiceException(QStringLiteral("Convert service disposed"));
        return self->runConvertFile(run, task);
    });
}

QCoro::Task<> ConvertService::runConvertFile(QPointer<ConvertRun> run, std::shared_ptr<ConvertTask> task)
{
    debugLog("ConvertService.convertFile", task->toString());
    // A task that was removed, or not made by createTask, is entered here so that cancelTask and
    // cancelAllTasks can find it.
    if (!m_tasks.contains(task->id))
        m_tasks.insert(task->id, task);
    const QString folder = QFileInfo(task->outputPath).absolutePath();
    // A failure here is only logged; the conversion is still attempted and its own outcome
    // decides.
    if (!QDir().mkpath(folder))
        debugLog("ConvertService.convertFile", QStringLiteral("could not create the output folder ") + folder);

    auto inner = m_ffmpeg.convert(task);
    std::exception_ptr failure;
    // The outer run can be destroyed before the inner one, so its pointer is tested at every
    // progress report.
    connect(inner.get(), &ConvertRun::progressed, inner.get(), [run](const ConvertProgress &progress) {
        if (run)
            run->deliver(progress);
    });
    // The error is only kept here and rethrown after the wait, because an exception must not leave
    // a slot through Qt's signal delivery.
    connect(inner.get(), &ConvertRun::errorOccurred, inner.get(),
            [&failure](std::exception_ptr error) { failure = error; });
    inner->start();
    // From here on only locals and parameters are used, so this coroutine needs no guard for the
    // service.
    co_await qCoro(inner.get(), &ConvertRun::finished);
    debugLog("ConvertService.convertFile", QStringLiteral("ended: ") + task->toString());
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<bool> ConvertService::cancelTask(QString taskId)
{
    // This copy of the shared pointer keeps the task alive even if removeTask drops it from the
    // hash during the wait.
    const auto task = m_tasks.value(taskId);
    if (!task)
        co_return false;
    const bool stopped = co_await m_ffmpeg.cancel(taskId);
    // The task is marked only when the wrapper reports a stop; otherwise it keeps the status it
    // has.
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
        // Checked again because a task may have completed or failed by itself during the wait, and
        // that result must stand.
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
    // Drops only tasks that have ended; those in another state stay. Whoever still holds a shared
    // pointer to a dropped task can go on using it.
    m_tasks.removeIf([](const auto &entry) {
        const TaskStatus status = entry.value()->status;
        return status == TaskStatus::completed || status == TaskStatus::failed || status == TaskStatus::cancelled;
    });
}

qint64 ConvertService::estimateBitrateFromCrf(int crf)
{
    // CRF 23 gives 1.0 - 5 * 0.1 = 0.5, so 4 Mbit/s; CRF 28 would give 0 and is held at 0.1, so
    // 0.8 Mbit/s.
    const double factor = std::clamp(1.0 - (crf - 18) * 0.1, 0.1, 1.0);
    return std::llround(factor * 8'000'000.0);
}

namespace {
qint64 videoRate(const VideoSettings &video, const MediaInfo *input)
{
    // Without a known input there is no stream rate to copy, and the estimate goes on as if the
    // video were encoded.
    if (video.copyStream && input && input->video) {
        if (input->video->bitrate > 0)
            return input->video->bitrate;
        qint64 audio = 0;
        for (const AudioStreamInfo &stream : input->audioStreams)
            audio += stream.bitrate;
        // What the sound leaves of the whole file's rate: 5,000,000 less one 128,000 stream gives
        // 4,872,000. The floor of 0 covers an unknown total or sound rates that exceed it.
        return std::max<qint64>(0, input->bitrate - audio);
    }
    if (video.qualityMode == QualityMode::bitrate && video.bitrate)
        return *video.bitrate;
    const qint64 atFullHd = ConvertService::estimateBitrateFromCrf(video.crf);
    // A CRF gives a rate in proportion to the pixels it has to fill.
    int width = video.resolution ? video.resolution->width : (input && input->video ? input->video->width : 0);
    int height = video.resolution ? video.resolution->height : (input && input->video ? input->video->height : 0);
    // With no usable picture size, the picture is taken as 1080p.
    if (width <= 0 || height <= 0)
        return atFullHd;
    // 720x480 has a sixth of the pixels of 1080p, so CRF 28 comes to about 133,333 bit/s. The
    // upper limit of 4 is reached at 3840x2160.
    const double share = std::clamp(double(width) * double(height) / (1920.0 * 1080.0), 0.05, 4.0);
    return std::llround(double(atFullHd) * share);
}

qint64 audioRate(const AudioSettings &audio, const MediaInfo *input)
{
    // Only the first sound stream counts, for its bitrate, sample rate and channels alike.
    const AudioStreamInfo *source = input && input->hasAudio() ? &input->audioStreams.first() : nullptr;
    if (audio.copyStream)
        return source && source->bitrate > 0 ? source->bitrate : audio.bitrate;
    if (!quorvel::isLossless(audio.codec))
        return audio.bitrate;
    // Samples times channels times 16 bits; FLAC keeps about 60 % of that.
    const int rate = audio.sampleRate.value_or(source && source->sampleRate > 0 ? source->sampleRate : 48000);
    const int channels = audio.channels.value_or(source && source->channels > 0 ? source->channels : 2);
    // 48,000 Hz in stereo makes 1,536,000 bit/s, and FLAC is counted as 921,600. Widening the rate
    // first keeps the product in 64 bits.
    const qint64 pcm = qint64(rate) * channels * 16;
    return audio.codec == AudioCodec::flac ? pcm * 6 / 10 : pcm;
}
} // namespace

double ConvertService::estimateOutputSize(std::chrono::microseconds duration, const ConvertSettings &settings,
                                          const MediaInfo *input) const
{
    const ContainerFormat format = settings.outputFormat;
    const auto &video = settings.videoSettings;
    // With no input given, the streams the recipe asks for are assumed to exist.
    const bool writesVideo = quorvel::takesVideo(format) && video && (!input || input->video);
    const bool writesAudio = quorvel::takesAudio(format) && !settings.audioSettings.removeAudio
        && (!input || input->hasAudio());
    // A size target is what the conversion aims at; megabytes there are 10^6 bytes.
    if (writesVideo && video->qualityMode == QualityMode::targetSize && video->targetSizeMb)
        return *video->targetSizeMb * 1e6 / 1048576.0;
    const qint64 videoBitrate = writesVideo ? videoRate(*video, input) : 0;
    const qint64 audioBitrate = writesAudio ? audioRate(settings.audioSettings, input) : 0;
    return FFmpegWrapper::estimateFileSize(duration, audioBitrate, videoBitrate);
}

QCoro::Task<> ConvertService::dispose()
{
    QPointer guard(this);
    co_await cancelAllTasks();
    // cancelAllTasks also returns normally when the service has gone, so m_ffmpeg may be touched
    // only after this test.
    if (!guard)
        co_return;
    co_await m_ffmpeg.dispose();
}
