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
    explicit DependencyManager(QObject *parent = nullptr);

    QCoro::Task<> downloadFFmpeg();
    QCoro::Task<> downloadFFprobe();

    // QUORVEL_FFMPEG_ARCHIVE_URL when set, else the "ffmpegArchiveUrl" preference, else the
    // platform's published build.
    static QString archiveUrl();

Q_SIGNALS:
    // The download's progress as a fraction, as curl reports it.
    void downloadProgress(double fraction);

private:
    QCoro::Task<> download(QString url, QString archivePath);
};
