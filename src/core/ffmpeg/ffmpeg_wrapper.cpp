/*
 * Runs FFmpeg for conversions and turns its output and exit into task states and progress events.
 * A conversion starts in convert, which only packages the work; runConversion then checks the
 * paths, builds the arguments, starts the process and listens until it finishes. The task id keys
 * the process, so cancel can reach a running conversion and the final record can be looked up
 * afterwards. Each coroutine watches for the wrapper being deleted while it waits. Calling
 * initialize first keeps the FFmpeg path; without it, the path is located on every use.
 */
#include "core/ffmpeg/ffmpeg_wrapper.h"

#include "core/ffmpeg/ffmpeg_command_builder.h"
#include "core/ffmpeg/ffmpeg_error_parser.h"
#include "core/ffmpeg/ffmpeg_exception.h"
#include "core/ffmpeg/ffmpeg_progress_parser.h"
#include "core/ffmpeg/ffprobe_wrapper.h"
#include "core/ffmpeg/hardware_acceleration.h"
#include "core/ffmpeg/size_target.h"
#include "core/platform/same_file.h"
#include "core/process/platform_paths.h"
#include "core/process/process_line_stream.h"
#include "core/process/process_manager.h"
#include "core/support/debug_log.h"

#include <QCoro/QCoroSignal>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

FFmpegException notFound()
{
    return FFmpegException(QStringLiteral("FFmpeg not found"), FFmpegErrorCode::binaryNotFound);
}

// A run that did not complete leaves no half-written file behind, but a file that was there
// before the run is never touched.
void removePartialOutput(const ConvertTask &task, bool outputExistedBefore)
{
    // The flag must be read before FFmpeg starts, because afterwards a file at this path says
    // nothing about who made it.
    if (outputExistedBefore || !QFileInfo::exists(task.outputPath))
        return;
    if (QFile::remove(task.outputPath))
        debugLog("FFmpegWrapper.convert", QStringLiteral("removed the partial output ") + task.outputPath);
}

} // namespace

// Probing has its own process runner, so cancelAll and dispose, which act on the conversion
// runner, leave probes alone. The probe runner must be initialised before the FFprobe wrapper,
// which takes a reference to it.
FFmpegWrapper::FFmpegWrapper(QObject *parent)
    : QObject(parent)
    , m_processManager(new ProcessManager(this))
    , m_probeRunner(new ProcessManager(this))
    , m_ffprobe(new FFprobeWrapper(*m_probeRunner, this))
    , m_hardwareDetector(new HardwareAccelerationDetector(this))
{
}

FFmpegWrapper::~FFmpegWrapper() = default;

// Does not keep a path it had to look up; only initialize stores one.
QCoro::Task<std::optional<QString>> FFmpegWrapper::locateFFmpeg()
{
    if (m_ffmpegPath)
        co_return std::optional<QString>(*m_ffmpegPath);
    co_return co_await PlatformPaths::getFFmpegPath();
}

QCoro::Task<> FFmpegWrapper::initialize()
{
    // The wrapper may be deleted while this coroutine is suspended, so the guard is checked after
    // a wait before members are touched again. Any step that throws ends the sequence and leaves
    // the later ones undone.
    QPointer guard(this);
    debugLog("FFmpegWrapper.initialize", QStringLiteral("===== START ====="));
    const auto path = co_await PlatformPaths::getFFmpegPath();
    if (!guard)
        co_return;
    if (!path)
        throw notFound();
    // Stored before getVersion, which finds the binary through this member.
    m_ffmpegPath = path;
    debugLog("FFmpegWrapper.initialize", QStringLiteral("ffmpeg: ") + *path);
    const FFmpegVersion version = co_await getVersion();
    if (!guard)
        co_return;
    debugLog("FFmpegWrapper.initialize", version.toString());
    co_await m_hardwareDetector->detect();
    if (!guard)
        co_return;
    co_await m_ffprobe->initialize();
    debugLog("FFmpegWrapper.initialize", QStringLiteral("===== END ====="));
}

