/*
 * Offers plugins from a catalogue, installs, updates and removes them, and keeps the installed
 * list in step with the folders on disk. initialize() has to come first: it sets the plugin folder
 * and loads the installed list, then starts the catalogue load without waiting for it. An install
 * handles dependencies, downloads and unpacks without the lock, then takes it for one short swap
 * that rereads the list, renames and saves. The lists and their id-to-position indexes can change
 * or vanish while a coroutine is suspended, so the coroutines hold a QPointer to the manager and
 * check it before using members again.
 */
#include "engine/plugin/plugin_manager.h"

#include "base/platform/archive_extractor.h"
#include "base/platform/curl_download.h"
#include "base/platform/path_containment.h"
#include "base/platform/plugin_platform.h"
#include "base/platform/work_folder.h"
#include "base/support/debug_log.h"
#include "base/support/fire_and_forget.h"
#include "base/support/in_background.h"
#include "base/support/json_read.h"
#include "base/support/sha256.h"
#include "engine/plugin/plugin_catalogue.h"
#include "engine/plugin/plugin_folder.h"
#include "engine/process/platform_paths.h"

#include <QCoreApplication>
#include <QCoro/QCoroSignal>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QPointer>
#include <QTemporaryDir>

#include <algorithm>

namespace {

// Even a large model downloads within this on a slow link; beyond it a server is failing.
constexpr std::chrono::seconds kArchiveTimeBound{2 * 60 * 60};

void log(const QString &method, const QString &line)
{
    debugLog(QStringLiteral("[PluginManager.") + method + QStringLiteral("] ") + line);
}

QString nativeJoin(const QString &folder, const QString &name)
{
    // Both separators are tested because Qt paths use "/" on Windows as well, where
    // QDir::separator() is a backslash: "C:/" and "plugins" give "C:/plugins", without a second
    // separator.
    if (folder.endsWith(QDir::separator()) || folder.endsWith(QLatin1Char('/')))
        return folder + name;
    return folder + QDir::separator() + name;
}

void makeFolder(const QString &path)
{
    if (!QDir().mkpath(path))
        throw FileSystemException(QStringLiteral("Creation failed"), path);
}

// Deletes a working folder when it goes out of scope, on success and failure alike.
void copyFile(const QString &source, const QString &target)
{
    // QFile::copy does not overwrite: an existing target makes it fail, so callers remove the
    // target or skip the file beforehand.
    if (!QFile::copy(source, target))
        throw FileSystemException(QStringLiteral("Copy failed"), target);
}

// Copies a legacy plugin folder: every file is copied again, replacing what is there; links
// and special files are left behind.
void copyTree(const QString &source, const QString &target)
{
    // The target may already hold files. Those with no counterpart in the source stay, so the
    // result is a merge, not a mirror.
    makeFolder(target);
    const auto entries = QDir(source).entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
    for (const QFileInfo &entry : entries) {
        const QString destination = nativeJoin(target, entry.fileName());
        // Has to come before isDir(), which follows links: a link to a parent folder would
        // otherwise recurse without end.
        if (entry.isSymLink())
            continue;
        if (entry.isDir()) {
            copyTree(entry.filePath(), destination);
        } else if (entry.isFile()) {
            if (QFileInfo::exists(destination) && !QFile::remove(destination))
                throw FileSystemException(QStringLiteral("Deletion failed"), destination);
            copyFile(entry.filePath(), destination);
        }
    }
}

// The catalogue's entries, or why there are none.
struct CatalogueFetch
{
    std::optional<plugincatalogue::Catalogue> catalogue;
    QString failure;
};

// Fetches and reads the catalogue. A free function, so the manager may go away while curl
// runs; the temporary folder goes with the frame on every way out.
QCoro::Task<CatalogueFetch> fetchCatalogue(QString url)
{
    QTemporaryDir temp;
    if (!temp.isValid())
        co_return CatalogueFetch{std::nullopt, QStringLiteral("no temporary folder: ") + temp.errorString()};
    const QString file = temp.filePath(QStringLiteral("plugins.json"));
    CurlDownload curl;
    DownloadLimits limits = DownloadLimits::standard();
    limits.maxBytes = plugincatalogue::kCatalogueSizeCap;
    // The list is a few kilobytes; a start-up or `plugins list` must not wait longer on it.
    limits.finishWithin = std::chrono::seconds{60};
    std::optional<QString> failure;
    try {
        co_await curl.run(url, file, limits);
    } catch (const CurlDownload::Error &error) {
        failure = QString::fromUtf8(error.what());
    }
    if (failure)
        co_return CatalogueFetch{std::nullopt,
                                 QStringLiteral("cannot download ") + url + QStringLiteral(": ") + *failure};
    QFile document(file);
    if (!document.open(QIODevice::ReadOnly))
        co_return CatalogueFetch{std::nullopt, QStringLiteral("cannot read the download: ") + document.errorString()};
    try {
        // A document of the wrong shape throws, and the handler below turns that into a failure
        // text. A list with no entries and nothing skipped passes as a valid, empty catalogue.
        plugincatalogue::Catalogue catalogue = plugincatalogue::parseCatalogue(document.readAll());
        // Entries, none of them readable: not a catalogue to offer in place of the built-in pair.
        if (catalogue.manifests.isEmpty() && !catalogue.skipped.isEmpty())
            co_return CatalogueFetch{std::nullopt,
                                     QStringLiteral("it is not a usable catalogue: ") + catalogue.skipped.first()};
        co_return CatalogueFetch{std::move(catalogue), {}};
    } catch (const std::exception &error) {
        co_return CatalogueFetch{std::nullopt,
                                 QStringLiteral("it is not a usable catalogue: ") + QString::fromUtf8(error.what())};
    }
}

} // namespace

