/*
 * Reports which external tools were found and installs FFmpeg with FFprobe. The report first asks
 * for the availability of the binaries, then branches into JSON or plain text, and both forms run
 * FFmpeg for its version, so a binary that is present but does not answer counts as a failure. The
 * installer runs two downloads in sequence, while signals from the dependency manager drive the
 * progress line and signals from the interrupt watcher cancel the work.
 */
#include "cli/tools_command.h"
#include "cli/failure_line.h"
#include "cli/progress_line.h"

#include "base/platform/distribution_package.h"
#include "base/platform/interrupt_watcher.h"
#include "base/support/quorvel_exception.h"
#include "base/support/wait_for_task.h"
#include "cli/command_table.h"
#include "context/app_context.h"
#include "engine/ffmpeg/ffmpeg_wrapper.h"
#include "engine/process/platform_paths.h"
#include "services/dependency_manager.h"

#include <QTextStream>

#include <nlohmann/json.hpp>

namespace {

// Both arms are spelled out as JSON values because the conditional operator needs one common type.
// It serves any optional text, including the problem message below.
nlohmann::ordered_json pathOrNull(const std::optional<QString> &path)
{
    return path ? nlohmann::ordered_json(path->toStdString()) : nlohmann::ordered_json(nullptr);
}

// The same facts as one JSON object, for scripts: where each tool is (null when not found),
// FFmpeg's version (null when it could not be read) and the chosen FFmpeg's state.
int printToolsJson(CommandInvocation &invocation, const BinaryAvailability &availability)
{
    // The ordered variant writes keys in the order they are inserted here, where the default
    // nlohmann object would sort them by name.
    nlohmann::ordered_json json;
    json["ffmpeg"] = pathOrNull(availability.ffmpeg);
    json["ffprobe"] = pathOrNull(availability.ffprobe);
    json["yt_dlp"] = pathOrNull(availability.ytDlp);
    // Set before the attempt, so the key is present as null both when FFmpeg is missing and when
    // asking for its version throws.
    json["ffmpeg_version"] = nullptr;
    if (availability.ffmpeg) {
        try {
            json["ffmpeg_version"] = waitForTask(invocation.context().ffmpeg().getVersion()).version.toStdString();
        } catch (const std::exception &failure) {
            // The error goes to standard error and the function carries on, so standard output
            // still receives one complete JSON object.
            invocation.err << failureline::of(QStringLiteral("tools"), QString(), failure) << '\n';
        }
    }
    json["custom_ffmpeg_path"] = pathOrNull(PlatformPaths::customFFmpegPath());
    json["custom_ffmpeg_problem"] = pathOrNull(PlatformPaths::customFFmpegProblem());
    invocation.out << QString::fromStdString(json.dump()) << '\n';
    // Exit code 0 needs FFmpeg, FFprobe and a readable version. A missing yt-dlp shows up as null
    // but does not change the code.
    return availability.ffmpeg && availability.ffprobe && !json["ffmpeg_version"].is_null() ? 0 : 1;
}

int runTools(CommandInvocation &invocation)
{
    AppContext &context = invocation.context();
    QTextStream &out = invocation.out;
    QTextStream &err = invocation.err;
    const BinaryAvailability availability = waitForTask(PlatformPaths::checkBinaryAvailability());
    if (invocation.isSet(QStringLiteral("json")))
        return printToolsJson(invocation, availability);
    out << availability.toString() << '\n';
    if (const auto &custom = PlatformPaths::customFFmpegPath()) {
        // The settings chose this FFmpeg; say whether it is the one in use.
        if (const auto problem = PlatformPaths::customFFmpegProblem())
            out << "customFFmpegPath " << *custom << " is not used: " << *problem << '\n';
        else
            out << "FFmpeg source: customFFmpegPath (" << *custom << ")\n";
    }
    if (!availability.ffmpeg) {
        // Pushes the report out before the error is written, so the two appear in that order when
        // both streams share a terminal.
        out.flush();
        err << failureline::line(QStringLiteral("tools"), QString(),
                                 QStringLiteral("FFmpeg가 설치되지 않았습니다. 'quorvel install-ffmpeg'로 설치하세요."))
            << '\n';
        return 1;
    }
    try {
        out << waitForTask(context.ffmpeg().getVersion()).toString() << '\n';
    } catch (const std::exception &failure) {
        err << failureline::of(QStringLiteral("tools"), QString(), failure) << '\n';
        return 1;
    }
    // A missing FFprobe adds no message of its own here; it only turns the exit code into 1.
    return availability.ffprobe ? 0 : 1;
}

int runInstallFFmpeg(CommandInvocation &invocation)
{
    QTextStream &out = invocation.out;
    QTextStream &err = invocation.err;
    DependencyManager installer;
    ProgressLine progress(err);
    QObject::connect(&installer, &DependencyManager::downloadProgress, &installer, [&](double fraction) {
        const int width = 40;
        // The cast rounds down, so a cell fills only once it is fully reached: 0.333 gives 13
        // marks and 27 spaces, followed by "33.3%". The two runs add up to 40, which keeps the
        // closing bracket in place while the bar grows.
        const int filled = static_cast<int>(fraction * width);
        progress.show(QStringLiteral("FFmpeg 다운로드 [") + QString(filled, QLatin1Char('#'))
                      + QString(width - filled, QLatin1Char(' ')) + QStringLiteral("] ")
                      + QString::number(fraction * 100.0, 'f', 1) + QLatin1Char('%'));
    });
    if (const QString hint = platform::distributionFFmpegHint(); !hint.isEmpty())
        out << hint << '\n';
    out << "FFmpeg 설치: " << DependencyManager::archiveUrl() << '\n';
    // The address has to be out before the progress line starts drawing on the other stream.
    out.flush();
    // Ctrl-C, a terminate request or a hang-up stop the install; nothing half-done stays.
    InterruptWatcher interrupts;
    // Cancelling does not leave this function by itself. The waits below end with an exception,
    // and the handler there picks the exit code.
    QObject::connect(&interrupts, &InterruptWatcher::interrupted, &installer, [&installer] { installer.cancel(); });
    try {
        // One after the other: if the FFmpeg download throws, the FFprobe download is never
        // started.
        waitForTask(installer.downloadFFmpeg());
        waitForTask(installer.downloadFFprobe());
    } catch (const std::exception &failure) {
        // Ends the drawn bar first, since the message would otherwise continue on the same row.
        progress.finish();
        err << failureline::of(QStringLiteral("install-ffmpeg"), QString(), failure) << '\n';
        // An interrupt and an ordinary failure both arrive as exceptions; the watcher's count
        // tells them apart, so a stopped install returns the watcher's status instead of 1.
        return interrupts.count() > 0 ? interrupts.exitStatus() : 1;
    }
    progress.finish();
    // Searches again after the install, so the paths printed are the ones the tool lookup now
    // finds, with "?" for one it does not find.
    const BinaryAvailability availability = waitForTask(PlatformPaths::checkBinaryAvailability());
    out << "설치 완료: " << availability.ffmpeg.value_or(QStringLiteral("?")) << ", "
        << availability.ffprobe.value_or(QStringLiteral("?")) << '\n';
    return 0;
}

} // namespace

CliCommand toolsCommand()
{
    CliCommand command;
    command.name = QStringLiteral("tools");
    command.summary = QStringLiteral("Show where ffmpeg, ffprobe and yt-dlp were found, and FFmpeg's version.");
    command.synopsis = QStringLiteral("[--json]");
    command.options = {QCommandLineOption(QStringLiteral("json"), QStringLiteral("one JSON object"))};
    command.maxPositionals = 0;
    command.run = runTools;
    return command;
}

CliCommand installFFmpegCommand()
{
    CliCommand command;
    command.name = QStringLiteral("install-ffmpeg");
    command.summary = QStringLiteral("Download FFmpeg and FFprobe into the tools folder.");
    command.details = QStringLiteral("QUORVEL_FFMPEG_ARCHIVE_URL picks another archive (a mirror).\n");
    command.maxPositionals = 0;
    command.run = runInstallFFmpeg;
    return command;
}
