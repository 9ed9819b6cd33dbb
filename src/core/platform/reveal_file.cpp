/*
 * Opens the desktop's file manager on a path without waiting for it. revealTargetFor() first
 * decides between selecting a file and merely opening a folder. Windows then starts Explorer,
 * while other systems make a D-Bus call and fall back to xdg-open when there is no session bus or
 * the call fails.
 */
#include "core/platform/reveal_file.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

#ifndef Q_OS_WIN
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#endif

namespace platform {

RevealTarget revealTargetFor(const QString &path)
{
    const QFileInfo info(path);
    // Anything that is not a regular file at this moment, such as an output deleted since, falls
    // back to the folder part of the path. "/videos/gone.mp4" gives "/videos" with nothing to
    // select.
    if (info.isFile())
        return {true, info.absoluteFilePath()};
    return {false, info.absolutePath()};
}

#ifdef Q_OS_WIN

void revealFile(const QString &path)
{
    const RevealTarget target = revealTargetFor(path);
    if (target.selectFile)
        QProcess::startDetached(QStringLiteral("explorer"),
                                {QStringLiteral("/select,"), QDir::toNativeSeparators(target.path)});
    else
        QProcess::startDetached(QStringLiteral("explorer"), {QDir::toNativeSeparators(target.path)});
}

#else

namespace {

void openFolder(const QString &folder)
{
    QProcess::startDetached(QStringLiteral("xdg-open"), {folder});
}

} // namespace

void revealFile(const QString &path)
{
    const RevealTarget target = revealTargetFor(path);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        // xdg-open on the file itself would launch a player, so the folder that holds it is passed
        // instead.
        openFolder(target.selectFile ? QFileInfo(target.path).absolutePath() : target.path);
        return;
    }
    const QString method = target.selectFile ? QStringLiteral("ShowItems") : QStringLiteral("ShowFolders");
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.FileManager1"),
                                                       QStringLiteral("/org/freedesktop/FileManager1"),
                                                       QStringLiteral("org.freedesktop.FileManager1"), method);
    call << QStringList{QUrl::fromLocalFile(target.path).toString()} << QString();
    // Asynchronous: a file manager that is slow to start must not freeze the window.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), nullptr);
    const QString folder = target.selectFile ? QFileInfo(target.path).absolutePath() : target.path;
    // The watcher has no parent and must outlive this function, so it deletes itself once the
    // reply arrives. The folder is captured by value because the locals are gone by then.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [folder](QDBusPendingCallWatcher *self) {
        if (self->isError())
            openFolder(folder);
        self->deleteLater();
    });
}

#endif

} // namespace platform