PluginManager::PluginManager(QObject *parent)
    : QObject(parent)
    , m_lockWait(pluginfolder::kLockWait)
{
}

PluginManager::~PluginManager() = default;

QCoro::Task<> PluginManager::initialize()
{
    QPointer guard(this);
    const QString appData = co_await PlatformPaths::getAppDataDirectory();
    if (!guard)
        co_return;
    m_pluginDirectory = nativeJoin(appData, QStringLiteral("plugins"));
    makeFolder(m_pluginDirectory);
    // Downloads of processes that were killed; those of running ones hold their folders.
    WorkFolder::sweep(m_pluginDirectory, QStringLiteral("install"));
    // The lock is taken only when there is something to migrate, so an ordinary start does not
    // wait for other processes. It covers the copying and is released at the end of this block.
    if (hasLegacyFolder()) {
        // Another process may be migrating, installing or removing at the same moment.
        auto lock = co_await pluginfolder::lock(m_pluginDirectory, m_lockWait);
        if (!guard)
            co_return;
        migrateLegacyFolder();
    }
    // Comes after the migration, which may just have brought in the legacy "installed.json".
    loadInstalledPlugins();
    // Not awaited: the catalogue may take a while, and the built-in list stands in meanwhile.
    fireAndForget(loadAvailablePlugins(), "PluginManager.initialize");
}

std::optional<InstalledPlugin> PluginManager::installedPlugin(const QString &id) const
{
    const qsizetype index = m_installedIndex.value(id, -1);
    return index < 0 ? std::nullopt : std::optional<InstalledPlugin>(m_installed.at(index));
}

// Finds the installed id that occupies the folder `id` would use. With "Tool" installed, asking
// for "tool" gives "Tool"; asking for "Tool" gives the id itself, which is why callers compare the
// result with their own id.
std::optional<QString> PluginManager::installedInFolderOf(const QString &id) const
{
    const qsizetype index = m_installedByFolder.value(plugincatalogue::pluginFolderKey(id), -1);
    return index < 0 ? std::nullopt : std::optional<QString>(m_installed.at(index).manifest.id);
}

bool PluginManager::isInstalled(const QString &id) const
{
    return m_installedIndex.contains(id);
}

bool PluginManager::hasUpdate(const QString &id) const
{
    const qsizetype installed = m_installedIndex.value(id, -1);
    const qsizetype available = m_availableIndex.value(id, -1);
    if (installed < 0 || available < 0)
        return false;
    // Only a strictly newer catalogue version counts. Installed 1.9.0 against 1.10.0 is an update,
    // because the pieces compare as numbers; 1.2 against 1.2.0 is not, a missing piece being 0.
    return plugincatalogue::compareVersions(m_available.at(available).version,
                                            m_installed.at(installed).manifest.version)
        == 1;
}

