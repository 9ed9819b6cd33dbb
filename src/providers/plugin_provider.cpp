/*
 * Turns the plugin manager's operations and signals into state a page can read. Install, uninstall
 * and update share one path: begin clears the old failure, the manager's coroutine is awaited, and
 * settle records the outcome and returns it as a boolean. While an operation runs, the manager's
 * signals fill the progress entries and the set of active downloads, both keyed by plugin id. A
 * cancellation only leaves a mark, which settle reads when the operation ends. Listeners get the
 * single changed signal and read the state again.
 */
#include "providers/plugin_provider.h"

#include "base/support/byte_size.h"
#include "base/support/debug_log.h"
#include "base/support/quorvel_exception.h"
#include "services/failure_text.h"

#include <QPointer>

#include <algorithm>

namespace {

void logFailure(const QString &method, const QString &id, const std::exception &error)
{
    debugLog(QStringLiteral("[PluginProvider.") + method + QStringLiteral("] ") + id + QStringLiteral(": ")
             + exceptionText(error));
}

// The user's words for a failure: the cause first, the program's own words under it.
QString reasonOf(const std::exception &error)
{
    return failureText(error);
}

} // namespace

PluginProvider::PluginProvider(PluginManager &manager, QObject *parent)
    : QObject(parent)
    , m_manager(manager)
{
    connect(&m_manager, &PluginManager::progressReported, this, &PluginProvider::onProgress);
    connect(&m_manager, &PluginManager::progressAbandoned, this, &PluginProvider::onProgressAbandoned);
    connect(&m_manager, &PluginManager::pluginsChanged, this, &PluginProvider::changed);
    connect(&m_manager, &PluginManager::downloadProgressed, this, &PluginProvider::onDownloadBytes);
}

void PluginProvider::onDownloadBytes(const QString &id, qint64 received, qint64 total)
{
    // The download is the first half of an install's progress; the manager reports its steps,
    // this fills in the bytes between them.
    const auto it = m_progress.find(id);
    // Bytes only refine an entry that onProgress has already created, and only in its first half;
    // late byte counts must not pull a later step back.
    if (it == m_progress.end() || it->progress >= 0.5)
        return;
    m_downloads.insert(id);
    if (total > 0) {
        // With 30 of 40 bytes received the fraction is 0.75 and the progress 0.375. The clamp
        // holds it at 0.5 at most, even if more arrives than was announced.
        const double fraction = std::clamp(static_cast<double>(received) / static_cast<double>(total), 0.0, 1.0);
        it->progress = 0.5 * fraction;
        it->message = QStringLiteral("다운로드 중... %1 / %2").arg(byteSizeText(received), byteSizeText(total));
    } else {
        // Without a known total no fraction can be worked out, so the progress stays where it is
        // and only the message moves.
        it->message = QStringLiteral("다운로드 중... %1").arg(byteSizeText(received));
    }
    Q_EMIT changed();
}

void PluginProvider::cancelOperation(const QString &id)
{
    // The mark is set only if the manager accepted the request; otherwise a later, genuine failure
    // would be taken for a cancellation.
    if (m_manager.cancel(id))
        m_cancelling.insert(id);
}

void PluginProvider::cancelAllOperations()
{
    // Loops over a copy, so entries may leave m_downloads while the cancellations are under way.
    for (const QString &id : QStringList(m_downloads.cbegin(), m_downloads.cend()))
        cancelOperation(id);
}

std::optional<QString> PluginProvider::installedVersion(const QString &id) const
{
    const auto record = m_manager.installedPlugin(id);
    return record ? std::optional(record->manifest.version) : std::nullopt;
}

std::optional<QString> PluginProvider::offeredVersion(const QString &id) const
{
    for (const PluginManifest &manifest : m_manager.availablePlugins()) {
        if (manifest.id == id)
            return manifest.version;
    }
    return std::nullopt;
}

