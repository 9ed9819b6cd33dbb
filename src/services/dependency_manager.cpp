#include "services/dependency_manager.h"

#include "core/platform/archive_extractor.h"
#include "core/support/in_background.h"
#include "core/platform/curl_download.h"
#include "core/platform/ffmpeg_download.h"
#include "core/platform/tool_search.h"
#include "core/process/platform_paths.h"
#include "core/support/debug_log.h"
#include "services/installer_exception.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSettings>

namespace {

void log(const QString &line)
{
    debugLog(QStringLiteral("[DependencyManager]") + line);
}

// The first file with exactly that name anywhere below the folder, in listing order.
std::optional<QString> findFile(const QString &folder, const QString &name)
{
    if (!QFileInfo(folder).isDir())
        return std::nullopt;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (it.fileName() == name)
            return path;
    }
    return std::nullopt;
}

// Copies beside the destination first: a copy that fails (a full disk) leaves the tool that
// was installed before untouched.
QString stage(const QString &source, const QString &destination)
{
    const QString staged = destination + QStringLiteral(".new");
    QFile::remove(staged);
    if (!QFile::copy(source, staged)) {
        QFile::remove(staged);
        throw InstallerException(QStringLiteral("Cannot copy %1 to %2").arg(source, destination));
    }
    QFile::setPermissions(
        staged, QFile::permissions(staged) | QFile::ExeOwner | QFile::ExeUser | QFile::ExeGroup | QFile::ExeOther);
    return staged;
}

void swapIn(const QString &staged, const QString &destination)
{
    QFile::remove(destination);
    if (!QFile::rename(staged, destination))
        throw InstallerException(QStringLiteral("Cannot install %1").arg(destination));
}

struct CleanUp
{
    QString archive;
    QString folder;
    ~CleanUp()
    {
        QFile::remove(archive);
        QDir(folder).removeRecursively();
    }
};

} // namespace

DependencyManager::DependencyManager(QObject *parent)
    : QObject(parent)
{
}

QString DependencyManager::archiveUrl()
{
    const QString overridden = qEnvironmentVariable("QUORVEL_FFMPEG_ARCHIVE_URL");
    if (!overridden.isEmpty())
        return overridden;
    QSettings settings(QStringLiteral("QuorvelPro"), QStringLiteral("QuorvelPro"));
    return settings.value(QStringLiteral("ffmpegArchiveUrl"), platform::defaultFFmpegArchiveUrl()).toString();
}

QCoro::Task<> DependencyManager::download(QString url, QString archivePath)
{
    CurlDownload curl;
    connect(&curl, &CurlDownload::progress, this, &DependencyManager::downloadProgress);
    connect(&curl, &CurlDownload::bytesReceived, this, &DependencyManager::downloadBytes);
    DownloadLimits limits = DownloadLimits::standard();
    limits.maxBytes = kMaxArchiveBytes;
    try {
        co_await curl.run(url, archivePath, limits);
    } catch (const CurlDownload::Error &error) {
        log(QStringLiteral(" curl failed: ") + QString::fromUtf8(error.what()));
        throw InstallerException(QStringLiteral("Download failed: ") + QString::fromUtf8(error.what()));
    }
    if (!QFileInfo::exists(archivePath))
        throw InstallerException(QStringLiteral("Download completed but file not found at ") + archivePath);
    log(QStringLiteral(" File downloaded. Size: %1 bytes").arg(QFileInfo(archivePath).size()));
}

QCoro::Task<> DependencyManager::downloadFFmpeg()
{
    const QString tag = platform::platformLogTag();
    const QString toolsDir = co_await PlatformPaths::getToolsDirectory();
    log(tag + QStringLiteral(" Tools dir: ") + toolsDir);
    const QString url = archiveUrl();
    const QString archivePath = QDir(toolsDir).filePath(platform::ffmpegArchiveFileName(url));
    log(tag + QStringLiteral(" Downloading FFmpeg archive..."));
    log(tag + QStringLiteral(" URL: ") + url);
    const QString extractDir = QDir(toolsDir).filePath(QStringLiteral("_ffmpeg_extract"));
    // The archive and what was unpacked from it go on every way out, a failure included: a
    // failed install must not leave gigabytes behind (an archive bomb, a full disk).
    const CleanUp cleanUp{archivePath, extractDir};
    QPointer guard(this);
    co_await download(url, archivePath);
    if (!guard)
        co_return;

    log(tag + QStringLiteral(" Extracting archive..."));
    QDir(extractDir).removeRecursively();
    // An FFmpeg archive takes seconds to unpack; the dialog's progress must keep moving.
    std::optional<QString> extractError;
    auto unpacking = inBackground([archivePath, extractDir] { extractArchive(archivePath, extractDir); });
    co_await unpacking;
    try {
        unpacking.result().take();
    } catch (const ArchiveError &error) {
        extractError = QString::fromUtf8(error.what());
    }
    if (!guard)
        co_return;
    if (extractError)
        throw InstallerException(QStringLiteral("압축 해제 실패: ") + *extractError);

    // Both are found before either is copied, so an archive without ffprobe leaves the
    // installed tools as they were.
    const QString ffmpegName = platform::executableFileName(QStringLiteral("ffmpeg"));
    const QString ffprobeName = platform::executableFileName(QStringLiteral("ffprobe"));
    const auto ffmpeg = findFile(extractDir, ffmpegName);
    if (!ffmpeg)
        throw InstallerException(QStringLiteral("압축 파일에서 %1 를 찾을 수 없습니다.").arg(ffmpegName));
    const auto ffprobe = findFile(extractDir, ffprobeName);
    if (!ffprobe)
        throw InstallerException(QStringLiteral("압축 파일에서 %1 를 찾을 수 없습니다.").arg(ffprobeName));
    const QString ffmpegDestination = QDir(toolsDir).filePath(ffmpegName);
    const QString ffprobeDestination = QDir(toolsDir).filePath(ffprobeName);
    const QString stagedFFmpeg = stage(*ffmpeg, ffmpegDestination);
    QString stagedFFprobe;
    try {
        stagedFFprobe = stage(*ffprobe, ffprobeDestination);
    } catch (...) {
        QFile::remove(stagedFFmpeg);
        throw;
    }
    swapIn(stagedFFmpeg, ffmpegDestination);
    log(tag + QStringLiteral(" Installed ") + ffmpegName + QStringLiteral(" -> ") + ffmpegDestination);
    swapIn(stagedFFprobe, ffprobeDestination);
    log(tag + QStringLiteral(" Installed ") + ffprobeName + QStringLiteral(" -> ") + ffprobeDestination);

    PlatformPaths::clearToolCache();
}

QCoro::Task<> DependencyManager::downloadFFprobe()
{
    log(QStringLiteral(" %1: FFprobe already extracted with FFmpeg archive")
            .arg(platform::platformLogTag().mid(1).chopped(1)));
    co_return;
}