QCoro::Task<FFmpegVersion> FFmpegWrapper::getVersion()
{
    QPointer guard(this);
    const auto path = co_await locateFFmpeg();
    // A wrapper deleted during the lookup is reported as a missing binary, since the caller needs
    // either a version or an exception.
    if (!guard || !path)
        throw notFound();
    QStringList arguments{QStringLiteral("-version")};
    const ProcessResult result = co_await m_processManager->run(*path, arguments, kVersionTimeout);
    if (result.exitCode != 0)
        throw FFmpegException(QStringLiteral("Failed to get FFmpeg version"), std::nullopt, result.stderrText);

    static const QRegularExpression versionPattern(QStringLiteral("ffmpeg version (\\S+)"));
    FFmpegVersion version{QStringLiteral("unknown")};
    for (const QString &line : result.stdoutText.split(QLatin1Char('\n'))) {
        if (!line.startsWith(QLatin1String("ffmpeg version")))
            continue;
        const auto match = versionPattern.match(line);
        if (match.hasMatch())
            version.version = match.captured(1);
    }
    co_return version;
}

QStringList FFmpegWrapper::buildArguments(const ConvertTask &task)
{
    FFmpegCommandBuilder builder;
    builder.setInput(task.inputPath).setOutput(task.outputPath).applyConvertSettings(task.settings);
    // The cap goes on after the normal settings, so "-crf" can appear twice; FFmpeg uses the last
    // value of a repeated option. An unreachable target is only logged, and the conversion goes
    // ahead.
    if (const auto cap = sizeTargetCap(task.settings, task.mediaInfo)) {
        debugLog("FFmpegWrapper.convert",
                 QStringLiteral("size target %1 MB: crf %2 capped at %3 bit/s")
                     .arg(*task.settings.videoSettings->targetSizeMb)
                     .arg(task.settings.videoSettings->crf)
                     .arg(cap->maxRate));
        if (!cap->reachable)
            debugLog("FFmpegWrapper.convert",
                     QStringLiteral("the size target cannot be met even at the lowest rate; "
                                    "the output will be larger than the target"));
        builder.setCrf(task.settings.videoSettings->crf).setMaxBitrate(cap->maxRate).setBufferSize(cap->bufferSize);
    }
    return builder.enableProgress().build();
}

std::unique_ptr<ConvertRun> FFmpegWrapper::convert(std::shared_ptr<ConvertTask> task)
{
    // The starter can be called after the wrapper is gone, so it holds a QPointer and checks it.
    // The lambda is no coroutine itself: it passes the run and the task by value into
    // runConversion, whose frame keeps them alive across its waits.
    QPointer<FFmpegWrapper> self(this);
    return std::make_unique<ConvertRun>([self, task](QPointer<ConvertRun> run) -> QCoro::Task<> {
        if (!self)
            throw FFmpegException(QStringLiteral("Conversion failed"), std::nullopt,
                                  QStringLiteral("FFmpeg wrapper disposed"));
        return self->runConversion(run, task);
    });
}

