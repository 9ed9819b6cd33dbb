#include "providers/plugin_provider.h"

#include "core/support/debug_log.h"
#include "core/support/quorvel_exception.h"

#include <QPointer>

namespace {

void logFailure(const QString &method, const QString &id, const std::exception &error)
{
    debugLog(QStringLiteral("[PluginProvider.") + method + QStringLiteral("] ") + id + QStringLiteral(": ")
             + exceptionText(error));
}

// The user's words for a failure: our own exceptions carry a message meant for people.
QString reasonOf(const std::exception &error)
{
    if (const auto *ours = dynamic_cast<const QuorvelException *>(&error))
        return ours->message();
    return QString::fromUtf8(error.what());
}

} // namespace

PluginProvider::PluginProvider(PluginManager &manager, QObject *parent)
    : QObject(parent)
    , m_manager(manager)
{
    connect(&m_manager, &PluginManager::progressReported, this, &PluginProvider::onProgress);
    connect(&m_manager, &PluginManager::progressAbandoned, this, &PluginProvider::onProgressAbandoned);
    connect(&m_manager, &PluginManager::pluginsChanged, this, &PluginProvider::changed);
}

QList<PluginManifest> PluginProvider::availablePlugins() const
{
    // Unfiltered, the manager's list is shared rather than copied entry by entry.
    const QList<PluginManifest> all = m_manager.availablePlugins();
    if (!m_selectedCategory && m_searchQuery.isEmpty())
        return all;
    const QString query = m_searchQuery.toLower();
    QList<PluginManifest> plugins;
    for (const PluginManifest &manifest : all) {
        if (m_selectedCategory && manifest.category != *m_selectedCategory)
            continue;
        if (!query.isEmpty() && !manifest.name.toLower().contains(query)
            && !manifest.description.toLower().contains(query))
            continue;
        plugins << manifest;
    }
    return plugins;
}

QMap<PluginCategory, int> PluginProvider::pluginCountByCategory() const
{
    QMap<PluginCategory, int> counts;
    const QList<PluginManifest> all = m_manager.availablePlugins();
    for (const PluginManifest &manifest : all)
        ++counts[manifest.category];
    return counts;
}

QCoro::Task<> PluginProvider::initialize()
{
    if (m_initialized)
        co_return;
    Q_EMIT changed();
    QPointer guard(this);
    bool succeeded = true;
    try {
        co_await m_manager.initialize();
    } catch (const std::exception &error) {
        logFailure(QStringLiteral("initialize"), QString(), error);
        succeeded = false;
    }
    if (!guard)
        co_return;
    m_initialized = succeeded;
    Q_EMIT changed();
}

void PluginProvider::setSearchQuery(const QString &text)
{
    m_searchQuery = text;
    Q_EMIT changed();
}

void PluginProvider::setSelectedCategory(std::optional<PluginCategory> category)
{
    m_selectedCategory = category;
    Q_EMIT changed();
}

std::optional<PluginProgress> PluginProvider::getProgress(const QString &id) const
{
    const auto it = m_progress.constFind(id);
    return it == m_progress.cend() ? std::nullopt : std::optional<PluginProgress>(*it);
}

QCoro::Task<bool> PluginProvider::installPlugin(QString id)
{
    begin(id);
    QPointer guard(this);
    std::optional<QString> failure;
    try {
        co_await m_manager.install(id);
    } catch (const std::exception &error) {
        logFailure(QStringLiteral("installPlugin"), id, error);
        failure = reasonOf(error);
    }
    co_return guard ? settle(id, failure) : !failure;
}

QCoro::Task<bool> PluginProvider::uninstallPlugin(QString id)
{
    begin(id);
    QPointer guard(this);
    std::optional<QString> failure;
    try {
        co_await m_manager.uninstall(id);
    } catch (const std::exception &error) {
        logFailure(QStringLiteral("uninstallPlugin"), id, error);
        failure = reasonOf(error);
    }
    co_return guard ? settle(id, failure) : !failure;
}

QCoro::Task<bool> PluginProvider::updatePlugin(QString id)
{
    begin(id);
    QPointer guard(this);
    std::optional<QString> failure;
    try {
        co_await m_manager.update(id);
    } catch (const std::exception &error) {
        logFailure(QStringLiteral("updatePlugin"), id, error);
        failure = reasonOf(error);
    }
    co_return guard ? settle(id, failure) : !failure;
}

void PluginProvider::dispose()
{
    disconnect(&m_manager, nullptr, this, nullptr);
}

void PluginProvider::onProgress(const PluginProgress &progress)
{
    // A finished step clears the entry; a failed operation never sends one, which settle
    // makes up for.
    if (progress.progress >= 1.0)
        m_progress.remove(progress.pluginId);
    else
        m_progress.insert(progress.pluginId, progress);
    Q_EMIT changed();
}

void PluginProvider::onProgressAbandoned(const QString &id)
{
    // A failed install sends this for each plugin it had started, the dependencies too: the
    // provider's own settle only knows the plugin it was asked for.
    if (m_progress.remove(id))
        Q_EMIT changed();
}

std::optional<QString> PluginProvider::failure(const QString &id) const
{
    const auto it = m_failures.constFind(id);
    return it == m_failures.cend() ? std::nullopt : std::optional<QString>(*it);
}

void PluginProvider::begin(const QString &id)
{
    if (m_failures.remove(id))
        Q_EMIT changed();
}

bool PluginProvider::settle(const QString &id, const std::optional<QString> &failure)
{
    if (failure) {
        m_progress.remove(id);
        m_failures.insert(id, *failure);
    }
    Q_EMIT changed();
    return !failure;
}
