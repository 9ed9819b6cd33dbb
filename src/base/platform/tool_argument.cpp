/*
 * Makes a relative tool path absolute, cleaned and with native separators; empty text stays empty.
 */
#include "base/platform/tool_argument.h"

#include <QDir>
#include <QFileInfo>

QString toolPathArgument(const QString &path)
{
    if (path.isEmpty() || QFileInfo(path).isAbsolute())
        return path;
    return QDir::toNativeSeparators(QDir::cleanPath(QDir::current().absoluteFilePath(path)));
}
