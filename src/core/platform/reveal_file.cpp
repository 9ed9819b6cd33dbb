#include "core/platform/reveal_file.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

#if !defined(Q_OS_WIN)
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#endif

namespace platform {
namespace {
#if !defined(Q_OS_WIN)
void openFolder(const QString &path)
{
    QProcess::startDetached(QStringLiteral("xdg-open"), {QFileInfo(path).absolutePath()});
}
#endif
} // namespace

void revealFile(const QString &path)
{
#if defined(Q_OS_WIN)
    // explorer takes "/select," and the path as one argument; QProcess would quote a path
    // with spaces as a whole, which explorer does not read, so the line is given as is.
    QProcess explorer;
    explorer.setProgram(QStringLiteral("explorer"));
    explorer.setNativeArguments(QStringLiteral("/select,\"%1\"").arg(QDir::toNativeSeparators(path)));
    explorer.startDetached();
#else
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        openFolder(path);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString()} << QString();
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 5000));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [path](QDBusPendingCallWatcher *self) {
        // No file manager on the bus (a bare window manager): the folder is the next best.
        if (self->isError())
            openFolder(path);
        self->deleteLater();
    });
#endif
}

} // namespace platform
