/*
 * Lists, installs, updates and removes plugins from the command line. Each command first gets the
 * manager through readyManager, which waits for the catalogue, and only then reads the lists or
 * starts an operation. Results go to standard output; progress, warnings and failures go to
 * standard error, so a script can read the output as it is. Install, update and remove share one
 * path and are told apart by the word in the command's name.
 */
#include "cli/plugins_command.h"
#include "cli/failure_line.h"
#include "cli/progress_line.h"

#include "base/platform/interrupt_watcher.h"
#include "base/support/quorvel_exception.h"
#include "base/support/wait_for_task.h"
#include "cli/cli_output.h"
#include "cli/command_table.h"
#include "engine/plugin/plugin_manager.h"
#include "models/enum_attributes.h"

#include <QStringList>
#include <QTextStream>

#include <algorithm>

#include <nlohmann/json.hpp>

namespace {

// The update test comes first: a plugin with an update waiting would otherwise be shown as plain
// `installed`.
QString statusText(const PluginManager &manager, const QString &id)
{
    if (manager.hasUpdate(id))
        return QStringLiteral("update available");
    return manager.isInstalled(id) ? QStringLiteral("installed") : QStringLiteral("not installed");
}

// One line per plugin, columns padded to their widest cell. Installed plugins that the
// catalogue no longer offers are still on disk, so they are listed too. Two passes over the
// lists, the first for the widths, rather than a table of a hundred thousand rows.
// The same list as JSON Lines, one object a plugin, for scripts.
int listPluginsJson(const PluginManager &manager, QTextStream &out)
{
    // ordered_json keeps the keys in the order they are set here, where the plain json type would
    // sort them. dump() without an indent stays on one line, as JSON Lines needs.
    const auto print = [&out](const PluginManifest &manifest, const char *status) {
        nlohmann::ordered_json json;
        json["id"] = manifest.id.toStdString();
        json["name"] = manifest.name.toStdString();
        json["version"] = manifest.version.toStdString();
        json["category"] = enumName(manifest.category).toStdString();
        json["status"] = status;
        out << QString::fromStdString(json.dump()) << '\n';
    };
    for (const PluginManifest &manifest : manager.availablePlugins()) {
        // The same order of tests as statusText, but with underscores in the words. These are
        // values for scripts, so changing one changes the output format.
        print(manifest,
              manager.hasUpdate(manifest.id)         ? "update_available"
                  : manager.isInstalled(manifest.id) ? "installed"
                                                     : "not_installed");
    }
    for (const InstalledPlugin &plugin : manager.installedPlugins()) {
        if (!manager.isAvailable(plugin.manifest.id))
            print(plugin.manifest, "installed");
    }
    return 0;
}

// Prints the catalogue's plugins first, then the installed ones it does not offer.
int listPlugins(const PluginManager &manager, QTextStream &out)
{
    const QList<PluginManifest> available = manager.availablePlugins();
    // Collected up front because these rows count towards the column widths as well, which must be
    // known before the first row is printed.
    QList<PluginManifest> unlisted;
    for (const InstalledPlugin &plugin : manager.installedPlugins()) {
        if (!manager.isAvailable(plugin.manifest.id))
            unlisted << plugin.manifest;
    }
    qsizetype widths[3] = {0, 0, 0};
    // Measures the same text that is printed later, after visibleText, or the columns would drift.
    // With IDs of 4 and 9 characters the first column is 9 wide, so the shorter ID gets 5 spaces
    // and then the 2 between columns.
    const auto measure = [&](const QList<PluginManifest> &manifests) {
        for (const PluginManifest &manifest : manifests) {
            widths[0] = std::max(widths[0], visibleText(manifest.id).size());
            widths[1] = std::max(widths[1], visibleText(manifest.version).size());
            widths[2] = std::max(widths[2], label(manifest.category).size());
        }
    };
    measure(available);
    measure(unlisted);
    const auto print = [&](const PluginManifest &manifest, const QString &status) {
        out << visibleText(manifest.id).leftJustified(widths[0]) << "  "
            << visibleText(manifest.version).leftJustified(widths[1]) << "  "
            << label(manifest.category).leftJustified(widths[2]) << "  " << status << '\n';
    };
    for (const PluginManifest &manifest : available)
        print(manifest, statusText(manager, manifest.id));
    for (const PluginManifest &manifest : std::as_const(unlisted))
        print(manifest, QStringLiteral("installed"));
    return 0;
}

int runOperation(PluginManager &manager, const QString &operation, const QString &id, QTextStream &out,
                 QTextStream &err)
{
    // Answered before the progress line and the interrupt watcher are set up, since there is no
    // work to wait for.
    if (operation == QLatin1String("remove") && !manager.isInstalled(id)) {
        err << "quorvel plugins: '" << id << "' is not installed\n";
        return 1;
    }
    // Progress is a report on the way, not a result: it goes to standard error, redrawn in
    // place on a terminal and a line per step elsewhere, so standard output carries only the
    // outcome.
    ProgressLine live(err);
    // The connection is kept so that it can be cut at the end: the manager lives on after this
    // function, while the lambda refers to `live` and `err`, which is why the try block has no
    // early return.
    const auto connection = QObject::connect(
        &manager, &PluginManager::progressReported, &manager, [&live, &err](const PluginProgress &progress) {
            // A share of 0.5 for plugin `abc` reads `[abc] 50% ` and then the message.
            const QString line = QLatin1Char('[') + visibleText(progress.pluginId) + QStringLiteral("] ")
                + QString::number(qRound(progress.progress * 100.0)) + QStringLiteral("% ")
                + visibleText(progress.message);
            if (live.isLive()) {
                live.show(line);
            } else if (!ProgressLine::isQuiet()) {
                err << line << '\n';
                err.flush();
            }
        });
    int code = 0;
    // Ctrl-C, a terminate request or a hang-up stop the download; the working folder goes with it.
    InterruptWatcher interrupts;
    // No disconnect is needed for this one: the sender is the local watcher, and Qt drops its
    // connections when it is destroyed. The lambda refers only to the manager.
    QObject::connect(&interrupts, &InterruptWatcher::interrupted, &manager, [&manager] { manager.cancelAll(); });
    try {
        if (operation == QLatin1String("install") || operation == QLatin1String("update")) {
            // Both operations end in an InstalledPlugin, so they share the report of ID, version
            // and folder.
            const InstalledPlugin plugin = waitForTask(operation == QLatin1String("install") ? manager.install(id)
                                                                                             : manager.update(id));
            live.finish();
            out << visibleText(plugin.manifest.id) << ' ' << visibleText(plugin.manifest.version) << ": "
                << visibleText(plugin.installPath) << '\n';
        } else {
            waitForTask(manager.uninstall(id));
        }
    } catch (const std::exception &failure) {
        live.finish();
        // Output written so far leaves the buffer before the error does, which keeps the two in
        // order when both streams go to one place.
        out.flush();
        err << failureline::of(QStringLiteral("plugins"), id, failure) << '\n';
        // After an interrupt the exception is taken as its result, so the exit code comes from the
        // watcher; otherwise a failure is 1.
        code = interrupts.count() > 0 ? interrupts.exitStatus() : 1;
    }
    QObject::disconnect(connection);
    return code;
}

// The manager is only complete once the catalogue, or the built-in pair in its place, is in.
PluginManager *readyManager(QTextStream &err)
{
    // Initialising has to succeed before instance() is used. A failure is reported here and the
    // caller gets null, which both callers turn into exit code 1.
    try {
        waitForTask(PluginManagerSingleton::initialize());
    } catch (const std::exception &failure) {
        err << failureline::of(QStringLiteral("plugins"), QString(), failure) << '\n';
        return nullptr;
    }
    PluginManager &manager = PluginManagerSingleton::instance();
    // A catalogue that could not be loaded does not make this return null: the manager keeps the
    // error, and runList reads it from there.
    waitForTask(manager.waitForCatalogue());
    return &manager;
}

// Warnings about the catalogue are written before the list and to standard error, so with --json
// each line of standard output is still an object.
int runList(CommandInvocation &invocation)
{
    PluginManager *manager = readyManager(invocation.err);
    if (!manager)
        return 1;
    // The built-in pair is still worth listing; the exit code stays 0.
    if (const auto &error = manager->catalogueError())
        invocation.err << "quorvel plugins: the plugin catalogue could not be loaded (" << visibleText(*error)
                       << "); listing the built-in plugins\n";
    for (const QString &skipped : manager->catalogueSkipped())
        invocation.err << "quorvel plugins: left out of the catalogue: " << visibleText(skipped) << '\n';
    if (invocation.isSet(QStringLiteral("json")))
        return listPluginsJson(*manager, invocation.out);
    return listPlugins(*manager, invocation.out);
}

int runWithId(CommandInvocation &invocation, const QString &operation)
{
    const QString id = invocation.positionals.first();
    // An empty word still counts as an argument, so `plugins install ""` gets past a check of the
    // count and is stopped here, before any catalogue is fetched.
    if (id.isEmpty())
        return invocation.usageError(QStringLiteral("an empty ID"));
    PluginManager *manager = readyManager(invocation.err);
    return manager ? runOperation(*manager, operation, id, invocation.out, invocation.err) : 1;
}

// `name` serves twice: it ends the command's name and it is the word runOperation compares. A new
// word needs a branch there, because whatever is not install or update goes to uninstall.
CliCommand withId(const char *name, const char *summary)
{
    CliCommand command;
    command.name = QStringLiteral("plugins ") + QLatin1String(name);
    command.synopsis = QStringLiteral("ID");
    command.summary = QString::fromUtf8(summary);
    command.minPositionals = 1;
    command.maxPositionals = 1;
    command.missingArguments = QStringLiteral("a plugin ID is missing");
    const QString operation = QString::fromLatin1(name);
    // The word is captured as a QString of its own, since the command is run after this function
    // has returned.
    command.run = [operation](CommandInvocation &invocation) { return runWithId(invocation, operation); };
    return command;
}

} // namespace

QList<CliCommand> pluginsCommands()
{
    CliCommand list;
    list.name = QStringLiteral("plugins list");
    list.summary = QStringLiteral("List the plugins and which are installed.");
    list.details = QStringLiteral(
        "The list comes from the catalogue, or the built-in list when it cannot be fetched\n"
        "(a line on standard error then says why).\n"
        "Plugins are only downloaded and unpacked, never run. QUORVEL_PLUGIN_CATALOGUE_URL and\n"
        "QUORVEL_PLUGIN_DOWNLOAD_BASE_URL pick other addresses.\n");
    list.synopsis = QStringLiteral("[--json]");
    list.options = {QCommandLineOption(QStringLiteral("json"), QStringLiteral("one JSON object per plugin"))};
    // `plugins list` takes no ID, so a stray word is too many arguments.
    list.maxPositionals = 0;
    list.run = runList;
    return {list, withId("install", "Download, verify and install a plugin."),
            withId("update", "Install the catalogue's newer version of a plugin."),
            withId("remove", "Remove an installed plugin.")};
}
