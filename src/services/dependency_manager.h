#pragma once

#include <QCoro/QCoroTask>
#include <QObject>

// Installs FFmpeg and FFprobe: downloads the platform's ready-made build with curl, unpacks
// it safely, and copies both tools into the tools folder where the tool search finds them.
// Failures are thrown as InstallerException with a message for the user.
class DependencyManager final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DependencyManager)

public:
    // Published FFmpeg builds are around 100 MB; anything beyond this is not one.
    static constexpr qint64 kMaxArchiveBytes = 1024LL * 1024 * 1024;

    explicit DependencyManager(QObject *parent = nullptr);

    QCoro::Task<> downloadFFmpeg();
    QCoro::Task<> downloadFFprobe();

    // QUORVEL_FFMPEG_ARCHIVE_URL when set, else the "ffmpegArchiveUrl" preference, else the
    // platform's published build.
    static QString archiveUrl();

Q_SIGNALS:
    // The download's progress as a fraction, when the size is known.
    void downloadProgress(double fraction);
    // Bytes received so far, and the whole size (-1 while it is not known).
    void downloadBytes(qint64 received, qint64 total);

private:
    QCoro::Task<> download(QString url, QString archivePath);
};
