#include "engine/ffmpeg/ffmpeg_wrapper.h"

#include "base/platform/child_process.h"
#include "base/platform/output_file.h"
#include "base/platform/same_file.h"
#include "base/support/debug_log.h"
#include "base/support/fire_and_forget.h"
#include "engine/ffmpeg/encode_plan.h"
#include "engine/ffmpeg/failure_explanation.h"
#include "engine/ffmpeg/ffmpeg_command_builder.h"
#include "engine/ffmpeg/ffmpeg_error_parser.h"
#include "engine/ffmpeg/ffmpeg_exception.h"
#include "engine/ffmpeg/ffmpeg_progress_parser.h"
#include "engine/ffmpeg/ffprobe_exception.h"
#include "engine/ffmpeg/ffprobe_wrapper.h"
#include "engine/ffmpeg/hardware_acceleration.h"
#include "engine/ffmpeg/recipe_check.h"
#include "engine/process/platform_paths.h"
#include "engine/process/process_line_stream.h"
#include "engine/process/process_manager.h"
#include "models/enum_attributes.h"
#include "models/format_rules.h"

#include <QCoro/QCoroSignal>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>

#include <cmath>

void FFmpegWrapper::OutputReport::read(const ProcessLine &line)
{
    const QString &text = line.text;
    if (line.type == LineType::Stdout) {
        static const QRegularExpression outTime(QStringLiteral("^out_time_us=(\\d+)$"));
        if (const auto match = outTime.match(text); match.hasMatch())
            lastOutTime = std::chrono::microseconds{match.captured(1).toLongLong()};
        return;
    }
    if (text.startsWith(QLatin1String("Output #"))) {
        inOutput = true;
        return;
    }
    if (!inOutput)
        return;
    if (!text.startsWith(QLatin1Char(' '))) {
        inOutput = false; // the listing ends at the first line that is not indented
        return;
    }
    static const QRegularExpression stream(QStringLiteral("^\\s+Stream #\\d+:\\d+.*?: (Video|Audio): "));
    if (const auto match = stream.match(text); match.hasMatch()) {
        if (match.captured(1) == QLatin1String("Video"))
            video = true;
        else
            audio = true;
    }
}

std::optional<MediaInfo> FFmpegWrapper::OutputReport::asMediaInfo() const
{
    if ((!video && !audio) || !lastOutTime)
        return std::nullopt;
    MediaInfo info;
    info.duration = *lastOutTime;
    if (video)
        info.video = VideoStreamInfo{};
    if (audio)
        info.audioStreams << AudioStreamInfo{};
    return info;
}

// A run that did not complete leaves no half-written file behind; only a file the run created
// itself is ever removed.
void FFmpegWrapper::removePartialOutput(ConvertTask &task)
{
    if (!task.outputReserved || !QFileInfo::exists(task.outputPath))
        return;
    if (QFile::remove(task.outputPath))
        debugLog("FFmpegWrapper.convert", QStringLiteral("removed the partial output ") + task.outputPath);
    task.outputReserved = false;
}

FFmpegWrapper::FFmpegWrapper(QObject *parent)
    : QObject(parent)
    , m_processManager(new ProcessManager(this))
    , m_probeRunner(new ProcessManager(this))
    , m_ffprobe(new FFprobeWrapper(*m_probeRunner, this))
    , m_hardwareDetector(new HardwareAccelerationDetector(this))
{
}

FFmpegWrapper::~FFmpegWrapper() = default;

QCoro::Task<std::optional<QString>> FFmpegWrapper::locateFFmpeg()
{
    if (m_ffmpegPath)
        co_return std::optional<QString>(*m_ffmpegPath);
    co_return co_await PlatformPaths::getFFmpegPath();
}

QCoro::Task<> FFmpegWrapper::initialize()
{
    QPointer guard(this);
    debugLog("FFmpegWrapper.initialize", QStringLiteral("===== START ====="));
    const auto path = co_await PlatformPaths::getFFmpegPath();
    if (!guard)
        co_return;
    if (!path)
        throw FFmpegException::notFound();
    m_ffmpegPath = path;
    debugLog("FFmpegWrapper.initialize", QStringLiteral("ffmpeg: ") + *path);
    const FFmpegVersion version = co_await getVersion();
    if (!guard)
        co_return;
    debugLog("FFmpegWrapper.initialize", version.toString());
    co_await m_hardwareDetector->detect();
    if (!guard)
        co_return;
    // Trial encodes take a moment on a first start; nothing waits for them.
    fireAndForget(m_hardwareDetector->verifyAccelerators(), "FFmpegWrapper.initialize");
    co_await m_ffprobe->initialize();
    debugLog("FFmpegWrapper.initialize", QStringLiteral("===== END ====="));
}

