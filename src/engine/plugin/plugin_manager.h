#pragma once

#include "models/plugin_manifest.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>
#include <optional>

// One step of a plugin operation, for progress displays.
class CurlDownload;

struct PluginProgress
{
    QString pluginId;
    double progress = 0.0; // 0.0 … 1.0
    QString message;
};

// Owns the plugins: the plugin folder (with what an older release left elsewhere), the
// installed list mirrored in "installed.json", the available list from the catalogue or the
// built-in pair, and installing, updating and removing. Archives are downloaded with curl,
// checked against the catalogue's SHA-256 and unpacked by the safe extractor into a working
// folder, then swapped in for the plugin's own folder. Several processes may share the plugin
// folder: each change takes its lock, rereads "installed.json" and writes it whole. Nothing a
// plugin contains is ever run by this application.
class PluginManager final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PluginManager)

public:
    explicit PluginManager(QObject *parent = nullptr);
    ~PluginManager() override;

    // Settles the plugin folder, copies plugins over from the legacy folder, loads the
    // installed list and starts loading the catalogue without waiting for it. Throws
    // FileSystemException when a folder cannot be made or the copy fails. May run again; the
    // lists keep what they hold.
    QCoro::Task<> initialize();

    // Empty until initialize has run.
    const QString &pluginDirectory() const { return m_pluginDirectory; }

    QList<PluginManifest> availablePlugins() const { return m_available; }
    bool isAvailable(const QString &id) const { return m_availableIndex.contains(id); }
    // The installed records in the order they were first recorded.
    QList<InstalledPlugin> installedPlugins() const { return m_installed; }
    std::optional<InstalledPlugin> installedPlugin(const QString &id) const;
    bool isInstalled(const QString &id) const;
    // Installed, still available, and the available version is the greater one.
    bool hasUpdate(const QString &id) const;

    // Completes with the record; throws PluginException (or FileSystemException when the
    // plugin folder cannot be prepared or "installed.json" written). A failure leaves the
    // plugin folder as it was.
    QCoro::Task<InstalledPlugin> install(QString id);
    // Installs the available version in place of the installed one, which stays installed
    // and recorded until the new one is downloaded, verified and unpacked.
    QCoro::Task<InstalledPlugin> update(QString id);
    // An id that is not installed does nothing.
    QCoro::Task<> uninstall(QString id);
    // Stops the download of the plugin's install or update: the operation then fails with
    // the message "Cancelled" and leaves the plugin folder as it was. False when nothing of
    // it is being downloaded.
    bool cancel(const QString &id);
    // Stops every download in progress (an install and the dependencies it pulls in).
    void cancelAll();

    // How long a change waits for another process holding the plugin folder's lock.
    void setLockWait(std::chrono::milliseconds wait) { m_lockWait = wait; }

    // Why the last catalogue load fell back to the built-in list; none after a load that
    // succeeded (or before any load ended).
    const std::optional<QString> &catalogueError() const { return m_catalogueError; }
    // The catalogue's entries that could not be read and were left out, one line each.
    const QStringList &catalogueSkipped() const { return m_catalogueSkipped; }

    // Whether a catalogue load started by initialize is still running.
    bool isLoadingCatalogue() const { return m_catalogueLoads > 0; }
    // Completes once no catalogue load is running (at once when none is).
    QCoro::Task<> waitForCatalogue();

Q_SIGNALS:
    // Each step of an install or removal. A failed install sends no final step.
    void progressReported(const PluginProgress &progress);
    // Bytes of the plugin's archive received so far, and its whole size (-1 while unknown).
    void downloadProgressed(const QString &pluginId, qint64 received, qint64 total);
    // An operation that had reported steps for the plugin failed: nothing more will come.
    // A failed install reports this for every plugin it started, dependencies included.
    void progressAbandoned(const QString &pluginId);
    // The installed or the available list changed.
    void pluginsChanged();
    // A catalogue load ended, with the catalogue or the built-in list in place.
    void catalogueSettled();

private:
    // What a swap installed, and the folders to delete once the lock is released.
    struct Swap
    {
        InstalledPlugin record;
        QStringList discard;
    };

    // The downloads under way, by plugin, so that they can be stopped; and those asked to.
    QHash<QString, CurlDownload *> m_downloads;
    QSet<QString> m_cancelled;
    QCoro::Task<InstalledPlugin> installWithDependencies(QString id, QStringList chain, bool replace);
    QCoro::Task<InstalledPlugin> downloadAndSwapIn(PluginManifest manifest, bool replace);
    // With the lock held: moves the unpacked folder into place and records it.
    Swap swapIn(const PluginManifest &manifest, const QString &unpacked, bool replace);
    // With the lock held: drops the record and moves the folder aside; returns what to delete.
    QString removeRecord(const QString &id);
    QCoro::Task<> loadAvailablePlugins();
    void loadBuiltInPlugins();
    void putAvailable(PluginManifest manifest);
    // Puts each in order, as putAvailable would.
    void putAllAvailable(QList<PluginManifest> manifests);
    void putInstalled(const InstalledPlugin &plugin);
    void removeInstalled(const QString &id);
    void reindexInstalled();
    // The installed plugin whose folder the id would name, were it installed: the id itself,
    // or one that differs from it only in case.
    std::optional<QString> installedInFolderOf(const QString &id) const;
    bool hasLegacyFolder() const;
    void migrateLegacyFolder();
    // Adds the file's records to those held, as initialize does.
    void loadInstalledPlugins();
    // Replaces the records held by the file's, as every change does first.
    void reloadInstalledPlugins();
    void saveInstalledPlugins() const;
    bool isOwnedPluginFolder(const QString &path) const;
    void report(const QString &id, double progress, const QString &message);

    QString m_pluginDirectory;
    // The lists keep their order; the hashes find an id's place in them, so that catalogues of
    // a hundred thousand entries load and list in linear time.
    QList<PluginManifest> m_available;
    QHash<QString, qsizetype> m_availableIndex;
    QList<InstalledPlugin> m_installed;
    QHash<QString, qsizetype> m_installedIndex;
    // By pluginFolderKey: which installed record owns a folder.
    QHash<QString, qsizetype> m_installedByFolder;
    int m_catalogueLoads = 0;
    std::optional<QString> m_catalogueError;
    QStringList m_catalogueSkipped;
    std::chrono::milliseconds m_lockWait;
};

// The process-wide plugin manager and whether its initialisation has completed.
class PluginManagerSingleton final
{
public:
    PluginManagerSingleton() = delete;

    static PluginManager &instance();
    // Runs the manager's initialize once per process: after a success later calls do nothing;
    // a failure propagates and leaves the next call to try again.
    static QCoro::Task<> initialize();
    static bool isInitialized();

    // Tests only: a fresh manager and a clear flag. References to the old manager dangle.
    static void resetForTesting();
};
