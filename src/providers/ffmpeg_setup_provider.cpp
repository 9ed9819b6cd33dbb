/*
 * Answers the settings page's questions about FFmpeg and carries out a switch to another one. The
 * switch runs as one coroutine: the path is stored, both tool wrappers initialize again,
 * availability is checked, and only then do the signals go out. Finished accelerator trials are
 * passed on through the same changed signal. The licence query stands apart and starts its own
 * short FFmpeg process.
 */
#include "providers/ffmpeg_setup_provider.h"

#include "base/support/debug_log.h"
#include "base/support/quorvel_exception.h"
#include "engine/ffmpeg/ffmpeg_wrapper.h"
#include "engine/ffmpeg/ffprobe_wrapper.h"
#include "engine/ffmpeg/hardware_acceleration.h"
#include "engine/process/platform_paths.h"
#include "engine/process/process_manager.h"
#include "providers/settings_provider.h"

#include <QPointer>

FFmpegSetupProvider::FFmpegSetupProvider(SettingsProvider &settings, FFmpegWrapper &ffmpeg, FFprobeWrapper &ffprobe,
                                         QObject *parent)
    : QObject(parent)
    , m_settings(settings)
    , m_ffmpeg(ffmpeg)
    , m_ffprobe(ffprobe)
{
    connect(&m_ffmpeg.hardwareDetector(), &HardwareAccelerationDetector::acceleratorsVerified, this,
            &FFmpegSetupProvider::changed);
}

std::optional<QString> FFmpegSetupProvider::customFFmpegProblem() const
{
    return PlatformPaths::customFFmpegProblem();
}

std::optional<QHash<HardwareAccel, QString>> FFmpegSetupProvider::acceleratorProblems() const
{
    return m_ffmpeg.hardwareDetector().acceleratorProblems();
}

QCoro::Task<> FFmpegSetupProvider::useFFmpeg(std::optional<QString> path)
{
    // The provider can be destroyed during any of the waits below, so the guard is tested after
    // each step before a member is used again.
    QPointer guard(this);
    co_await m_settings.setCustomFFmpegPath(std::move(path));
    if (!guard)
        co_return;
    // The tools are found again: the chosen FFmpeg (or the search's, when it is cleared or
    // unusable) runs every later conversion.
    try {
        co_await m_ffmpeg.initialize();
        co_await m_ffprobe.initialize();
    } catch (const std::exception &failure) {
        // A failed search is only logged: the availability check and both signals still follow, so
        // listeners learn of the new state either way.
        debugLog("FFmpegSetupProvider.useFFmpeg", exceptionText(failure));
    }
    if (!guard)
        co_return;
    co_await m_settings.checkAvailability();
    if (!guard)
        co_return;
    Q_EMIT changed();
    Q_EMIT toolsChanged();
}

QCoro::Task<FFmpegSetupProvider::Licence> FFmpegSetupProvider::licence()
{
    const auto ffmpeg = co_await PlatformPaths::getFFmpegPath();
    if (!ffmpeg)
        co_return Licence{std::nullopt,
                          QStringLiteral("FFmpeg를 찾을 수 없어 라이선스를 표시할 수 없습니다. "
                                         "먼저 FFmpeg를 설치하세요.")};
    ProcessManager runner;
    QStringList arguments{QStringLiteral("-hide_banner"), QStringLiteral("-L")};
    const ProcessResult result = co_await runner.run(*ffmpeg, arguments, std::chrono::seconds{10});
    // Blank output counts as a refusal even with exit code 0, so text is set only when there is
    // something to show.
    if (result.exitCode != 0 || result.stdoutText.trimmed().isEmpty())
        co_return Licence{std::nullopt,
                          QStringLiteral("FFmpeg가 라이선스를 알려 주지 않았습니다.\n") + result.stderrText.trimmed()};
    co_return Licence{result.stdoutText, QString()};
}
