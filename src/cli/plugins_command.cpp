#include "cli/plugins_command.h"

#include "core/plugin/plugin_manager.h"
#include "core/support/quorvel_exception.h"
#include "core/support/wait_for_task.h"
#include "models/enum_attributes.h"

#include <QStringList>
#include <QTextStream>

#include <algorithm>

const char *const kPluginsUsage = R"(Usage: quorvel plugins list
       quorvel plugins install ID
       quorvel plugins update ID
       quorvel plugins remove ID

Lists the available plugins (from the catalogue, or the built-in list when it cannot be
fetched) and installs, updates or removes one. Plugins are only downloaded and unpacked,
never run. QUORVEL_PLUGIN_CATALOGUE_URL and QUORVEL_PLUGIN_DOWNLOAD_BASE_URL pick other
addresses.
)";

namespace {

QString statusText(const PluginManager &manager, const QString &id)
{
    if (manager.hasUpdate(id))
        return QStringLiteral("update available");
    return manager.isInstalled(id) ? QStringLiteral("installed") : QStringLiteral("not installed");
}

int listPlugins(const PluginManager &manager, QTextStream &out)
{
    QList<QStringList> rows;
    QStringList listed;
    for (const PluginManifest &manifest : manager.availablePlugins()) {
        rows << QStringList{manifest.id, manifest.version, label(manifest.category), statusText(manager, manifest.id)};
        listed << manifest.id;
    }
    // Installed plugins that the catalogue no longer offers are still on disk; show them too.
    for (const InstalledPlugin &plugin : manager.installedPlugins()) {
        const PluginManifest &manifest = plugin.manifest;
        if (!listed.contains(manifest.id))
            rows << QStringList{manifest.id, manifest.version, label(manifest.category), QStringLiteral("installed")};
    }
    QList<qsizetype> widths(3, 0);
    for (const QStringList &row : rows) {
        for (int column = 0; column < 3; ++column)
            widths[column] = std::max(widths[column], row.at(column).size());
    }
    for (const QStringList &row : rows) {
        for (int column = 0; column < 3; ++column)
            out << row.at(column).leftJustified(widths[column]) << "  ";
        out << row.at(3) << '\n';
    }
    return 0;
}

int runOperation(PluginManager &manager, const QString &operation, const QString &id, QTextStream &out,
                 QTextStream &err)
{
    if (operation == QLatin1String("remove") && !manager.isInstalled(id)) {
        err << "quorvel plugins: '" << id << "' is not installed\n";
        return 1;
    }
    const auto connection = QObject::connect(
        &manager, &PluginManager::progressReported, &manager, [&out](const PluginProgress &progress) {
            out << '[' << progress.pluginId << "] " << qRound(progress.progress * 100.0) << "% " << progress.message
                << '\n';
            out.flush();
        });
    int code = 0;
    try {
        if (operation == QLatin1String("install") || operation == QLatin1String("update")) {
            const InstalledPlugin plugin
                = waitForTask(operation == QLatin1String("install") ? manager.install(id) : manager.update(id));
            out << plugin.manifest.id << ' ' << plugin.manifest.version << ": " << plugin.installPath << '\n';
        } else {
            waitForTask(manager.uninstall(id));
        }
    } catch (const std::exception &failure) {
        out.flush();
        err << exceptionText(failure) << '\n';
        code = 1;
    }
    QObject::disconnect(connection);
    return code;
}

} // namespace

int runPluginsCommand(const QStringList &args, QTextStream &out, QTextStream &err)
{
    const QString operation = args.value(0);
    if (operation == QLatin1String("--help") || operation == QLatin1String("-h")) {
        out << kPluginsUsage;
        return 0;
    }
    const bool list = operation == QLatin1String("list") && args.size() == 1;
    const bool withId = (operation == QLatin1String("install") || operation == QLatin1String("update")
                         || operation == QLatin1String("remove"))
        && args.size() == 2 && !args.at(1).isEmpty();
    if (!list && !withId) {
        err << kPluginsUsage;
        return 2;
    }

    try {
        waitForTask(PluginManagerSingleton::initialize());
    } catch (const std::exception &failure) {
        err << exceptionText(failure) << '\n';
        return 1;
    }
    PluginManager &manager = PluginManagerSingleton::instance();
    // The list is only complete once the catalogue, or the built-in pair in its place, is in.
    waitForTask(manager.waitForCatalogue());

    if (list)
        return listPlugins(manager, out);
    return runOperation(manager, operation, args.at(1), out, err);
}
