/*
 * Lets QFileInfo decide whether a path is readable input, and asks stat only to name what stands
 * there instead.
 */
#include "base/platform/input_file.h"

#include <QFile>
#include <QFileInfo>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

namespace {

QString kindOf(const QString &path)
{
#ifndef Q_OS_WIN
    struct stat status
    {
    };
    // stat follows links, so a link to a pipe is described as a pipe.
    if (::stat(QFile::encodeName(path).constData(), &status) == 0) {
        if (S_ISFIFO(status.st_mode))
            return QStringLiteral("a named pipe");
        if (S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode))
            return QStringLiteral("a device");
        if (S_ISSOCK(status.st_mode))
            return QStringLiteral("a socket");
    }
#endif
    if (QFileInfo(path).isDir())
        return QStringLiteral("a folder");
    return QStringLiteral("not a file");
}

} // namespace

std::optional<QString> inputFileProblem(const QString &path)
{
    const QFileInfo info(path);
    if (info.isFile())
        return std::nullopt;
    // exists() follows links too: a link whose target is gone counts as not found.
    if (!info.exists())
        return QStringLiteral("Input file not found: ") + path;
    return QStringLiteral("Input is not a regular file (%1): %2").arg(kindOf(path), path);
}
