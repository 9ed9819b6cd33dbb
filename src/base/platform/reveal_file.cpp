#include "base/platform/reveal_file.h"

#include "base/platform/helper_process.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

#ifndef Q_OS_WIN
#include "base/platform/session_bus_call.h"

#include <QDBusMessage>
#endif

namespace platform {

RevealTarget revealTargetFor(const QString &path)
{
    const QFileInfo info(path);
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

constexpr int kFileManagerTimeoutMs = 10'000;

void openFolder(const QString &folder)
{
    // xdg-open may wait for the file manager it starts; it is stopped after a while (the file
    // manager stays), and with the program at the latest.
    HelperProcesses::instance().start(QStringLiteral("xdg-open"), {folder}, std::chrono::seconds{30});
}

} // namespace

void revealFile(const QString &path)
{
    const RevealTarget target = revealTargetFor(path);
    const QString method = target.selectFile ? QStringLiteral("ShowItems") : QStringLiteral("ShowFolders");
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.FileManager1"),
                                                       QStringLiteral("/org/freedesktop/FileManager1"),
                                                       QStringLiteral("org.freedesktop.FileManager1"), method);
    call << QStringList{QUrl::fromLocalFile(target.path).toString()} << QString();
    const QString folder = target.selectFile ? QFileInfo(target.path).absolutePath() : target.path;
    // A file manager may be slow to start; without one on the bus the folder opens another way.
    callSessionBusAside(call, kFileManagerTimeoutMs, [folder](const QString &) { openFolder(folder); });
}

#endif

QString fileManagerName()
{
#if defined(Q_OS_MACOS)
    return QStringLiteral("Finder");
#elif defined(Q_OS_WIN)
    return QStringLiteral("탐색기");
#else
    return QStringLiteral("파일 관리자");
#endif
}

} // namespace platform
