#pragma once

#include "base/platform/curl_download.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>

#include <optional>

// Installs FFmpeg and FFprobe: downloads the platform's ready-made build with curl, unpacks
// it safely (once it matches the checksum its source publishes beside it, where it does), and
// swaps both tools into the tools folder where the tool search finds them,
// one install at a time across all of the user's processes. Failures are thrown as
// InstallerException with a message for the user.
class DependencyManager final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DependencyManager)

public:
    // Published FFmpeg builds are around 100 MB; anything beyond this is not one.
    static constexpr qint64 kMaxArchiveBytes = 1024LL * 1024 * 1024;

    explicit DependencyManager(QObject *parent = nullptr);
    ~DependencyManager() override;

    QCoro::Task<> downloadFFmpeg();
    QCoro::Task<> downloadFFprobe();
    // Stops a running install: the download ends at once, an unpacking at its end; nothing is
    // swapped in and the install fails with "설치를 취소했습니다.".
    void cancel();

    // Deletes what installs that were killed left in the tools folder, unless an install is
    // running (in this process or another).
    static void removeLeftovers(const QString &toolsDir);

    // QUORVEL_FFMPEG_ARCHIVE_URL when set, else the "ffmpegArchiveUrl" preference, else the
    // platform's published build.
    static QString archiveUrl();

Q_SIGNALS:
    // The download's progress as a fraction, when the size is known.
    void downloadProgress(double fraction);
    // Bytes received so far, and the whole size (-1 while it is not known).
    void downloadBytes(qint64 received, qint64 total);

private:
    // Why a transfer failed: curl's words, and the server's status when it refused.
    struct FetchFailure
    {
        QString reason;
        int httpStatus = 0;
    };
    // Throws InstallerException when the install was cancelled meanwhile. Only the archive's
    // transfer is shown as the install's progress.
    enum class Shown { asProgress, quietly };
    QCoro::Task<std::optional<FetchFailure>> fetch(QString url, QString path, DownloadLimits limits, Shown shown);
    QCoro::Task<> download(QString url, QString archivePath);
    // Checks the archive against the checksum its source publishes beside it, if any.
    QCoro::Task<> verifyChecksum(QString url, QString archivePath);

    QPointer<CurlDownload> m_download;
    bool m_cancelled = false;
};
