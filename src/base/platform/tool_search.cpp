/*
 * Finds executables and the base folders for data and cache, with the platform differences settled
 * at compile time. A system search either returns a path directly or, on Windows, yields a command
 * whose printed output goes to firstFoundPath. Both routes accept a path only after
 * isUsableExecutable. The program folder comes from Qt unless a process-wide override is set.
 */
#include "base/platform/tool_search.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStandardPaths>

namespace platform {

namespace {
QString &programDirectoryOverride()
{
    static QString directory;
    return directory;
}
} // namespace

QString executableFileName(const QString &tool)
{
#ifdef Q_OS_WIN
    return tool + QStringLiteral(".exe");
#else
    return tool;
#endif
}

QString programDirectory()
{
    // An empty override counts as none, so setting empty text restores the real folder.
    if (!programDirectoryOverride().isEmpty())
        return programDirectoryOverride();
    return QCoreApplication::applicationDirPath();
}

void setProgramDirectoryOverride(const QString &directory)
{
    programDirectoryOverride() = directory;
}

QString appDataBase()
{
    const QString appData = qEnvironmentVariable("APPDATA");
    if (!appData.isEmpty())
        return appData;
#ifdef Q_OS_WIN
    return {};
#else
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
#endif
}

std::optional<QString> cacheBase()
{
    // This tests the same variable as appDataBase, so the two agree on whether caches share the
    // data folder.
    if (!qEnvironmentVariable("APPDATA").isEmpty())
        return std::nullopt;
#ifdef Q_OS_WIN
    return std::nullopt;
#else
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
#endif
}

bool isUsableExecutable(const QString &path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    return info.exists() && !info.isDir();
}

std::optional<QString> findOnSystemPath(const QString &tool)
{
#ifdef Q_OS_WIN
    Q_UNUSED(tool);
    return std::nullopt;
#else
    const QString found = QStandardPaths::findExecutable(tool);
    if (found.isEmpty() || !isUsableExecutable(found))
        return std::nullopt;
    return found;
#endif
}

std::optional<QStringList> pathSearchCommand(const QString &tool)
{
#ifdef Q_OS_WIN
    // `where` is a program of its own; started directly, the tool name is never read by a shell.
    return QStringList{QStringLiteral("where"), tool};
#else
    Q_UNUSED(tool);
    return std::nullopt;
#endif
}

std::optional<QString> firstFoundPath(const QString &output)
{
    // The second trim drops the carriage return that a Windows line keeps after splitting at the
    // newline.
    const QString first = output.trimmed().split(QLatin1Char('\n')).value(0).trimmed();
    if (first.isEmpty() || !isUsableExecutable(first))
        return std::nullopt;
    return first;
}

} // namespace platform