QCoro::Task<InstalledPlugin> PluginManager::install(QString id)
{
    return installWithDependencies(std::move(id), {}, false);
}

// For an id that is not installed this acts as a plain install, since `replace` only lifts the
// early return for an existing copy. Dependencies already installed stay at their version.
QCoro::Task<InstalledPlugin> PluginManager::update(QString id)
{
    return installWithDependencies(std::move(id), {}, true);
}

QCoro::Task<InstalledPlugin> PluginManager::installWithDependencies(QString id, QStringList chain, bool replace)
{
    const qsizetype index = m_availableIndex.value(id, -1);
    if (index < 0)
        throw PluginException(QStringLiteral("Plugin not found: ") + id);
    // A copy, not a reference: a catalogue load can finish during an await below and replace or
    // move the entries of m_available.
    const PluginManifest manifest = m_available.at(index);
    if (!manifest.isCurrentPlatformSupported())
        throw PluginException(QStringLiteral("Plugin not supported on this platform"));
    const auto existing = installedPlugin(id);
    if (existing && !replace)
        co_return *existing;
    // Checked before any download, so that a clash costs no traffic. swapIn() repeats it under the
    // lock, when the list may have changed.
    if (const auto sharer = installedInFolderOf(id); sharer && *sharer != id)
        throw PluginException(
            QStringLiteral("Plugin %1 would share its folder with the installed plugin %2").arg(id, *sharer));
    if (m_pluginDirectory.isEmpty())
        throw PluginException(QStringLiteral("Plugin manager is not initialised"));

    QPointer guard(this);
    // A catalogue can name dependencies in a circle; following it would never end.
    chain << id;
    for (const QString &dependency : manifest.dependencies) {
        if (isInstalled(dependency))
            continue;
        // For a needing b and b needing a, the inner call has the chain a, b and meets a again:
        // "Dependency cycle: a -> b -> a". A dependency already installed was skipped above, so a
        // circle through it is not followed.
        if (chain.contains(dependency))
            throw PluginException(QStringLiteral("Dependency cycle: ")
                                  + (chain + QStringList{dependency}).join(QStringLiteral(" -> ")));
        co_await installWithDependencies(dependency, chain, false);
        if (!guard)
            throw PluginException(QStringLiteral("Plugin manager was shut down"));
    }
    co_return co_await downloadAndSwapIn(manifest, replace);
}

