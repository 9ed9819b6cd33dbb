/*
 * Keeps two lists, the plugins on offer and the plugins installed, each with an index from id to
 * position that must change together with its list. initialize() sets the plugin folder, which the
 * other steps build on, then reads installed.json and starts the catalogue load in the background.
 * Installing downloads, checks and unpacks an archive before recording it; uninstalling deletes
 * the folder and then the record. Both rewrite installed.json and signal the change. Coroutines
 * hold a QPointer to the manager and test it after waiting, since it may be destroyed meanwhile.
 */
#include "core/plugin/plugin_manager.h"

#include "core/platform/archive_extractor.h"
#include "core/platform/curl_download.h"
#include "core/platform/path_containment.h"
#include "core/platform/plugin_platform.h"
#include "core/plugin/plugin_catalogue.h"
#include "core/process/platform_paths.h"
#include "core/support/debug_log.h"
#include "core/support/fire_and_forget.h"
#include "core/support/json_read.h"

#include <QCoreApplication>
#include <QCoro/QCoroSignal>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSaveFile>
#include <QTemporaryDir>

#include <algorithm>

namespace {

void log(const QString &method, const QString &line)
{
    debugLog(QStringLiteral("[PluginManager.") + method + QStringLiteral("] ") + line);
}

QString nativeJoin(const QString &folder, const QString &name)
{
    if (folder.endsWith(QDir::separator()) || folder.endsWith(QLatin1Char('/')))
        return folder + name;
    return folder + QDir::separator() + name;
}

void makeFolder(const QString &path)
{
    // mkpath() also succeeds when the folder already exists, so callers need not check first.
    if (!QDir().mkpath(path))
        throw FileSystemException(QStringLiteral("Creation failed"), path);
}

// Deletes a folder and everything in it. A link is removed as a link: following it would
// delete whatever it points at.
void removeFolder(const QString &path)
{
    const QFileInfo info(path);
    // Stays true when nothing exists at the path, so removing a missing folder is a success. A
    // first install relies on that.
    bool removed = true;
    // The link test comes first because exists() follows links and reports a dangling one as
    // missing.
    if (info.isSymLink() || (info.exists() && !info.isDir()))
        removed = QFile::remove(path);
    else if (info.isDir())
        removed = QDir(path).removeRecursively();
    if (!removed)
        throw FileSystemException(QStringLiteral("Deletion failed"), path);
}

void copyFile(const QString &source, const QString &target)
{
    // QFile::copy() never overwrites, so a caller that wants to replace a file must remove the old
    // one first.
    if (!QFile::copy(source, target))
        throw FileSystemException(QStringLiteral("Copy failed"), target);
}

// Copies a legacy plugin folder: every file is copied again, replacing what is there; links
// and special files are left behind.
void copyTree(const QString &source, const QString &target)
{
    makeFolder(target);
    const auto entries = QDir(source).entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
    for (const QFileInfo &entry : entries) {
        const QString destination = nativeJoin(target, entry.fileName());
        // Tested before isDir(), which follows links: a link to a parent folder would otherwise
        // make the recursion go round in circles.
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

QString sha256Of(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FileSystemException(QStringLiteral("Read failed"), path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // Reads through the device in pieces, so a large archive is not loaded into memory whole. The
    // result is 64 lower-case hex digits.
    hash.addData(&file);
    return QString::fromLatin1(hash.result().toHex());
}

// Fetches and reads the catalogue; nothing when it cannot be had or read. A free function,
// so the manager may go away while curl runs.
QCoro::Task<std::optional<QList<PluginManifest>>> fetchCatalogue(QString url)
{
    // Lives in the coroutine frame, so the folder outlasts the download and the reading, and is
    // deleted on every return.
    QTemporaryDir temp;
    if (!temp.isValid()) {
        log(QStringLiteral("loadAvailablePlugins"), QStringLiteral("no temporary folder: ") + temp.errorString());
        co_return std::nullopt;
    }
    const QString file = temp.filePath(QStringLiteral("plugins.json"));
    CurlDownload curl;
    std::optional<QString> failure;
    try {
        co_await curl.run(url, file);
    } catch (const CurlDownload::Error &error) {
        failure = QString::fromUtf8(error.what());
    }
    if (failure) {
        log(QStringLiteral("loadAvailablePlugins"), QStringLiteral("catalogue unavailable: ") + *failure);
        co_return std::nullopt;
    }
    QFile document(file);
    if (!document.open(QIODevice::ReadOnly)) {
        log(QStringLiteral("loadAvailablePlugins"),
            QStringLiteral("cannot read the catalogue: ") + document.errorString());
        co_return std::nullopt;
    }
    // A rejected document is treated like a failed download: the caller gets nothing and turns to
    // the built-in list.
    try {
        co_return plugincatalogue::parseCatalogue(document.readAll());
    } catch (const std::exception &error) {
        log(QStringLiteral("loadAvailablePlugins"),
            QStringLiteral("catalogue rejected: ") + QString::fromUtf8(error.what()));
    }
    co_return std::nullopt;
}

} // namespace

PluginManager::PluginManager(QObject *parent)
    : QObject(parent)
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
    // Must run after the folder is set and before the records are loaded, so that an
    // installed.json copied from the legacy folder is read in the same start.
    migrateLegacyFolder();
    makeFolder(m_pluginDirectory);
    loadInstalledPlugins();
    // Not awaited: the catalogue may take a while, and the built-in list stands in meanwhile.
    fireAndForget(loadAvailablePlugins(), "PluginManager.initialize");
}

std::optional<InstalledPlugin> PluginManager::installedPlugin(const QString &id) const
{
    // -1 stands for an unknown id. The caller receives a copy, which stays valid when the list is
    // changed or reordered later.
    const qsizetype index = m_installedIndex.value(id, -1);
    return index < 0 ? std::nullopt : std::optional<InstalledPlugin>(m_installed.at(index));
}

// Finds an installed plugin by folder key instead of by id, to catch two different ids that map to
// the same folder.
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
    return plugincatalogue::compareVersions(m_available.at(available).version,
                                            m_installed.at(installed).manifest.version)
        == 1;
}

QCoro::Task<InstalledPlugin> PluginManager::install(QString id)
{
    return installWithDependencies(std::move(id), {});
}

// Installs missing dependencies first, depth first, then the plugin itself. The chain holds the
// ids from the original request down to this one. It is passed by value, so sibling branches do
// not see each other's ids. Dependencies that were installed stay installed if a later step
// throws.
QCoro::Task<InstalledPlugin> PluginManager::installWithDependencies(QString id, QStringList chain)
{
    const qsizetype index = m_availableIndex.value(id, -1);
    if (index < 0)
        throw PluginException(QStringLiteral("Plugin not found: ") + id);
    // A copy, not a reference: a catalogue load finishing during one of the waits below can
    // replace entries or reallocate the list.
    const PluginManifest manifest = m_available.at(index);
    if (!manifest.isCurrentPlatformSupported())
        throw PluginException(QStringLiteral("Plugin not supported on this platform"));
    // An installed plugin is returned as it is, whatever version the catalogue offers; update()
    // therefore has to uninstall first.
    if (const auto existing = installedPlugin(id))
        co_return *existing;
    // Checked before anything is touched, because the folder is emptied further down and that
    // would delete the other plugin's files.
    if (const auto sharer = installedInFolderOf(id))
        throw PluginException(
            QStringLiteral("Plugin %1 would share its folder with the installed plugin %2").arg(id, *sharer));
    if (m_pluginDirectory.isEmpty())
        throw PluginException(QStringLiteral("Plugin manager is not initialised"));

    QPointer guard(this);
    // A catalogue can name dependencies in a circle; following it would never end.
    chain << id;
    for (const QString &dependency : manifest.dependencies) {
        // Tested on each turn, since an earlier dependency may have installed this one. If A needs
        // B and C, and both need D, D is installed through B and skipped under C.
        if (isInstalled(dependency))
            continue;
        // If A needs B and B needs A, the chain at B is "A, B"; finding A in it stops with "A -> B
        // -> A".
        if (chain.contains(dependency))
            throw PluginException(QStringLiteral("Dependency cycle: ")
                                  + (chain + QStringList{dependency}).join(QStringLiteral(" -> ")));
        co_await installWithDependencies(dependency, chain);
        if (!guard)
            throw PluginException(QStringLiteral("Plugin manager was shut down"));
    }

    const QString folder = m_pluginDirectory + QLatin1Char('/') + id;
    // The archive sits inside the plugin's own folder, so removing the folder after a failure
    // takes the download with it.
    const QString archive = folder + QStringLiteral("/download.zip");
    // Without an address in the manifest one is built from the id and platform: for "whisper" it
    // is the base address followed by "/whisper/", the platform name and "/whisper.zip".
    const QString url = manifest.downloadUrl.value_or(plugincatalogue::downloadBaseUrl() + QLatin1Char('/') + id
                                                      + QLatin1Char('/') + platform::pluginPlatformName()
                                                      + QLatin1Char('/') + id + QStringLiteral(".zip"));
    log(QStringLiteral("install"), id + QStringLiteral(" from ") + url);

    // Clears what an earlier, unfinished attempt left behind, so that old files do not mix with
    // the new ones.
    removeFolder(folder);
    makeFolder(folder);

    report(id, 0.0, QStringLiteral("다운로드 중..."));
    // The message is carried out of the handler so that the guard can be tested first. Once the
    // manager is gone, the shutdown is what gets reported, and no member is used.
    std::optional<QString> downloadError;
    {
        CurlDownload curl;
        try {
            co_await curl.run(url, archive);
        } catch (const CurlDownload::Error &error) {
            downloadError = QString::fromUtf8(error.what());
        }
    }
    if (!guard)
        throw PluginException(QStringLiteral("Plugin manager was shut down"));
    if (downloadError)
        throw PluginException(QStringLiteral("Download failed: ") + *downloadError);
    report(id, 0.5, QStringLiteral("다운로드 완료"));

    // Compared before unpacking, so an archive with the wrong checksum never reaches the extractor
    // and its folder is removed.
    if (manifest.sha256) {
        const QString computed = sha256Of(archive);
        if (computed != *manifest.sha256) {
            QFile::remove(archive);
            removeFolder(folder);
            throw PluginException(QStringLiteral("Security: Checksum mismatch. Expected: ") + *manifest.sha256
                                  + QStringLiteral(", Got: ") + computed);
        }
    }

    report(id, 0.5, QStringLiteral("압축 해제 중..."));
    try {
        extractArchive(archive, folder);
    } catch (const ArchiveError &error) {
        // Whatever was written before the refused entry goes too: a half-unpacked plugin must
        // not look installed to anyone browsing the folder.
        removeFolder(folder);
        throw PluginException(QStringLiteral("Extraction failed: ") + QString::fromUtf8(error.what()));
    }
    QFile::remove(archive);

    // Recorded only after unpacking has succeeded, so a failed install never appears in
    // installed.json. The list must be updated before saving, because saveInstalledPlugins()
    // writes the list as it stands.
    InstalledPlugin record;
    record.manifest = manifest;
    record.installPath = folder;
    record.installedAt = localNow();
    record.status = PluginStatus::installed;
    putInstalled(record);
    saveInstalledPlugins();

    report(id, 1.0, QStringLiteral("설치 완료"));
    Q_EMIT pluginsChanged();
    co_return record;
}

// The order matters: install() would find the existing record and return it unchanged. The offered
// version is fetched afresh, along with any dependency not yet installed.
QCoro::Task<InstalledPlugin> PluginManager::update(QString id)
{
    QPointer guard(this);
    co_await uninstall(id);
    if (!guard)
        throw PluginException(QStringLiteral("Plugin manager was shut down"));
    co_return co_await install(id);
}

QCoro::Task<> PluginManager::uninstall(QString id)
{
    const qsizetype index = m_installedIndex.value(id, -1);
    if (index < 0)
        co_return;
    // Copied because the record it comes from is removed below. An unknown id has already returned
    // by now, without a signal or a write.
    const QString path = m_installed.at(index).installPath;

    report(id, 0.5, QStringLiteral("제거 중..."));
    if (QFileInfo(path).isDir()) {
        // The path was read from installed.json, which could name any folder, so it is deleted
        // only when it lies inside a plugin folder. The record goes either way. If the deletion
        // itself throws, the record stays and uninstalling can be tried again.
        if (isOwnedPluginFolder(path))
            removeFolder(path);
        else
            log(QStringLiteral("uninstall"),
                QStringLiteral("not deleting ") + path
                    + QStringLiteral(": it is not a folder inside the plugin folder"));
    }
    removeInstalled(id);
    saveInstalledPlugins();
    report(id, 1.0, QStringLiteral("제거 완료"));
    Q_EMIT pluginsChanged();
}

QCoro::Task<> PluginManager::waitForCatalogue()
{
    QPointer guard(this);
    // A loop, because several loads can overlap: each one signals when it ends, but only a count
    // of zero means that none is left.
    while (guard && m_catalogueLoads > 0)
        co_await qCoro(this, &PluginManager::catalogueSettled);
}

QCoro::Task<> PluginManager::loadAvailablePlugins()
{
    // Raised before the first wait, so a caller of waitForCatalogue() sees the load as pending
    // from the start.
    ++m_catalogueLoads;
    QPointer guard(this);
    auto manifests = co_await fetchCatalogue(plugincatalogue::catalogueUrl());
    if (!guard)
        co_return;
    if (manifests) {
        putAllAvailable(std::move(*manifests));
        log(QStringLiteral("loadAvailablePlugins"),
            QStringLiteral("%1 plugins in the catalogue").arg(manifests->size()));
        Q_EMIT pluginsChanged();
    } else {
        loadBuiltInPlugins();
    }
    // Lowered before the signal, because the waiting loop tests the count as soon as it is resumed
    // and would otherwise wait again.
    --m_catalogueLoads;
    Q_EMIT catalogueSettled();
}

void PluginManager::loadBuiltInPlugins()
{
    // Entries are added or replaced by id and nothing is cleared, so plugins already known from a
    // catalogue stay on offer.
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
        // Repeated ids make the index smaller than the list. For a, b, a it holds 2 ids against 3
        // entries, so the shortcut is dropped and the index cleared. putAvailable() then keeps the
        // later a in the first position, followed by b.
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
        // Replaced in place, so the positions held in the index stay right.
        m_available[*it] = std::move(manifest);
        return;
    }
    // The size before appending is the position the new entry will get. The id is also read here,
    // before the manifest is moved from.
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
    // Both indexes take the current size as the position, so they must be filled before the record
    // is appended.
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
    // Removing an entry moves all later ones down by one: with three records, removing position 0
    // turns 1 and 2 into 0 and 1. Both indexes are therefore rebuilt.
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

void PluginManager::migrateLegacyFolder()
{
    const auto legacy = platform::legacyPluginDirectory();
    // Nothing to do when the platform has no legacy folder, when it is the current folder, or when
    // it does not exist.
    if (!legacy || *legacy == m_pluginDirectory || !QFileInfo(*legacy).isDir())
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
        // Loose files are copied only where none exists, so a current installed.json is not
        // replaced by the legacy one. Folders go through copyTree(), which does replace files. The
        // legacy folder itself is left in place.
        if (entry.isDir())
            copyTree(entry.filePath(), target);
        else if (entry.isFile() && !QFileInfo::exists(target))
            copyFile(entry.filePath(), target);
    }
}