QCoro::Task<FFmpegVersion> FFmpegWrapper::getVersion()
{
    QPointer guard(this);
    const auto path = co_await locateFFmpeg();
    if (!guard || !path)
        throw FFmpegException::notFound();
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
    return planEncode(task, task.settings, EncodeAttempt{}, QString()).passes.constLast();
}

QStringList FFmpegWrapper::standaloneArguments(const ConvertTask &task)
{
    EncodeAttempt attempt;
    attempt.standalone = true;
    return planEncode(task, task.settings, attempt, QString()).passes.constLast();
}

bool FFmpegWrapper::argumentsReadDuration(const ConvertSettings &settings)
{
    return settings.outputFormat == ContainerFormat::gif || usesSizeCap(settings);
}

QCoro::Task<std::optional<QString>> FFmpegWrapper::unusableEncoder(ConvertSettings settings)
{
    // The first check may wait for FFmpeg's encoder list; the wrapper (and the detector, its
    // child) can be gone by then.
    QPointer guard(this);
    const ContainerFormat format = settings.outputFormat;
    if (settings.videoSettings && quorvel::takesVideo(format) && format != ContainerFormat::gif) {
        const QString video = settings.videoSettings->encoderName();
        if (auto reason = co_await m_hardwareDetector->unusableReason(video))
            co_return reason;
        if (!guard)
            co_return std::nullopt;
    }
    if (quorvel::takesAudio(format) && !settings.audioSettings.copyStream) {
        if (auto reason = co_await m_hardwareDetector->unusableReason(encoder(settings.audioSettings.codec)))
            co_return reason;
    }
    co_return std::nullopt;
}

void FFmpegWrapper::watchForHang(const QString &taskId)
{
    // After some fatal errors an encoder never lets FFmpeg exit (SVT-AV1 waits for frames that
    // will never come), and it ignores the polite stop. A run that has not ended a while after
    // such a line is ended by force; the outcome is the failure FFmpeg reported.
    QPointer guard(this);
    QTimer::singleShot(kHangGrace, this, [guard, taskId] {
        if (!guard)
            return;
        const auto entry = guard->m_processManager->getProcess(taskId);
        if (!entry || entry->state != ProcessState::running || !entry->process)
            return;
        debugLog("FFmpegWrapper.convert", QStringLiteral("FFmpeg hangs after a fatal error; ending it"));
        fireAndForget(guard->m_processManager->kill(taskId), "FFmpegWrapper.watchForHang");
    });
}

bool FFmpegWrapper::isFatalLine(const QString &line)
{
    return line.contains(QLatin1String("Could not write header for output file"))
        || line.contains(QLatin1String("deinit called without sending EOS"))
        || line.startsWith(QLatin1String("Error initializing output stream"));
}

QCoro::Task<std::optional<QString>> FFmpegWrapper::checkOutput(ConvertTask &task, QString written, QString stderrText,
                                                               OutputReport report)
{
    const QString output = written;
    const QFileInfo info(output);
    // The reserved file is empty until FFmpeg writes it: empty means nothing was written.
    if (!info.exists() || info.size() == 0) {
        if (written == task.outputPath)
            removePartialOutput(task);
        else
            QFile::remove(written);
        co_return FailureExplanation::describe(stderrText, QStringLiteral("Output file was not created"));
    }
    // FFmpeg's own account of what it wrote (the streams of "Output #0" and the last
    // out_time) is as good as reading the file back, and costs no second process start.
    if (const auto told = report.asMediaInfo())
        co_return outputProblem(task, *told);
    MediaInfo result;
    try {
        result = co_await m_ffprobe->probe(output);
    } catch (const FFprobeException &failure) {
        if (failure.message() == QLatin1String("FFprobe not found")) {
            debugLog("FFmpegWrapper.convert", QStringLiteral("no FFprobe to read the output back; not checked"));
            co_return std::nullopt;
        }
        co_return QStringLiteral("결과 파일을 다시 읽을 수 없습니다. 파일을 열어 확인하세요.\n")
            + QStringLiteral("The output cannot be read back (%1); the file was kept: %2")
                  .arg(exceptionText(failure), output);
    } catch (const std::exception &failure) {
        co_return QStringLiteral("결과 파일을 다시 읽을 수 없습니다. 파일을 열어 확인하세요.\n")
            + QStringLiteral("The output cannot be read back (%1); the file was kept: %2")
                  .arg(exceptionText(failure), output);
    }
    co_return outputProblem(task, result);
}