QCoro::Task<InstalledPlugin> PluginManager::downloadAndSwapIn(PluginManifest manifest, bool replace)
{
    const QString id = manifest.id;
    const QString url = manifest.downloadUrl.value_or(plugincatalogue::downloadBaseUrl() + QLatin1Char('/') + id
                                                      + QLatin1Char('/') + platform::pluginPlatformName()
                                                      + QLatin1Char('/') + id + QStringLiteral(".zip"));
    log(QStringLiteral("install"), id + QStringLiteral(" from ") + url);
    QPointer guard(this);
    // These copies live in the coroutine's frame, so they stay valid even if the manager goes away
    // while the coroutine is suspended.
    const QString pluginDirectory = m_pluginDirectory;
    const std::chrono::milliseconds lockWait = m_lockWait;

    // The new version is downloaded, checked and unpacked beside the plugins, in a working
    // folder of its own, and only then swapped in: until that moment an installed version
    // stays as it is, and a failure leaves nothing behind.
    const WorkFolder workFolder(pluginDirectory, QStringLiteral("install"));
    const QString work = workFolder.path();
    const QString archive = work + QStringLiteral("/download.zip");
    const QString unpacked = work + QStringLiteral("/plugin");

    report(id, 0.0, QStringLiteral("다운로드 중..."));
    try {
        std::optional<QString> downloadError;
        {
            CurlDownload curl;
            DownloadLimits limits = DownloadLimits::standard();
            limits.maxBytes = plugincatalogue::archiveSizeCap(manifest);
            limits.finishWithin = kArchiveTimeBound;
            if (manifest.downloadSize > 0)
                limits.expectedBytes = manifest.downloadSize;
            // The map holds a pointer to a local object, so the entry has to be gone before this
            // scope ends. The next line clears a cancellation left over from an earlier run of the
            // same id, which would otherwise stop this one.
            m_downloads.insert(id, &curl);
            m_cancelled.remove(id);
            connect(&curl, &CurlDownload::bytesReceived, this,
                    [this, id](qint64 received, qint64 total) { Q_EMIT downloadProgressed(id, received, total); });
            try {
                co_await curl.run(url, archive, limits);
            } catch (const CurlDownload::Error &error) {
                downloadError = QString::fromUtf8(error.what());
            }
            // A second download of the same id may have put its own pointer under this key; the
            // comparison leaves that entry alone.
            if (guard && m_downloads.value(id) == &curl)
                m_downloads.remove(id);
        }
        if (!guard)
            throw PluginException(QStringLiteral("Plugin manager was shut down"));
        // Looked at before downloadError, because a cancelled transfer may also end in a download
        // error and is to be reported as "Cancelled".
        if (m_cancelled.remove(id))
            throw PluginException(QStringLiteral("Cancelled"));
        if (downloadError)
            throw PluginException(QStringLiteral("Download failed: ") + *downloadError);
        report(id, 0.5, QStringLiteral("다운로드 완료"));

        // Comes before unpacking, so that an archive with the wrong digest is not unpacked. The
        // file is read on a background thread to keep the event loop running; a manifest without a
        // digest skips this step.
        if (manifest.sha256) {
            // Digests are hexadecimal numbers; catalogues write them in either case.
            auto hashing = inBackground([archive] { return sha256::ofFile(archive); });
            co_await hashing;
            const QString computed = hashing.result().take();
            if (!guard)
                throw PluginException(QStringLiteral("Plugin manager was shut down"));
            if (computed.compare(*manifest.sha256, Qt::CaseInsensitive) != 0)
                throw PluginException(QStringLiteral("Security: Checksum mismatch. Expected: ") + *manifest.sha256
                                      + QStringLiteral(", Got: ") + computed);
        }

        report(id, 0.5, QStringLiteral("압축 해제 중..."));
        std::optional<QString> extractError;
        auto unpacking = inBackground([archive, unpacked] { extractArchive(archive, unpacked); });
        co_await unpacking;
        try {
            unpacking.result().take();
        } catch (const ArchiveError &error) {
            extractError = QString::fromUtf8(error.what());
        }
        if (!guard)
            throw PluginException(QStringLiteral("Plugin manager was shut down"));
        if (extractError)
            throw PluginException(QStringLiteral("Extraction failed: ") + *extractError);
        QFile::remove(archive);

        // The lock is first needed here: downloading, hashing and unpacking touched only this
        // operation's own working folder, so other processes could change the plugin folder
        // meanwhile.
        auto lock = co_await pluginfolder::lock(pluginDirectory, lockWait);
        if (!guard)
            throw PluginException(QStringLiteral("Plugin manager was shut down"));
        const Swap swap = swapIn(manifest, unpacked, replace);
        // Released before the deletions, since removing a large old version can take long and
        // other processes wait for the lock only a limited time. The new record is already saved
        // by now.
        lock.reset();
        for (const QString &path : swap.discard)
            pluginfolder::removeQuietly(path);

        report(id, 1.0, QStringLiteral("설치 완료"));
        Q_EMIT pluginsChanged();
        co_return swap.record;
    } catch (...) {
        // The operation sends no final step; listeners are told to let go of its progress.
        if (guard)
            Q_EMIT progressAbandoned(id);
        throw;
    }
}