void PluginManager::loadInstalledPlugins()
{
    const QString path = m_pluginDirectory + QStringLiteral("/installed.json");
    // A missing file is the normal state before the first install, not an error.
    if (!QFileInfo::exists(path))
        return;
    try {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error(file.errorString().toStdString());
        const QByteArray bytes = file.readAll();
        const auto json = jsonread::parse(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
        if (!json.is_object())
            throw JsonTypeError("installed.json must hold an object");
        const auto *plugins = jsonread::list(json, "plugins");
        if (!plugins)
            return;
        for (const auto &entry : *plugins) {
            const auto *manifest = jsonread::object(entry, "manifest");
            if (!manifest)
                throw JsonTypeError("an installed plugin has no \"manifest\"");
            // Stored one at a time while reading, so the records ahead of a damaged one are kept
            // when the exception ends the loop.
            putInstalled(InstalledPlugin::fromJson(entry, PluginManifest::fromJson(*manifest)));
        }
    } catch (const std::exception &error) {
        // A damaged file costs the records after the damage, never the start-up.
        log(QStringLiteral("loadInstalledPlugins"),
            QStringLiteral("stopped reading ") + path + QStringLiteral(": ") + QString::fromUtf8(error.what()));
    }
}

void PluginManager::saveInstalledPlugins() const
{
    jsonread::Json list = jsonread::Json::array();
    for (const InstalledPlugin &plugin : m_installed)
        list.push_back(plugin.toJson());
    jsonread::Json json;
    json["plugins"] = std::move(list);
    const std::string text = json.dump();

    const QString path = m_pluginDirectory + QStringLiteral("/installed.json");
    // QSaveFile writes to a temporary file and puts it in place on commit(), so an interrupted or
    // failed write leaves the previous installed.json intact.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)
        || file.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size())
        || !file.commit())
        throw FileSystemException(QStringLiteral("Write failed"), path);
}

bool PluginManager::isOwnedPluginFolder(const QString &path) const
{
    if (platform::isPathInside(m_pluginDirectory, path))
        return true;
    // An installed.json copied from the legacy folder still holds the paths recorded there, so
    // plugins in that folder count as ours too.
    const auto legacy = platform::legacyPluginDirectory();
    return legacy && platform::isPathInside(*legacy, path);
}

void PluginManager::report(const QString &id, double progress, const QString &message)
{
    Q_EMIT progressReported(PluginProgress{id, progress, message});
}

namespace {
// A QPointer becomes null when the application object deletes the manager, so instance() never
// returns a dangling one and creates a new manager instead.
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
    // Set only after success: if initialisation throws, the flag stays false and the next call
    // tries again.
    g_initialized = true;
}

bool PluginManagerSingleton::isInitialized()
{
    return g_initialized;
}

void PluginManagerSingleton::resetForTesting()
{
    // Deleting null does nothing, so this also works before the first use. The flag is reset as
    // well, or the next initialize() would return without setting up the new manager.
    delete g_instance.data();
    g_instance = nullptr;
    g_initialized = false;
}
