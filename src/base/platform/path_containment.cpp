/*
 * Compares the two paths as text once both are absolute and clean, so neither has to exist and
 * links are not resolved.
 */
#include "base/platform/path_containment.h"

#include <QDir>
#include <QFileInfo>

namespace platform {

namespace {
QString cleanAbsolute(const QString &path)
{
    return QDir::cleanPath(QFileInfo(QDir::fromNativeSeparators(path)).absoluteFilePath());
}
} // namespace

bool isPathInside(const QString &root, const QString &path)
{
    if (root.isEmpty() || path.isEmpty())
        return false;
    // The closing slash makes the match end at a component: "/a/tools/" does not begin
    // "/a/tools-evil". A root of "/" already has one.
    QString base = cleanAbsolute(root);
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    const QString candidate = cleanAbsolute(path);
#ifdef Q_OS_WIN
    constexpr Qt::CaseSensitivity kCase = Qt::CaseInsensitive;
#else
    constexpr Qt::CaseSensitivity kCase = Qt::CaseSensitive;
#endif
    return candidate.size() > base.size() && candidate.startsWith(base, kCase);
}

} // namespace platform