// Must be called with the plugin folder's lock held. It has no co_await, so no other coroutine on
// this thread can run between rereading the list, renaming and saving. When a later step fails, it
// tries to undo the earlier ones and then throws.
PluginManager::Swap PluginManager::swapIn(const PluginManifest &manifest, const QString &unpacked, bool replace)
{
    // Another process may have changed the folder since this one read the list.
    reloadInstalledPlugins();
    // Has to precede moveAside() below: this deletes ".remove-" folders, and the old version set
    // aside under such a name is still needed for a rollback.
    pluginfolder::removeLeftovers(m_pluginDirectory);
    const QString id = manifest.id;
    const std::optional<InstalledPlugin> previous = installedPlugin(id);
    // Installed meanwhile (by another process, or another install of this one): that copy
    // stands, and this download goes with the working folder.
    if (previous && !replace)
        return Swap{*previous, {}};
    if (const auto sharer = installedInFolderOf(id); sharer && *sharer != id)
        throw PluginException(
            QStringLiteral("Plugin %1 would share its folder with the installed plugin %2").arg(id, *sharer));

    const QString folder = m_pluginDirectory + QLatin1Char('/') + id;
    QString aside;
    // The old version, or whatever an interrupted run left under the name, makes way.
    if (const QFileInfo info(folder); info.exists() || info.isSymLink())
        aside = pluginfolder::moveAside(m_pluginDirectory, folder);
    // The working folder lies inside the plugin folder, so a rename is enough and no files are
    // copied. The name has to be free by now; if the rename fails, the old version gets it back.
    if (!QDir().rename(unpacked, folder)) {
        if (!aside.isEmpty())
            QDir().rename(aside, folder);
        throw FileSystemException(QStringLiteral("Rename failed"), folder);
    }

    InstalledPlugin record;
    record.manifest = manifest;
    record.installPath = folder;
    record.installedAt = localNow();
    record.status = PluginStatus::installed;
    // The list in memory changes first because saveInstalledPlugins() writes m_installed. The
    // handler below undoes this by reading the file again.
    putInstalled(record);
    try {
        saveInstalledPlugins();
    } catch (...) {
        // The list on disk did not change; neither does the folder.
        QDir().rename(folder, unpacked);
        if (!aside.isEmpty())
            QDir().rename(aside, folder);
        reloadInstalledPlugins();
        throw;
    }

    Swap swap{record, {}};
    if (!aside.isEmpty())
        swap.discard << aside;
    // A plugin copied over from the legacy folder is recorded there; left, its old version
    // would be copied back at the next start.
    const auto legacy = platform::legacyPluginDirectory();
    if (previous && legacy && platform::isPathInside(*legacy, previous->installPath)
        && QFileInfo(previous->installPath).isDir())
        swap.discard << previous->installPath;
    return swap;
}

QCoro::Task<> PluginManager::uninstall(QString id)
{
    // An id that is not installed ends quietly, with no progress, signal or exception.
    if (!isInstalled(id))
        co_return;
    QPointer guard(this);
    report(id, 0.5, QStringLiteral("제거 중..."));
    try {
        auto lock = co_await pluginfolder::lock(m_pluginDirectory, m_lockWait);
        if (!guard)
            throw PluginException(QStringLiteral("Plugin manager was shut down"));
        const QString discard = removeRecord(id);
        lock.reset();
        if (!discard.isEmpty())
            pluginfolder::removeQuietly(discard);
    } catch (...) {
        if (guard)
            Q_EMIT progressAbandoned(id);
        throw;
    }
    report(id, 1.0, QStringLiteral("제거 완료"));
    Q_EMIT pluginsChanged();
}

// Must be called with the lock held. Returns the folder for the caller to delete once the lock is
// released, or an empty string when there is nothing to delete.
QString PluginManager::removeRecord(const QString &id)
{
    reloadInstalledPlugins();
    const auto record = installedPlugin(id);
    if (!record)
        return {}; // removed meanwhile by another process
    const QString path = record->installPath;
    QString discard;
    // When the path is missing or is a link, nothing on disk is touched and only the record is
    // dropped.
    if (QFileInfo(path).isDir() && !QFileInfo(path).isSymLink()) {
        if (platform::isPathInside(m_pluginDirectory, path))
            discard = pluginfolder::moveAside(m_pluginDirectory, path);
        else if (isOwnedPluginFolder(path))
            discard = path; // in the legacy folder, which may be on another disk: deleted in place
        else
            log(QStringLiteral("uninstall"),
                QStringLiteral("not deleting ") + path
                    + QStringLiteral(": it is not a folder inside the plugin folder"));
    }
    removeInstalled(id);
    try {
        saveInstalledPlugins();
    } catch (...) {
        // Only a folder that was moved aside has to go back. A legacy folder was merely noted for
        // deletion and stays, because the exception keeps its path from being returned.
        if (discard.startsWith(m_pluginDirectory + QStringLiteral("/.remove-")))
            QDir().rename(discard, path);
        reloadInstalledPlugins();
        throw;
    }
    return discard;
}

QCoro::Task<> PluginManager::waitForCatalogue()
{
    QPointer guard(this);
    // Loads can overlap and each signals when it settles, so the count is tested again after a
    // signal. With no load running this returns at once.
    while (guard && m_catalogueLoads > 0)
        co_await qCoro(this, &PluginManager::catalogueSettled);
}

