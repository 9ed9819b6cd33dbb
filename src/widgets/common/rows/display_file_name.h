#pragma once

#include <QString>

// The name shown for a path in lists and cards: the text after the last "/" and then after the
// last "\", so a Windows path someone typed reads the same as a native one.
inline QString displayFileName(const QString &path)
{
    const QString afterSlash = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    return afterSlash.mid(afterSlash.lastIndexOf(QLatin1Char('\\')) + 1);
}
