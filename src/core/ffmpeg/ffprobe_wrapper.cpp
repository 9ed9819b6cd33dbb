/*
 * Locates ffprobe, runs it on one file and reads its JSON output into a MediaInfo. A path kept by
 * initialize spares probe the lookup. Failures of the lookup, the exit code and the parsing each
 * become an FFprobeException with its own message.
 */
#include "core/ffmpeg/ffprobe_wrapper.h"

#include "core/ffmpeg/ffprobe_exception.h"
#include "core/platform/tool_argument.h"
#include "core/process/platform_paths.h"
#include "core/process/process_manager.h"
#include "core/support/json_read.h"

#include <QFileInfo>
#include <QPointer>

QString FFprobeException::toString() const
{
    QString text = QuorvelException::toString();
    if (details())
        text += QLatin1Char('\n') + *details();
    return text;
}

FFprobeWrapper::FFprobeWrapper(ProcessManager &runner, QObject *parent)
    : QObject(parent)
    , m_runner(runner)
{
}

QCoro::Task<> FFprobeWrapper::initialize()
{
    QPointer guard(this);
    const auto path = co_await PlatformPaths::getFFprobePath();
    if (!guard)
        co_return;
    // Assigned before the check, so a failed lookup also clears a path kept earlier.
    m_ffprobePath = path;
    if (!path)
        throw FFprobeException(QStringLiteral("FFprobe not found"));
}

// "-v quiet" silences ffprobe's log, and the JSON report goes to standard output.
QStringList FFprobeWrapper::probeArguments(const QString &filePath)
{
    return {QStringLiteral("-v"),
            QStringLiteral("quiet"),
            QStringLiteral("-print_format"),
            QStringLiteral("json"),
            QStringLiteral("-show_format"),
            QStringLiteral("-show_streams"),
            QStringLiteral("-show_chapters"),
            toolPathArgument(filePath)};
}

// Takes the path by value because the coroutine still needs it after waiting, when the caller's
// string may be gone.
QCoro::Task<MediaInfo> FFprobeWrapper::probe(QString filePath)
{
    if (!QFileInfo::exists(filePath))
        throw FFprobeException(QStringLiteral("File not found"), filePath);

    std::optional<QString> ffprobe = m_ffprobePath;
    if (!ffprobe) {
        // Needed only on this branch: the runner is a member and is used after this wait, while
        // nothing after the run touches the wrapper.
        QPointer guard(this);
        ffprobe = co_await PlatformPaths::getFFprobePath();
        if (!guard)
            throw FFprobeException(QStringLiteral("Failed to probe file"), QStringLiteral("FFprobe wrapper disposed"));
    }
    if (!ffprobe)
        throw FFprobeException(QStringLiteral("FFprobe not found"));

    const ProcessResult result = co_await m_runner.run(*ffprobe, probeArguments(filePath), kProbeTimeout);
    if (result.exitCode != 0) {
        // Quiet mode often leaves standard error empty, so the exit code stands in as the detail.
        const QString details = result.stderrText.isEmpty() ? QStringLiteral("Exit code: %1").arg(result.exitCode)
                                                            : result.stderrText;
        throw FFprobeException(QStringLiteral("Failed to probe file"), details);
    }
    try {
        const auto json = jsonread::Json::parse(result.stdoutText.toStdString());
        // Valid JSON such as "[]" parses but has no fields to read by name, so it is refused here
        // and reported through the same catch as a syntax error.
        if (!json.is_object())
            throw JsonTypeError("FFprobe output is not a JSON object");
        co_return MediaInfo::fromFFprobeJson(json, filePath);
    } catch (const std::exception &error) {
        throw FFprobeException(QStringLiteral("Failed to parse FFprobe output"), QString::fromUtf8(error.what()));
    }
}