// Throws when FFmpeg or the input is missing, before the task is started. From then on, the
// outcome is recorded on the task and delivered as an event.
QCoro::Task<> FFmpegWrapper::runConversion(QPointer<ConvertRun> run, std::shared_ptr<ConvertTask> task)
{
    QPointer guard(this);
    debugLog("FFmpegWrapper.convert", QStringLiteral("===== START ====="));
    debugLog("FFmpegWrapper.convert", task->toString());

    const auto path = co_await locateFFmpeg();
    if (!guard)
        co_return;
    if (!path)
        throw notFound();
    if (!QFileInfo(task->inputPath).isFile())
        throw FFmpegException(QStringLiteral("Input file not found"), FFmpegErrorCode::inputNotFound, task->inputPath);

    FFmpegProgressParser parser(task->id, task->mediaInfo.duration);
    // FFmpeg only notices an output that is its input when the two texts are equal; any other
    // spelling of the same file (./a.mp4, a link, another letter case) would destroy the input.
    if (isSameFile(task->inputPath, task->outputPath)) {
        debugLog("FFmpegWrapper.convert", QStringLiteral("refused: the output is the input file"));
        task->fail(QStringLiteral("Output file is the same as the input file"));
        if (run)
            run->deliver(parser.failed());
        co_return;
    }

    const QStringList arguments = buildArguments(*task);
    // Read before the start so that a failed or cancelled run deletes only a file it created
    // itself.
    const bool outputExistedBefore = QFileInfo::exists(task->outputPath);
    task->start();
    debugLog("FFmpegWrapper.convert",
             QStringLiteral("Full command: ") + *path + QLatin1Char(' ') + arguments.join(QLatin1Char(' ')));

    auto lines = m_processManager->runWithStream(*path, arguments, task->id);
    QString stderrText;
    std::optional<QString> streamError;
    bool listenerGone = false;
    // The handlers capture locals by reference. That works because the coroutine frame, and the
    // stream with it, stays alive during the wait for finished. Both are connected before start so
    // that no early line is missed. Only the first stream error is kept.
    connect(lines.get(), &ProcessLineStream::errorOccurred, lines.get(), [&](const QString &message) {
        debugLog("FFmpegWrapper.convert", QStringLiteral("line stream error: ") + message);
        if (!streamError)
            streamError = message;
    });
    connect(lines.get(), &ProcessLineStream::lineReceived, lines.get(), [&](const ProcessLine &line) {
        if (listenerGone)
            return;
        // Standard error is collected in full because the cause of a failure is searched for only
        // after the exit.
        if (line.type == LineType::Stderr)
            stderrText += line.text + QLatin1Char('\n');
        // Progress may come as key=value lines or as FFmpeg's own status text, so a line the first
        // parser does not recognise goes to the second.
        std::optional<ConvertProgress> event = parser.parseProgressLine(line.text);
        if (!event)
            event = parser.parseStderrLine(line.text);
        if (!event)
            return;
        task->updateProgress(event->progress, event->eta());
        // A completed event alone is not enough to finish the task; the output file must exist
        // too.
        if (event->state == TaskStatus::completed && QFileInfo::exists(task->outputPath))
            task->complete();
        if (!run) {
            listenerGone = true;
            return;
        }
        run->deliver(*event);
        // Handling the event may delete the run, so the pointer is checked again after delivery,
        // and later lines are then ignored.
        listenerGone = !run;
    });
    lines->start();
    co_await qCoro(lines.get(), &ProcessLineStream::finished);
    // With no one left to tell, the method ends without judging the exit, and the task keeps the
    // state the line handler last gave it.
    if (!guard || listenerGone || !run) {
        if (guard)
            debugLog("FFmpegWrapper.convert", QStringLiteral("the listener has gone away"));
        co_return;
    }

    const auto entry = m_processManager->getProcess(task->id);
    if (!entry) {
        // No record means the process never ran: the start failure is the outcome.
        if (streamError) {
            task->fail(streamError.value());
            run->deliver(parser.failed());
        } else {
            debugLog("FFmpegWrapper.convert", QStringLiteral("WARNING: runningProcess is null"));
        }
        co_return;
    }
    // A line that could not be decoded is logged above but decides nothing: the exit does.
    switch (entry->state) {
    case ProcessState::completed:
        // A successful exit without an output file counts as a failure, explained from standard
        // error where possible.
        if (QFileInfo::exists(task->outputPath)) {
            task->complete();
            run->deliver(parser.completed());
        } else {
            task->fail(
                FFmpegErrorParser::parseError(stderrText).value_or(QStringLiteral("Output file was not created")));
            run->deliver(parser.failed());
        }
        break;
    case ProcessState::cancelled:
        task->cancel();
        removePartialOutput(*task, outputExistedBefore);
        run->deliver(parser.cancelled());
        break;
    // A record still marked running after the stream has finished never reached a clean exit, so
    // it is treated as a failure.
    case ProcessState::failed:
    case ProcessState::running:
        task->fail(FFmpegErrorParser::parseError(stderrText).value_or(QStringLiteral("Conversion failed")));
        removePartialOutput(*task, outputExistedBefore);
        run->deliver(parser.failed());
        break;
    }
    debugLog("FFmpegWrapper.convert", task->toString());
    debugLog("FFmpegWrapper.convert", QStringLiteral("===== END ====="));
}

// Kills the process filed under the task id; runConversion handles the resulting cancelled state,
// including the partial output.
QCoro::Task<bool> FFmpegWrapper::cancel(QString taskId)
{
    return m_processManager->kill(std::move(taskId));
}

QCoro::Task<> FFmpegWrapper::cancelAll()
{
    return m_processManager->killAll();
}

QCoro::Task<> FFmpegWrapper::dispose()
{
    return m_processManager->dispose();
}

// Adds the two bitrates in bits per second and divides by 8 * 1024 * 1024 to get megabytes.
// Fractions of a second are dropped: 60.9 s at 128000 + 2000000 counts as 60 s and gives about
// 15.2.
double FFmpegWrapper::estimateFileSize(std::chrono::microseconds duration, qint64 audioBitrate, qint64 videoBitrate)
{
    const auto wholeSeconds = std::chrono::duration_cast<std::chrono::seconds>(duration).count();
    return static_cast<double>(audioBitrate + videoBitrate) * static_cast<double>(wholeSeconds) / 8388608.0;
}