std::optional<QString> FFmpegWrapper::outputProblem(const ConvertTask &task, const MediaInfo &result)
{
    const ConvertSettings &settings = task.settings;
    const MediaInfo &input = task.mediaInfo;
    const ContainerFormat format = settings.outputFormat;
    const QString kept = QStringLiteral("; the file was kept: ") + task.outputPath;
    // A person reads the cause and what to do first; the details stay under it.
    const auto told = [](const QString &cause, const QString &detail) { return cause + QLatin1Char('\n') + detail; };
    const QString checkIt = QStringLiteral(" 결과 파일을 열어 확인하고, 원본이 온전한지 살펴보세요.");
    const bool expectVideo = settings.videoSettings && quorvel::takesVideo(format) && input.video;
    const bool expectAudio = quorvel::takesAudio(format) && input.hasAudio() && !settings.audioSettings.removeAudio;
    if (!result.video && result.audioStreams.isEmpty())
        return told(QStringLiteral("결과 파일에 영상도 소리도 없습니다.") + checkIt,
                    QStringLiteral("The output has no video or audio stream") + kept);
    if (expectVideo && !result.video)
        return told(QStringLiteral("결과 파일에 영상이 없습니다.") + checkIt,
                    QStringLiteral("The output has no video stream") + kept);
    if (expectAudio && !result.hasAudio())
        return told(QStringLiteral("결과 파일에 소리가 없습니다.") + checkIt,
                    QStringLiteral("The output has no audio stream") + kept);

    // The length the output should have: the input's stream that it carries, else the whole.
    std::chrono::microseconds expected = input.duration;
    if (expectVideo && input.video->duration)
        expected = *input.video->duration;
    else if (!expectVideo && expectAudio && input.audioStreams.front().duration)
        expected = *input.audioStreams.front().duration;
    if (expected <= std::chrono::microseconds{0} || result.duration <= std::chrono::microseconds{0})
        return std::nullopt;
    const double want = static_cast<double>(expected.count()) / 1e6;
    const double got = static_cast<double>(result.duration.count()) / 1e6;
    const double tolerance = std::max(kDurationTolerance.count() / 1e3, want * 0.05);
    if (std::abs(got - want) > tolerance)
        return told(QStringLiteral("결과 파일의 길이가 원본과 다릅니다.") + checkIt,
                    QStringLiteral("The output lasts %1 s where the input lasts %2 s; the input may be damaged or "
                                   "cut short")
                            .arg(got, 0, 'f', 1)
                            .arg(want, 0, 'f', 1)
                        + kept);
    return std::nullopt;
}

QCoro::Task<bool> FFmpegWrapper::cancel(QString taskId)
{
    if (m_userCancels.contains(taskId)) {
        // Asked again while FFmpeg is still stopping (it finishes its file first): stop it now.
        // The run still removes what it wrote.
        const auto entry = m_processManager->getProcess(taskId);
        if (entry && entry->process && entry->process->state() != QProcess::NotRunning) {
            debugLog("FFmpegWrapper.cancel", QStringLiteral("stopping at once: ") + taskId);
            killProcessTree(*entry->process);
            co_return true;
        }
        co_return false;
    }
    const auto entry = m_processManager->getProcess(taskId);
    const bool running = entry && entry->state == ProcessState::running;
    if (!running && !m_starting.contains(taskId))
        co_return false; // not a run of this wrapper, or one that has ended
    // Remembered so that the end of the run can tell the user's stop from the hang watchdog's,
    // and so that a run not started yet never starts.
    m_userCancels.insert(taskId);
    co_return co_await m_processManager->kill(std::move(taskId));
}

QCoro::Task<> FFmpegWrapper::cancelAll()
{
    for (const QString &taskId : m_processManager->runningProcesses().keys())
        m_userCancels.insert(taskId);
    return m_processManager->killAll();
}

QCoro::Task<> FFmpegWrapper::dispose()
{
    return m_processManager->dispose();
}

double FFmpegWrapper::estimateFileSize(std::chrono::microseconds duration, qint64 audioBitrate, qint64 videoBitrate)
{
    const auto wholeSeconds = std::chrono::duration_cast<std::chrono::seconds>(duration).count();
    return static_cast<double>(audioBitrate + videoBitrate) * static_cast<double>(wholeSeconds) / 8388608.0;
}