QCoro::Task<> PluginManager::loadAvailablePlugins()
{
    ++m_catalogueLoads;
    QPointer guard(this);
    CatalogueFetch fetched = co_await fetchCatalogue(plugincatalogue::catalogueUrl());
    if (!guard)
        co_return;
    if (fetched.catalogue) {
        const qsizetype count = fetched.catalogue->manifests.size();
        m_catalogueError.reset();
        m_catalogueSkipped = fetched.catalogue->skipped;
        putAllAvailable(std::move(fetched.catalogue->manifests));
        log(QStringLiteral("loadAvailablePlugins"), QStringLiteral("%1 plugins in the catalogue").arg(count));
        for (const QString &skipped : std::as_const(m_catalogueSkipped))
            log(QStringLiteral("loadAvailablePlugins"), QStringLiteral("left out: ") + skipped);
        Q_EMIT pluginsChanged();
    } else {
        // The built-in pair still offers something, but the reason is kept for whoever shows
        // the list: a silent fallback looks like a catalogue of two.
        log(QStringLiteral("loadAvailablePlugins"), QStringLiteral("catalogue unavailable: ") + fetched.failure);
        m_catalogueError = fetched.failure;
        m_catalogueSkipped.clear();
        loadBuiltInPlugins();
    }
    // Lowered before the signal: a waiter resumed by it would otherwise still read a count above 0
    // and wait again, for a signal that may not come.
    --m_catalogueLoads;
    Q_EMIT catalogueSettled();
}

void PluginManager::loadBuiltInPlugins()
{
    for (const PluginManifest &manifest : plugincatalogue::builtInManifests())
        putAvailable(manifest);
    Q_EMIT pluginsChanged();
}

void PluginManager::putAllAvailable(QList<PluginManifest> manifests)
{
    // The first load of a catalogue without repeated ids takes the list as it is.
    if (m_available.isEmpty()) {
        m_availableIndex.reserve(manifests.size());
        for (qsizetype i = 0; i < manifests.size(); ++i)
            m_availableIndex.insert(manifests.at(i).id, i);
        // Fewer keys than manifests means a repeated id. For a, b, a the index has 2 keys for 3
        // entries, so it is cleared and putAvailable() adds them one by one, the last a taking
        // position 0.
        if (m_availableIndex.size() == manifests.size()) {
            m_available = std::move(manifests);
            return;
        }
        m_availableIndex.clear();
    }
    m_available.reserve(m_available.size() + manifests.size());
    for (PluginManifest &manifest : manifests)
        putAvailable(std::move(manifest));
}

void PluginManager::putAvailable(PluginManifest manifest)
{
    const auto it = m_availableIndex.constFind(manifest.id);
    if (it != m_availableIndex.cend()) {
        m_available[*it] = std::move(manifest);
        return;
    }
    m_availableIndex.insert(manifest.id, m_available.size());
    m_available << std::move(manifest);
}

void PluginManager::putInstalled(const InstalledPlugin &plugin)
{
    const auto it = m_installedIndex.constFind(plugin.manifest.id);
    if (it != m_installedIndex.cend()) {
        m_installed[*it] = plugin;
        return;
    }
    m_installedIndex.insert(plugin.manifest.id, m_installed.size());
    m_installedByFolder.insert(plugincatalogue::pluginFolderKey(plugin.manifest.id), m_installed.size());
    m_installed << plugin;
}

void PluginManager::removeInstalled(const QString &id)
{
    const qsizetype index = m_installedIndex.value(id, -1);
    if (index < 0)
        return;
    m_installed.removeAt(index);
    // Positions after the removed record move down by one: taking out 1 from 0, 1, 2 puts the
    // third record at 1, so both indexes are rebuilt.
    reindexInstalled();
}

void PluginManager::reindexInstalled()
{
    m_installedIndex.clear();
    m_installedByFolder.clear();
    for (qsizetype i = 0; i < m_installed.size(); ++i) {
        m_installedIndex.insert(m_installed.at(i).manifest.id, i);
        // The first record of a folder keeps it, as it did when it was installed.
        const QString key = plugincatalogue::pluginFolderKey(m_installed.at(i).manifest.id);
        if (!m_installedByFolder.contains(key))
            m_installedByFolder.insert(key, i);
    }
}

