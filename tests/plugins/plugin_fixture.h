#pragma once

// A world of its own for plugin tests: APPDATA, LOCALAPPDATA and the settings folder inside
// a temporary folder, the two web addresses pointed at a loopback server, and a fresh
// process-wide plugin manager. Archives are written with libarchive so that tests can put
// names in them that zip tools refuse to store ("../x").

#include "debug_log_capture.h"
#include "engine/plugin/plugin_manager.h"
#include "loopback_http_server.h"

#include <nlohmann/json.hpp>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <archive.h>
#include <archive_entry.h>

#include <memory>
#include <vector>

namespace pluginfixture {

struct ArchiveEntry
{
    QByteArray name;
    QByteArray data;
    bool folder = false;
};

// A zip archive holding the entries in order.
inline QByteArray zip(const QList<ArchiveEntry> &entries)
{
    QTemporaryDir temp;
    const QString path = temp.filePath(QStringLiteral("archive.zip"));
    std::unique_ptr<archive, decltype(&archive_write_free)> a(archive_write_new(), &archive_write_free);
    archive_write_set_format_zip(a.get());
    if (archive_write_open_filename(a.get(), QFile::encodeName(path).constData()) != ARCHIVE_OK)
        qFatal("cannot write a test archive: %s", archive_error_string(a.get()));
    for (const ArchiveEntry &e : entries) {
        std::unique_ptr<archive_entry, decltype(&archive_entry_free)> entry(archive_entry_new(), &archive_entry_free);
        archive_entry_set_pathname(entry.get(), e.name.constData());
        archive_entry_set_filetype(entry.get(), e.folder ? AE_IFDIR : AE_IFREG);
        archive_entry_set_perm(entry.get(), e.folder ? 0755 : 0644);
        archive_entry_set_size(entry.get(), e.folder ? 0 : e.data.size());
        if (archive_write_header(a.get(), entry.get()) < ARCHIVE_WARN)
            qFatal("cannot write a test archive entry: %s", archive_error_string(a.get()));
        if (!e.folder && !e.data.isEmpty())
            archive_write_data(a.get(), e.data.constData(), size_t(e.data.size()));
    }
    archive_write_close(a.get());
    a.reset();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read the test archive back");
    return file.readAll();
}

inline QString sha256(const QByteArray &data)
{
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex());
}

// A catalogue entry that runs here, with the keys a test adds or overrides.
inline nlohmann::ordered_json entry(const QString &id, nlohmann::ordered_json extra = nlohmann::ordered_json::object())
{
    nlohmann::ordered_json json{{"id", id.toStdString()},
                                {"name", id.toStdString()},
                                {"version", "1.0.0"},
                                {"supported_platforms", {"windows", "linux", "macos"}}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        json[it.key()] = it.value();
    return json;
}

inline QByteArray catalogue(const QList<nlohmann::ordered_json> &entries)
{
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const auto &e : entries)
        list.push_back(e);
    return QByteArray::fromStdString(nlohmann::ordered_json{{"plugins", list}}.dump());
}

class World
{
public:
    World()
    {
        for (const char *name : kVariables)
            m_saved.push_back({name, qgetenv(name), qEnvironmentVariableIsSet(name)});
        qputenv("APPDATA", QFile::encodeName(path(QStringLiteral("appdata"))));
        qputenv("XDG_DATA_HOME", QFile::encodeName(path(QStringLiteral("data"))));
        // Qt settles the settings folder at the first QSettings of a process; setPath moves it.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(path(QStringLiteral("config"))));
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, path(QStringLiteral("config")));
        qunsetenv("LOCALAPPDATA");
        qputenv("QUORVEL_PLUGIN_CATALOGUE_URL", server.url(QStringLiteral("/plugins.json")).toEncoded());
        qputenv("QUORVEL_PLUGIN_DOWNLOAD_BASE_URL", server.url(QStringLiteral("/dl")).toEncoded());
        PluginManagerSingleton::resetForTesting();
    }

    ~World()
    {
        PluginManagerSingleton::resetForTesting();
        for (const auto &saved : m_saved) {
            if (saved.set)
                qputenv(saved.name, saved.value);
            else
                qunsetenv(saved.name);
        }
    }

    World(const World &) = delete;
    World &operator=(const World &) = delete;

    // A folder (made if missing) or file path inside the world.
    QString path(const QString &relative) const { return m_root.filePath(relative); }
    QString folder(const QString &relative) const
    {
        QDir().mkpath(path(relative));
        return path(relative);
    }

    // Where the manager keeps its plugins once initialised.
    QString pluginDirectory() const { return path(QStringLiteral("appdata/QuorvelPro/plugins")); }
    QString installedFile() const { return pluginDirectory() + QStringLiteral("/installed.json"); }

    void serveCatalogue(const QList<nlohmann::ordered_json> &entries)
    {
        server.serve(QStringLiteral("/plugins.json"), catalogue(entries));
    }

    // Serves an archive at /archives/ID.zip and returns its address for "download_url".
    std::string serveArchive(const QString &id, const QByteArray &archive)
    {
        const QString route = QStringLiteral("/archives/") + id + QStringLiteral(".zip");
        server.serve(route, archive);
        return server.url(route).toString().toStdString();
    }

    LoopbackHttpServer server;
    // Keeps the runs' debug lines out of the test report.
    DebugLogCapture log;

private:
    static constexpr const char *kVariables[] = {"APPDATA",
                                                 "XDG_DATA_HOME",
                                                 "XDG_CONFIG_HOME",
                                                 "LOCALAPPDATA",
                                                 "QUORVEL_PLUGIN_CATALOGUE_URL",
                                                 "QUORVEL_PLUGIN_DOWNLOAD_BASE_URL"};
    struct Saved
    {
        const char *name;
        QByteArray value;
        bool set;
    };
    QTemporaryDir m_root;
    std::vector<Saved> m_saved;
};

inline QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline void writeFile(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size())
        qFatal("cannot write %s", qPrintable(path));
}

} // namespace pluginfixture
