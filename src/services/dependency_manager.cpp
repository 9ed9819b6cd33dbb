#include "services/dependency_manager.h"

#include "base/platform/archive_extractor.h"
#include "base/platform/child_process.h"
#include "base/platform/curl_download.h"
#include "base/platform/ffmpeg_download.h"
#include "base/platform/tool_search.h"
#include "base/platform/work_folder.h"
#include "base/support/debug_log.h"
#include "base/support/in_background.h"
#include "engine/process/platform_paths.h"
#include "services/installer_exception.h"
#include "services/published_checksum.h"

#include <QCoro/QCoroProcess>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QPointer>
#include <QProcess>
#include <QSettings>
#include <QUrl>

#include <filesystem>

namespace {

constexpr std::chrono::seconds kToolCheckTime{20};
// A release's checksum list names a few dozen files.
constexpr qint64 kMaxChecksumListBytes = 1024 * 1024;
constexpr char kInstallCancelled[] = "설치를 취소했습니다.";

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

// Copies into the working folder first: a copy that fails (a full disk) or is cut short
// leaves the tool that was installed before untouched.
QString stage(const QString &source, const QString &workFolder)
{
    const QString staged = QDir(workFolder).filePath(QStringLiteral("staged-") + QFileInfo(source).fileName());
    QFile::remove(staged);
    if (!QFile::copy(source, staged) || QFileInfo(staged).size() != QFileInfo(source).size()) {
        QFile::remove(staged);
        throw InstallerException(QStringLiteral("Cannot copy %1 to %2").arg(source, staged));
    }
    QFile::setPermissions(
        staged, QFile::permissions(staged) | QFile::ExeOwner | QFile::ExeUser | QFile::ExeGroup | QFile::ExeOther);
    return staged;
}

// A tool that cannot tell its version is not installed in place of one that can.
QCoro::Task<> checkRuns(QString program, QString name)
{
    QProcess process;
    prepareChildProcess(process);
    process.setProcessChannelMode(QProcess::MergedChannels);
    const QStringList arguments{QStringLiteral("-version")};
    const bool started = co_await qCoro(process).start(program, arguments);
    bool finished = false;
    if (started)
        finished = co_await qCoro(process).waitForFinished(kToolCheckTime);
    if (!finished)
        killProcessTree(process);
    if (!finished || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        throw InstallerException(QStringLiteral("압축 파일의 %1 를 실행할 수 없습니다: %2")
                                     .arg(name,
                                          started ? (finished ? QStringLiteral("종료 코드 %1").arg(process.exitCode())
                                                              : QStringLiteral("응답 없음"))
                                                  : process.errorString()));
}

// rename(2) replaces the destination in one step: a program starting at any moment finds
// either the old tool or the new one, never none.
void swapIn(const QString &staged, const QString &destination)
{
    std::error_code error;
    std::filesystem::rename(QFile::encodeName(staged).toStdString(), QFile::encodeName(destination).toStdString(),
                            error);
    if (error)
        throw InstallerException(
            QStringLiteral("Cannot install %1: %2").arg(destination, QString::fromLocal8Bit(error.message().c_str())));
}

// An install may take many minutes; only one whose process has ended gives way.
std::unique_ptr<QLockFile> lockInstalls(const QString &toolsDir)
{
    return lockWhileAlive(QDir(toolsDir).filePath(QStringLiteral(".install.lock")));
}

// What installs that ended early left: working folders, and the fixed names earlier versions
// downloaded and unpacked under. Only with the install lock held, so none of it is in use.
void removeLeftovers(const QString &toolsDir)
{
    WorkFolder::sweep(toolsDir, QStringLiteral("install"));
    const QDir tools(toolsDir);
    for (const char *name :
         {"ffmpeg_linux.tar.xz", "ffmpeg_linux.tar.xz.headers", "ffmpeg_linux.zip", "ffmpeg_linux.zip.headers",
          "ffmpeg_win.zip", "ffmpeg_win.zip.headers", "ffmpeg.new", "ffprobe.new", "ffmpeg.exe.new", "ffprobe.exe.new"})
        QFile::remove(tools.filePath(QString::fromLatin1(name)));
    QDir(tools.filePath(QStringLiteral("_ffmpeg_extract"))).removeRecursively();
}

} // namespace

DependencyManager::DependencyManager(QObject *parent)
    : QObject(parent)
{
}

DependencyManager::~DependencyManager()
{
    cancel();
}

void DependencyManager::cancel()
{
    m_cancelled = true;
    if (m_download)
        m_download->cancel();
}

QString DependencyManager::archiveUrl()
{
    const QString overridden = qEnvironmentVariable("QUORVEL_FFMPEG_ARCHIVE_URL");
    if (!overridden.isEmpty())
        return overridden;
    QSettings settings(QStringLiteral("QuorvelPro"), QStringLiteral("QuorvelPro"));
    return settings.value(QStringLiteral("ffmpegArchiveUrl"), platform::defaultFFmpegArchiveUrl()).toString();
}

void DependencyManager::removeLeftovers(const QString &toolsDir)
{
    if (const auto lock = lockInstalls(toolsDir))
        ::removeLeftovers(toolsDir);
}

QCoro::Task<std::optional<DependencyManager::FetchFailure>> DependencyManager::fetch(QString url, QString path,
                                                                                     DownloadLimits limits, Shown shown)
{
    CurlDownload curl;
    m_download = &curl;
    if (shown == Shown::asProgress) {
        connect(&curl, &CurlDownload::progress, this, &DependencyManager::downloadProgress);
        connect(&curl, &CurlDownload::bytesReceived, this, &DependencyManager::downloadBytes);
    }
    QPointer guard(this);
    std::optional<FetchFailure> failure;
    try {
        co_await curl.run(url, path, limits);
    } catch (const CurlDownload::Error &error) {
        failure = FetchFailure{QString::fromUtf8(error.what()), error.httpStatus()};
    }
    if (!guard || m_cancelled)
        throw InstallerException(QString::fromUtf8(kInstallCancelled));
    m_download = nullptr;
    co_return failure;
}

QCoro::Task<> DependencyManager::download(QString url, QString archivePath)
{
    DownloadLimits limits = DownloadLimits::standard();
    limits.maxBytes = kMaxArchiveBytes;
    // About 100 MB: a link that cannot bring it within two hours is better left for later.
    limits.finishWithin = std::chrono::seconds{2 * 60 * 60};
    if (const auto failure = co_await fetch(url, archivePath, limits, Shown::asProgress)) {
        log(QStringLiteral(" curl failed: ") + failure->reason);
        throw InstallerException(QStringLiteral("Download failed: ") + failure->reason);
    }
    if (!QFileInfo::exists(archivePath))
        throw InstallerException(QStringLiteral("Download completed but file not found at ") + archivePath);
    log(QStringLiteral(" File downloaded. Size: %1 bytes").arg(QFileInfo(archivePath).size()));
}

QCoro::Task<> DependencyManager::verifyChecksum(QString url, QString archivePath)
{
    const QString listPath = archivePath + QStringLiteral(".checksums");
    for (const QString &listUrl : publishedchecksum::listUrls(url)) {
        DownloadLimits limits = DownloadLimits::standard();
        limits.maxBytes = kMaxChecksumListBytes;
        limits.finishWithin = std::chrono::seconds{60};
        QPointer guard(this);
        const auto failure = co_await fetch(listUrl, listPath, limits, Shown::quietly);
        if (failure && (failure->httpStatus == 404 || failure->httpStatus == 410)) {
            log(QStringLiteral(" No checksum list at ") + listUrl);
            continue;
        }
        // A list that exists but cannot be read could be the very one that would refuse
        // the archive.
        if (failure)
            throw InstallerException(
                QStringLiteral("체크섬 목록을 받을 수 없어 설치하지 않았습니다(%1): %2").arg(listUrl, failure->reason));
        QFile list(listPath);
        if (!list.open(QIODevice::ReadOnly))
            throw InstallerException(QStringLiteral("Cannot read ") + listPath);
        const QByteArray listing = list.readAll();
        list.close();
        QFile::remove(listPath);
        // Hashing a hundred megabytes takes a moment; the window keeps painting meanwhile.
        auto hashing = inBackground([listing, listUrl, url, archivePath] {
            return publishedchecksum::verify(listing, listUrl, QUrl(url).fileName(), archivePath);
        });
        co_await hashing;
        const QString hash = hashing.result().take();
        if (!guard || m_cancelled)
            throw InstallerException(QString::fromUtf8(kInstallCancelled));
        log(QStringLiteral(" Checksum verified against %1: SHA-256 %2").arg(listUrl, hash));
        co_return;
    }
    log(QStringLiteral(" No checksum published beside the archive; it is not verified"));
}

QCoro::Task<> DependencyManager::downloadFFmpeg()
{
    const QString tag = platform::platformLogTag();
    m_cancelled = false;
    QPointer guard(this);
    const QString toolsDir = co_await PlatformPaths::getToolsDirectory();
    if (!guard || m_cancelled)
        throw InstallerException(QString::fromUtf8(kInstallCancelled));
    log(tag + QStringLiteral(" Tools dir: ") + toolsDir);

    // One install at a time across every process of the user (the window and any number of
    // command lines): two unpacking into the same tools folder could leave half of each.
    const auto lock = lockInstalls(toolsDir);
    if (!lock) {
        qint64 pid = 0;
        QString host, application;
        QLockFile(QDir(toolsDir).filePath(QStringLiteral(".install.lock"))).getLockInfo(&pid, &host, &application);
        throw InstallerException(
            QStringLiteral("다른 FFmpeg 설치가 이미 진행 중입니다%1. 그 설치가 끝난 뒤 다시 시도하세요.")
                .arg(pid > 0 ? QStringLiteral(" (PID %1)").arg(pid) : QString()));
    }
    ::removeLeftovers(toolsDir);

    const QString url = archiveUrl();
    // The archive, what is unpacked from it and the copies about to be swapped in live in a
    // folder of their own, gone on every way out (an archive bomb, a full disk, a cancel) and
    // swept at the next install if the process was killed.
    const WorkFolder work(toolsDir, QStringLiteral("install"));
    const QString archivePath = QDir(work.path()).filePath(platform::ffmpegArchiveFileName(url));
    const QString extractDir = QDir(work.path()).filePath(QStringLiteral("unpacked"));
    log(tag + QStringLiteral(" Downloading FFmpeg archive..."));
    log(tag + QStringLiteral(" URL: ") + url);
    co_await download(url, archivePath);
    co_await verifyChecksum(url, archivePath);

    log(tag + QStringLiteral(" Extracting archive..."));
    // An FFmpeg archive takes seconds to unpack; the dialog's progress must keep moving.
    std::optional<QString> extractError;
    auto unpacking = inBackground([archivePath, extractDir] { extractArchive(archivePath, extractDir); });
    co_await unpacking;
    try {
        unpacking.result().take();
    } catch (const ArchiveError &error) {
        extractError = QString::fromUtf8(error.what());
    }
    if (!guard || m_cancelled)
        throw InstallerException(QString::fromUtf8(kInstallCancelled));
    if (extractError)
        throw InstallerException(QStringLiteral("압축 해제 실패: ") + *extractError);
    QFile::remove(archivePath);

    // Both are found, copied and tried before either is swapped in, so an archive without
    // ffprobe, or with a tool that does not run, leaves the installed tools as they were.
    const QString ffmpegName = platform::executableFileName(QStringLiteral("ffmpeg"));
    const QString ffprobeName = platform::executableFileName(QStringLiteral("ffprobe"));
    const auto ffmpeg = findFile(extractDir, ffmpegName);
    if (!ffmpeg)
        throw InstallerException(QStringLiteral("압축 파일에서 %1 를 찾을 수 없습니다.").arg(ffmpegName));
    const auto ffprobe = findFile(extractDir, ffprobeName);
    if (!ffprobe)
        throw InstallerException(QStringLiteral("압축 파일에서 %1 를 찾을 수 없습니다.").arg(ffprobeName));
    const QString stagedFFmpeg = stage(*ffmpeg, work.path());
    const QString stagedFFprobe = stage(*ffprobe, work.path());
    co_await checkRuns(stagedFFmpeg, ffmpegName);
    co_await checkRuns(stagedFFprobe, ffprobeName);
    if (!guard || m_cancelled)
        throw InstallerException(QString::fromUtf8(kInstallCancelled));

    const QString ffmpegDestination = QDir(toolsDir).filePath(ffmpegName);
    const QString ffprobeDestination = QDir(toolsDir).filePath(ffprobeName);
    // FFprobe first: a program that finds the new ffmpeg finds its ffprobe beside it.
    swapIn(stagedFFprobe, ffprobeDestination);
    log(tag + QStringLiteral(" Installed ") + ffprobeName + QStringLiteral(" -> ") + ffprobeDestination);
    swapIn(stagedFFmpeg, ffmpegDestination);
    log(tag + QStringLiteral(" Installed ") + ffmpegName + QStringLiteral(" -> ") + ffmpegDestination);

    PlatformPaths::clearToolCache();
}

QCoro::Task<> DependencyManager::downloadFFprobe()
{
    log(QStringLiteral(" %1: FFprobe already extracted with FFmpeg archive")
            .arg(platform::platformLogTag().mid(1).chopped(1)));
    co_return;
}
