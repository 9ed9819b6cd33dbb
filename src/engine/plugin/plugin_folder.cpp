/*
 * Keeps the installed list and the plugin folder in step while several processes may use them. A
 * change begins with lock(), whose returned object must stay alive until the renames and
 * writeInstalled() are done. A folder that has to go passes through moveAside() first and
 * removeQuietly() later, so its slow deletion can wait until the lock is released. readInstalled()
 * returns what it could read, while writeInstalled() and moveAside() throw so that the caller can
 * undo its step. Nothing is remembered here between calls.
 */
#include "engine/plugin/plugin_folder.h"

#include "base/platform/work_folder.h"

#include "base/support/debug_log.h"
#include "base/support/json_read.h"
#include "engine/plugin/plugin_catalogue.h"

#include <QCoro/QCoroTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLockFile>
#include <QSaveFile>

namespace pluginfolder {

namespace {

constexpr std::chrono::milliseconds kLockPoll{50};

QString installedPath(const QString &pluginDirectory)
{
    return pluginDirectory + QLatin1Char('/') + QString::fromLatin1(plugincatalogue::kInstalledFileName);
}

QString lockPath(const QString &pluginDirectory)
{
    return installedPath(pluginDirectory) + QStringLiteral(".lock");
}

// Must follow a failed attempt, since the wording depends on the error that `file` still carries.
// When the holder's details cannot be read, the text falls back to the path and a general cause.
QString busyMessage(const QLockFile &file, const QString &path)
{
    if (file.error() == QLockFile::PermissionError)
        return QStringLiteral("Cannot lock the plugin folder: no permission to create ") + path;
    qint64 pid = 0;
    QString host;
    QString application;
    if (file.getLockInfo(&pid, &host, &application))
        return QStringLiteral("The plugin folder is busy: %1 (process %2 on %3) still holds %4; try again later")
            .arg(application.isEmpty() ? QStringLiteral("another program") : application)
            .arg(pid)
            .arg(host, path);
    return QStringLiteral("Cannot lock the plugin folder: ") + path
        + (file.error() == QLockFile::UnknownError ? QStringLiteral(" could not be created")
                                                   : QStringLiteral(" is held by another process"));
}

} // namespace

QCoro::Task<std::unique_ptr<QLockFile>> lock(QString pluginDirectory, std::chrono::milliseconds wait)
{
    const QString path = lockPath(pluginDirectory);
    auto file = std::make_unique<QLockFile>(path);
    file->setStaleLockTime(static_cast<int>(kStaleLock.count()));
    QElapsedTimer waited;
    waited.start();
    // tryLock with a time-out would sleep on the event loop's thread; this keeps the window
    // and the downloads of other operations going while another process finishes.
    while (!file->tryLock(0)) {
        // Only a lock held elsewhere is worth waiting for; a permission or unknown error ends the
        // loop at once. The time is checked after an attempt, so even a wait of 0 tries once.
        if (file->error() != QLockFile::LockFailedError || waited.elapsed() >= wait.count())
            throw PluginException(busyMessage(*file, path));
        co_await QCoro::sleepFor(kLockPoll);
    }
    // Destroying or resetting the returned pointer is what releases the lock.
    co_return file;
}

QList<InstalledPlugin> readInstalled(const QString &pluginDirectory)
{
    const QString path = installedPath(pluginDirectory);
    QList<InstalledPlugin> plugins;
    if (!QFileInfo::exists(path))
        return plugins;
    // Maps an id to its position in `plugins`. For the ids a, b, a the second a overwrites
    // position 0, so the result is the later a, then b.
    QHash<QString, qsizetype> places;
    try {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error(file.errorString().toStdString());
        const QByteArray bytes = file.readAll();
        const auto json = jsonread::parse(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
        if (!json.is_object())
            throw JsonTypeError("installed.json must hold an object");
        const auto *entries = jsonread::list(json, "plugins");
        if (!entries)
            return plugins;
        for (const auto &entry : *entries) {
            const auto *manifest = jsonread::object(entry, "manifest");
            if (!manifest)
                throw JsonTypeError("an installed plugin has no \"manifest\"");
            InstalledPlugin plugin = InstalledPlugin::fromJson(entry, PluginManifest::fromJson(*manifest));
            const auto place = places.constFind(plugin.manifest.id);
            if (place != places.cend()) {
                plugins[*place] = std::move(plugin);
            } else {
                places.insert(plugin.manifest.id, plugins.size());
                plugins << std::move(plugin);
            }
        }
    } catch (const std::exception &error) {
        // A damaged file costs the records after the damage, never the start-up.
        debugLog("PluginManager.loadInstalledPlugins",
                 QStringLiteral("stopped reading ") + path + QStringLiteral(": ") + QString::fromUtf8(error.what()));
    }
    return plugins;
}

void writeInstalled(const QString &pluginDirectory, const QList<InstalledPlugin> &plugins)
{
    jsonread::Json list = jsonread::Json::array();
    for (const InstalledPlugin &plugin : plugins)
        list.push_back(plugin.toJson());
    jsonread::Json json;
    json["plugins"] = std::move(list);
    const std::string text = json.dump();

    const QString path = installedPath(pluginDirectory);
    // Without a successful commit() QSaveFile drops its temporary file and the old list stays, so
    // a caller that catches the exception can still reload the previous records.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)
        || file.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size())
        || !file.commit())
        throw FileSystemException(QStringLiteral("Write failed"), path);
}

QString moveAside(const QString &pluginDirectory, const QString &path)
{
    // Another name is tried only when the random one is already taken; a failed rename leaves the
    // loop at once.
    for (int attempt = 0; attempt < 16; ++attempt) {
        const QString aside = pluginDirectory + QStringLiteral("/.remove-") + randomNameSuffix();
        if (QFileInfo::exists(aside))
            continue;
        if (QDir().rename(path, aside))
            return aside;
        break;
    }
    throw FileSystemException(QStringLiteral("Rename failed"), path);
}

void removeQuietly(const QString &path)
{
    const QFileInfo info(path);
    bool removed = true;
    // The link test comes first: a link to a folder also answers isDir(), and a recursive deletion
    // would then empty the folder it points to. A dangling link fails exists() but is still
    // removed here. A path that is not there counts as removed.
    if (info.isSymLink() || (info.exists() && !info.isDir()))
        removed = QFile::remove(path);
    else if (info.isDir())
        removed = QDir(path).removeRecursively();
    if (!removed)
        debugLog("PluginManager", QStringLiteral("could not delete ") + path);
}

void removeLeftovers(const QString &pluginDirectory)
{
    // Names starting with a dot are hidden on Unix, so without QDir::Hidden the filter would match
    // nothing there.
    const auto entries = QDir(pluginDirectory)
                             .entryInfoList({QStringLiteral(".remove-*")},
                                            QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QFileInfo &entry : entries)
        removeQuietly(entry.filePath());
    WorkFolder::sweep(pluginDirectory, QStringLiteral("install"));
}

} // namespace pluginfolder
