/*
 * Picks the platform name at compile time, and builds the old plugin folder from the environment
 * without checking that it exists.
 */
#include "base/platform/plugin_platform.h"

#include <QDir>

namespace platform {

QString pluginPlatformName()
{
#if defined(Q_OS_WIN)
    return QStringLiteral("windows");
#elif defined(Q_OS_MACOS)
    return QStringLiteral("macos");
#else
    // Any system other than Windows and macOS ends up here.
    return QStringLiteral("linux");
#endif
}

std::optional<QString> legacyPluginDirectory()
{
    const QString base = qEnvironmentVariable("LOCALAPPDATA");
    if (base.isEmpty())
        return std::nullopt;
    const QChar separator = QDir::separator();
    QString path = base;
    // Either kind of slash counts, so the separator is not doubled.
    if (!path.endsWith(separator) && !path.endsWith(QLatin1Char('/')))
        path += separator;
    return path + QStringLiteral("Quorvel") + separator + QStringLiteral("plugins");
}

} // namespace platform