QList<PluginManifest> PluginProvider::availablePlugins() const
{
    // Unfiltered, the manager's list is shared rather than copied entry by entry.
    QList<PluginManifest> all = m_manager.availablePlugins();
    // Appending detaches this copy from the manager's list, which therefore stays as it is.
    for (const InstalledPlugin &installed : m_manager.installedPlugins()) {
        if (!m_manager.isAvailable(installed.manifest.id))
            all << installed.manifest;
    }
    if (!m_selectedCategory && m_searchQuery.isEmpty())
        return all;
    const QString query = m_searchQuery.toLower();
    QList<PluginManifest> plugins;
    for (const PluginManifest &manifest : all) {
        if (m_selectedCategory && manifest.category != *m_selectedCategory)
            continue;
        // A plugin is dropped only when neither its name nor its description contains the text;
        // the category test above must have passed as well.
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
    QList<PluginManifest> all = m_manager.availablePlugins();
    for (const InstalledPlugin &installed : m_manager.installedPlugins()) {
        // The same union as in availablePlugins, so an installed plugin that is no longer offered
        // is counted too, and one that is both offered and installed is counted once.
        if (!m_manager.isAvailable(installed.manifest.id))
            all << installed.manifest;
    }
    for (const PluginManifest &manifest : all)
        ++counts[manifest.category];
    return counts;
}

QCoro::Task<> PluginProvider::initialize()
{
    if (m_initialized)
        co_return;
    // A counter rather than a flag: a second call can arrive before the first has finished, and
    // isLoading must hold until both are done.
    ++m_loading;
    Q_EMIT changed();
    QPointer guard(this);
    bool succeeded = true;
    try {
        co_await m_manager.initialize();
    } catch (const std::exception &error) {
        logFailure(QStringLiteral("initialize"), QString(), error);
        succeeded = false;
    }
    // The wait may outlive the provider, so no member is touched until the guard has been checked.
    if (!guard)
        co_return;
    m_initialized = succeeded;
    --m_loading;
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
    // If the provider is gone, its state cannot be settled, but the awaiting caller still gets the
    // outcome from the local failure.
    co_return guard ? settle(id, failure) : !failure;
}

QCoro::Task<bool> PluginProvider::uninstallPlugin(QString id)
{
    // Clears the reason left by any earlier operation on this plugin, whichever kind it was.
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
    // Cuts every connection from the manager at once. Operations already running still end in
    // settle, which their coroutines call directly and not through a signal.
    disconnect(&m_manager, nullptr, this, nullptr);
}

void PluginProvider::onProgress(const PluginProgress &progress)
{
    // A finished step clears the entry; a failed operation never sends one, which settle
    // makes up for.
    if (progress.progress >= 0.5)
        m_downloads.remove(progress.pluginId);
    // A step at 0.5 ends the download but keeps the entry; one at 1.0 removes both. Anything lower
    // replaces the whole entry, including the byte message written by onDownloadBytes.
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
    m_downloads.remove(id);
    // Emits only if an entry was really removed, so an unknown id causes no needless redraw.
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
    // Without this, the page would go on showing the old reason while the new attempt runs.
    if (m_failures.remove(id))
        Q_EMIT changed();
}

bool PluginProvider::settle(const QString &id, const std::optional<QString> &failure)
{
    // The mark is removed before failure is looked at, so it goes even when the operation
    // succeeded despite the request. Left behind, it would hide the next real failure of this
    // plugin.
    m_downloads.remove(id);
    // Stopped on request: nothing failed, nothing to explain.
    if (m_cancelling.remove(id) && failure) {
        m_progress.remove(id);
        Q_EMIT changed();
        // A cancelled operation returns false like a failed one, but failure() stays empty, which
        // is how a caller can tell them apart.
        return false;
    }
    if (failure) {
        // Needed only on failure: on success the manager's final step has already cleared the
        // entry in onProgress.
        m_progress.remove(id);
        m_failures.insert(id, *failure);
    }
    Q_EMIT changed();
    return !failure;
}
