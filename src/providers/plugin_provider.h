#pragma once

#include "engine/plugin/plugin_manager.h"
#include "models/enums.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>

#include <optional>

// The state behind the plugin page: the search text and category filter, the filtered list
// of available plugins, the latest progress of each running operation, and the page's
// buttons as manager calls that report success as a boolean.
class PluginProvider final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PluginProvider)

public:
    // Listens to the manager for its whole life; the manager is not owned.
    explicit PluginProvider(PluginManager &manager = PluginManagerSingleton::instance(), QObject *parent = nullptr);

    bool isInitialized() const { return m_initialized; }
    // Only while the catalogue and the installed plugins are being read: before that there is
    // nothing to wait for, and a failed read has ended.
    bool isLoading() const { return m_loading > 0; }
    const std::optional<PluginCategory> &selectedCategory() const { return m_selectedCategory; }
    const QString &searchQuery() const { return m_searchQuery; }

    // The manager's list in its order, then the installed plugins the catalogue no longer
    // offers (so they can still be seen and removed), narrowed by the category and then by the
    // search text (name or description, ignoring case).
    QList<PluginManifest> availablePlugins() const;
    // The version on disk, and the version the catalogue offers; absent when not installed,
    // or not offered.
    std::optional<QString> installedVersion(const QString &id) const;
    std::optional<QString> offeredVersion(const QString &id) const;
    // All available plugins by category, unfiltered; a category without plugins is missing.
    QMap<PluginCategory, int> pluginCountByCategory() const;

    // Runs the manager's initialisation until it has once succeeded; a failure is kept quiet
    // and the next call tries again.
    QCoro::Task<> initialize();

    void setSearchQuery(const QString &text);
    void setSelectedCategory(std::optional<PluginCategory> category);

    std::optional<PluginProgress> getProgress(const QString &id) const;
    bool isInstalled(const QString &id) const { return m_manager.isInstalled(id); }
    // Why the catalogue could not be loaded (the built-in list stands in), for the page to
    // show; none while it loads and once it has loaded.
    std::optional<QString> catalogueError() const { return m_manager.catalogueError(); }
    bool hasUpdate(const QString &id) const { return m_manager.hasUpdate(id); }
    // Whether the plugin's archive is being downloaded now, which cancelOperation can stop.
    bool isDownloading(const QString &id) const { return m_downloads.contains(id); }
    // Stops the download of an install or update; the operation ends without a failure to
    // report and the plugin stays as it was.
    void cancelOperation(const QString &id);
    // How many plugin archives are coming in now.
    int downloadCount() const { return static_cast<int>(m_downloads.size()); }
    void cancelAllOperations();

    // Why the last install, update or removal of the plugin failed, in words for the user;
    // none once another operation on it starts or when the last one succeeded.
    std::optional<QString> failure(const QString &id) const;

    // True on success. A failure removes the plugin's progress entry and keeps its reason
    // for failure().
    QCoro::Task<bool> installPlugin(QString id);
    QCoro::Task<bool> uninstallPlugin(QString id);
    QCoro::Task<bool> updatePlugin(QString id);

    void dispose();

Q_SIGNALS:
    void changed();

private:
    void onProgress(const PluginProgress &progress);
    void onProgressAbandoned(const QString &id);
    void onDownloadBytes(const QString &id, qint64 received, qint64 total);
    void begin(const QString &id);
    bool settle(const QString &id, const std::optional<QString> &failure);

    PluginManager &m_manager;
    bool m_initialized = false;
    int m_loading = 0; // readings under way
    QHash<QString, PluginProgress> m_progress;
    QHash<QString, QString> m_failures;
    QSet<QString> m_downloads; // plugins whose archive is coming in
    QSet<QString> m_cancelling;
    std::optional<PluginCategory> m_selectedCategory;
    QString m_searchQuery;
};