// A legacy path equal to the plugin folder has to be ruled out: copyTree() removes an existing
// target before copying, so copying the folder onto itself would delete the files it is about to
// read.
bool PluginManager::hasLegacyFolder() const
{
    const auto legacy = platform::legacyPluginDirectory();
    return legacy && *legacy != m_pluginDirectory && QFileInfo(*legacy).isDir();
}

void PluginManager::migrateLegacyFolder()
{
    const auto legacy = platform::legacyPluginDirectory();
    // Asked again because the folder may have gone while the lock was awaited. It also ensures
    // that `legacy` holds a value where it is dereferenced below.
    if (!hasLegacyFolder())
        return;
    makeFolder(m_pluginDirectory);
    log(QStringLiteral("migrateLegacyFolder"),
        QStringLiteral("copying ") + *legacy + QStringLiteral(" to ") + m_pluginDirectory);
    const auto entries = QDir(*legacy).entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
    for (const QFileInfo &entry : entries) {
        const QString target = nativeJoin(m_pluginDirectory, entry.fileName());
        if (entry.isSymLink())
            continue;
        // Plugin folders are merged file by file, but a loose file is copied only when its name is
        // free, so an "installed.json" already in the plugin folder is not replaced by the legacy
        // one.
        if (entry.isDir())
            copyTree(entry.filePath(), target);
        else if (entry.isFile() && !QFileInfo::exists(target))
            copyFile(entry.filePath(), target);
    }
}

void PluginManager::loadInstalledPlugins()
{
    for (const InstalledPlugin &plugin : pluginfolder::readInstalled(m_pluginDirectory))
        putInstalled(plugin);
}

// Drops changes in memory that were not saved, which makes it the undo step after a failed save as
// well as the way to see other processes' changes.
void PluginManager::reloadInstalledPlugins()
{
    m_installed = pluginfolder::readInstalled(m_pluginDirectory);
    reindexInstalled();
}

void PluginManager::saveInstalledPlugins() const
{
    pluginfolder::writeInstalled(m_pluginDirectory, m_installed);
}

// The legacy folder counts too, since a migrated record can still give an install path there.
bool PluginManager::isOwnedPluginFolder(const QString &path) const
{
    if (platform::isPathInside(m_pluginDirectory, path))
        return true;
    const auto legacy = platform::legacyPluginDirectory();
    return legacy && platform::isPathInside(*legacy, path);
}

// Works only during the download. Once that is over m_downloads has no entry for it, so hashing,
// unpacking and the swap run on and this returns false.
bool PluginManager::cancel(const QString &id)
{
    CurlDownload *download = m_downloads.value(id);
    if (!download)
        return false;
    log(QStringLiteral("cancel"), id);
    // Set before the transfer is told to stop, so the mark is in place however soon the transfer
    // ends.
    m_cancelled.insert(id);
    download->cancel();
    return true;
}

void PluginManager::cancelAll()
{
    // keys() returns a separate list, so the loop does not depend on the map, from which a
    // download removes its entry when it ends.
    for (const QString &id : m_downloads.keys())
        cancel(id);
}

void PluginManager::report(const QString &id, double progress, const QString &message)
{
    Q_EMIT progressReported(PluginProgress{id, progress, message});
}

namespace {
// Becomes null by itself when the application object deletes the manager, so no dangling pointer
// is left.
QPointer<PluginManager> g_instance;
bool g_initialized = false;
} // namespace

PluginManager &PluginManagerSingleton::instance()
{
    // Owned by the application object when there is one, so it goes before Qt shuts down.
    if (!g_instance)
        g_instance = new PluginManager(QCoreApplication::instance());
    return *g_instance;
}

QCoro::Task<> PluginManagerSingleton::initialize()
{
    if (g_initialized)
        co_return;
    co_await instance().initialize();
    // Set only after success: when initialize() throws, the flag stays false and a later call
    // tries again. The catalogue may still be loading at this point.
    g_initialized = true;
}

bool PluginManagerSingleton::isInitialized()
{
    return g_initialized;
}

void PluginManagerSingleton::resetForTesting()
{
    delete g_instance.data();
    g_instance = nullptr;
    g_initialized = false;
}
