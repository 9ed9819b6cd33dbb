/*
 * Finds the external tools and creates the application's folders. A tool lookup tries its cache,
 * then the places beside the program, then the tools folder, then the system path, and stores only
 * a success. FFmpeg first defers to the user's chosen file, and FFprobe first looks next to
 * whichever FFmpeg was found. The caches and the chosen path are process-wide, so changing the
 * choice also clears the caches.
 */
#include "engine/process/platform_paths.h"

#include "base/platform/tool_search.h"
#include "base/support/quorvel_exception.h"
#include "engine/process/process_manager.h"

#include <QDir>
#include <QFileInfo>

#include <utility>

namespace {

std::optional<QString> g_ffmpegCache;
std::optional<QString> g_ffprobeCache;
std::optional<QString> g_ytDlpCache;
// Never holds a blank string: the setter turns one into nullopt, so a value here means that a file
// was chosen.
std::optional<QString> g_customFFmpeg;

const QString kFFmpeg = QStringLiteral("ffmpeg");
const QString kFFprobe = QStringLiteral("ffprobe");
const QString kYtDlp = QStringLiteral("yt-dlp");

// Accepts either separator at the end, since the native one may not be "/": "/opt/" and "x" give
// "/opt/x", with no doubled separator. An empty folder gives the bare name, which is a relative
// path.
QString joinPath(const QString &folder, const QString &name)
{
    if (folder.isEmpty())
        return name;
    if (folder.endsWith(QLatin1Char('/')) || folder.endsWith(QDir::separator()))
        return folder + name;
    return folder + QDir::separator() + name;
}

// The places beside the running program, in search order.
QStringList besideProgramCandidates(const QString &tool)
{
    const QString file = platform::executableFileName(tool);
    const QString tools = joinPath(QDir::toNativeSeparators(platform::programDirectory()), QStringLiteral("tools"));
    QStringList candidates{joinPath(joinPath(tools, QStringLiteral("ffmpeg")), file)};
    // For yt-dlp the order is tools/ffmpeg, tools/ytdlp, tools; for the other tools just the first
    // and last. The first usable file wins.
    if (tool == kYtDlp)
        candidates << joinPath(joinPath(tools, QStringLiteral("ytdlp")), file);
    candidates << joinPath(tools, file);
    return candidates;
}

// The system's executable path: searched directly where the platform allows it, otherwise by
// the platform's search program, started without a shell. Never fails.
QCoro::Task<std::optional<QString>> searchSystemPath(QString tool)
{
    if (const auto command = platform::pathSearchCommand(tool)) {
        ProcessManager runner;
        const ProcessResult result = co_await runner.run(command->first(), command->mid(1), std::chrono::seconds{10});
        if (result.exitCode != 0)
            co_return std::nullopt;
        co_return platform::firstFoundPath(result.stdoutText);
    }
    co_return platform::findOnSystemPath(tool);
}

QString ensureFolder(const QString &path)
{
    // mkpath also succeeds when the folder already exists, so repeated calls are harmless.
    if (!QDir().mkpath(path))
        throw FileSystemException(QStringLiteral("Creation failed"), path);
    return path;
}

} // namespace

QString BinaryAvailability::toString() const
{
    const auto show = [](const std::optional<QString> &path) { return path.value_or(QStringLiteral("not found")); };
    return QStringLiteral("BinaryAvailability(ffmpeg: %1, ffprobe: %2, yt-dlp: %3)")
        .arg(show(ffmpeg), show(ffprobe), show(ytDlp));
}

QCoro::Task<QString> PlatformPaths::getAppDataDirectory()
{
    const QString base = platform::appDataBase();
    co_return ensureFolder(joinPath(QDir::toNativeSeparators(base), QStringLiteral("QuorvelPro")));
}

QCoro::Task<QString> PlatformPaths::getToolsDirectory()
{
    const QString appData = co_await getAppDataDirectory();
    co_return ensureFolder(joinPath(appData, QStringLiteral("tools")));
}

QCoro::Task<QString> PlatformPaths::getTempDirectory()
{
    const QString appData = co_await getAppDataDirectory();
    co_return ensureFolder(joinPath(appData, QStringLiteral("temp")));
}

QCoro::Task<QString> PlatformPaths::getCacheDirectory()
{
    const QString appData = co_await getAppDataDirectory();
    const std::optional<QString> base = platform::cacheBase();
    // Without a separate cache base, the data folder's "cache" is the live one, so this must
    // return before the sweep below, which would delete it.
    if (!base)
        co_return ensureFolder(joinPath(appData, QStringLiteral("cache")));
    // Earlier versions kept their caches in the data folder; they are only caches, so what
    // was left there goes rather than taking room twice.
    static bool swept = false;
    // The flag is set before the removal, so the sweep is tried once per process, and a failed
    // removal is neither retried nor reported.
    if (!std::exchange(swept, true))
        QDir(joinPath(appData, QStringLiteral("cache"))).removeRecursively();
    co_return ensureFolder(joinPath(*base, QStringLiteral("QuorvelPro")));
}

