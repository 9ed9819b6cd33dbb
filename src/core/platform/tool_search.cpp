/*
 * Answers where the program, its data and its tools live, hiding the differences between Windows
 * and other systems. Tool lookup runs `where` on Windows and Qt's own search elsewhere, and both
 * pass their hit through isUsableExecutable() before returning it.
 */
#include "core/platform/tool_search.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStandardPaths>

#ifdef Q_OS_WIN
#include "core/process/process_manager.h"
#endif

namespace platform {

namespace {
QString &programDirectoryOverride()
{
    // A function-local static is built on first use, so it does not depend on the initialisation
    // order of other files.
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
    // An empty override counts as none, so setting an empty text restores the real folder.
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

bool isUsableExecutable(const QString &path)
{
    if (path.isEmpty())
        return false;
    // Checks only that something other than a folder exists; permission bits are not examined.
    const QFileInfo info(path);
    return info.exists() && !info.isDir();
}

QCoro::Task<std::optional<QString>> searchSystemPath(QString tool)
{
#ifdef Q_OS_WIN
    // `where` is a program of its own; started directly, the tool name is never read by a shell.
    ProcessManager runner;
    const ProcessResult result = co_await runner.run(QStringLiteral("where"), QStringList{tool},
                                                     std::chrono::seconds{10});
    if (result.exitCode != 0)
        co_return std::nullopt;
    // `where` prints one match per line in search order, so the first line wins. The second trim
    // removes the carriage return left by splitting on the newline alone.
    const QString first = result.stdoutText.trimmed().split(QLatin1Char('\n')).value(0).trimmed();
    if (first.isEmpty() || !isUsableExecutable(first))
        co_return std::nullopt;
    co_return first;
#else
    const QString found = QStandardPaths::findExecutable(tool);
    if (found.isEmpty() || !isUsableExecutable(found))
        co_return std::nullopt;
    co_return found;
#endif
}

} // namespace platform
