/*
 * Returns what follows the last separator; a path ending in one gives an empty name.
 */
#include "base/platform/file_name.h"

namespace platform {

QString fileNameOf(const QString &path)
{
    qsizetype cut = path.lastIndexOf(QLatin1Char('/'));
#ifdef Q_OS_WIN
    cut = std::max(cut, path.lastIndexOf(QLatin1Char('\\')));
#endif
    // Without a separator cut is -1, and the whole path is returned.
    return path.sliced(cut + 1);
}

} // namespace platform