QCoro::Task<std::optional<QString>> PlatformPaths::localSearch(QString tool)
{
    const QString file = platform::executableFileName(tool);
    for (const QString &candidate : besideProgramCandidates(tool)) {
        if (platform::isUsableExecutable(candidate))
            co_return candidate;
    }
    // getToolsDirectory throws when it cannot create its folder, but a tool search must not, so
    // the system path still gets its turn.
    try {
        const QString inToolsFolder = joinPath(co_await getToolsDirectory(), file);
        if (platform::isUsableExecutable(inToolsFolder))
            co_return inToolsFolder;
    } catch (const std::exception &) {
        // An unusable data folder only means the tool is not there.
    }
    // No candidate in the working folder: a folder someone merely opened a terminal in (an
    // unpacked download, a shared drive) must never decide which program runs.
    co_return std::nullopt;
}

// The cache pointer is used again after the searches suspend, so it must point to something that
// outlives the task, as the globals do. A cached path is returned without checking that the file
// still exists; clearToolCache forces a new search.
QCoro::Task<std::optional<QString>> PlatformPaths::findTool(QString tool, std::optional<QString> *cache)
{
    // A copy, never the cached value itself: QCoro moves from a non-const lvalue that is
    // co_returned, which would empty the cache.
    if (*cache)
        co_return std::optional<QString>(**cache);
    std::optional<QString> found = co_await localSearch(tool);
    if (!found)
        found = co_await searchSystemPath(tool);
    if (found)
        *cache = found;
    co_return found;
}

QCoro::Task<std::optional<QString>> PlatformPaths::getFFmpegPath()
{
    // The chosen file is checked on every call and never copied into the cache. If it disappears,
    // the search takes over; once it is usable again, it is used again.
    if (g_customFFmpeg && !customFFmpegProblem())
        co_return std::optional<QString>(*g_customFFmpeg);
    co_return co_await findTool(kFFmpeg, &g_ffmpegCache);
}

void PlatformPaths::setCustomFFmpegPath(std::optional<QString> path)
{
    if (path && path->trimmed().isEmpty())
        path.reset();
    g_customFFmpeg = std::move(path);
    // FFprobe may have been cached from beside the previous FFmpeg, so a new choice must drop it
    // too.
    clearToolCache();
}

const std::optional<QString> &PlatformPaths::customFFmpegPath()
{
    return g_customFFmpeg;
}

std::optional<QString> PlatformPaths::customFFmpegProblem()
{
    if (!g_customFFmpeg)
        return std::nullopt;
    const QFileInfo info(*g_customFFmpeg);
    if (!info.exists())
        return QStringLiteral("파일을 찾을 수 없어 자동 감지한 FFmpeg를 사용합니다");
    // Tested before the execute bits because folders usually carry those on Unix, and the user
    // should get the message that fits.
    if (info.isDir())
        return QStringLiteral("폴더가 아닌 FFmpeg 실행 파일을 골라야 합니다. 자동 감지한 FFmpeg를 사용합니다");
    // Any execute bit: permission checks alone pass anything for root.
    const bool executable = info.isExecutable()
        && (info.permissions() & (QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther));
    if (!platform::isUsableExecutable(*g_customFFmpeg) || !executable)
        return QStringLiteral("실행할 수 있는 파일이 아니어서 자동 감지한 FFmpeg를 사용합니다");
    return std::nullopt;
}

QCoro::Task<std::optional<QString>> PlatformPaths::getFFprobePath()
{
    if (g_ffprobeCache)
        co_return std::optional<QString>(*g_ffprobeCache);
    // Prefers the FFprobe from the same folder, so that the two tools match: /opt/ff/ffmpeg leads
    // to /opt/ff/ffprobe. With no FFmpeg, or nothing usable beside it, the ordinary search runs.
    if (const auto ffmpeg = co_await getFFmpegPath()) {
        const QString beside = joinPath(QDir::toNativeSeparators(QFileInfo(*ffmpeg).path()),
                                        platform::executableFileName(kFFprobe));
        if (platform::isUsableExecutable(beside)) {
            g_ffprobeCache = beside;
            co_return beside;
        }
    }
    co_return co_await findTool(kFFprobe, &g_ffprobeCache);
}

QCoro::Task<std::optional<QString>> PlatformPaths::getYtDlpPath()
{
    return findTool(kYtDlp, &g_ytDlpCache);
}

QCoro::Task<BinaryAvailability> PlatformPaths::checkBinaryAvailability()
{
    BinaryAvailability availability;
    // FFmpeg goes first, so the FFprobe lookup, which asks for it again, can reuse the cached path
    // instead of repeating the search.
    availability.ffmpeg = co_await getFFmpegPath();
    availability.ffprobe = co_await getFFprobePath();
    availability.ytDlp = co_await getYtDlpPath();
    co_return availability;
}

void PlatformPaths::clearToolCache()
{
    // g_customFFmpeg stays: it is the user's choice, not a search result.
    g_ffmpegCache.reset();
    g_ffprobeCache.reset();
    g_ytDlpCache.reset();
}
