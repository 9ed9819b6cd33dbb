#pragma once

#include "models/plugin_manifest.h"

#include <QByteArray>
#include <QList>
#include <QString>

// The pure parts of plugin management: the built-in list, the catalogue document, the
// folder-name rule for ids, version comparison and the two web addresses.
namespace plugincatalogue {

// "whisper" and "demucs", offered when no catalogue can be had.
QList<PluginManifest> builtInManifests();

// Whether an id can serve as one plain folder name on every system we run on: not empty,
// not "." or "..", no separators, drive colons, control characters or characters Windows
// forbids, no trailing dot or space, and none of the device names Windows reserves (CON,
// NUL, COM1 …) with or without an extension. An id is joined to the plugin folder and that
// folder is later deleted recursively, so anything else could reach outside it.
// Nor may it name one of the plugin folder's own entries (isReservedPluginFolderName), start
// with "-" (it would read as an option to any tool given the path), or hold a character that
// reorders the text around it (U+061C, U+200E, U+200F, U+202A–U+202E, U+2066–U+2069): such an
// id shows as a different name than the folder it makes.
bool isSafePluginId(const QString &id);

// Whether a name inside the plugin folder belongs to the manager rather than to a plugin:
// "installed.json" and everything beginning with "installed.json." (its lock and the
// temporary files of its atomic writes), and hidden names (beginning with "."), which the
// manager uses for downloads being unpacked and versions being replaced. Compared without
// case, as Windows compares file names.
bool isReservedPluginFolderName(const QString &name);

// The key under which an id's folder is known: ids that differ only in case name the same
// folder on Windows and macOS, so they are one plugin folder everywhere.
QString pluginFolderKey(const QString &id);

// The plugin folder's own entries.
inline constexpr char kInstalledFileName[] = "installed.json";

// A catalogue as read: its usable manifests, and a line for each entry left out because it
// could not be read ("entry 3 (\"tool\"): …"), so that one bad entry costs only itself.
struct Catalogue
{
    QList<PluginManifest> manifests;
    QStringList skipped;
};

// Reads a catalogue document: an object whose "plugins" member lists manifests. Entries
// whose id fails isSafePluginId are left out quietly; entries with a field of the wrong type
// or missing are left out and named in `skipped`. Throws JsonTypeError for invalid JSON or a
// document that is not such an object.
Catalogue parseCatalogue(const QByteArray &document);

// The most bytes a plugin's archive may have: the declared download size and a tenth more
// and 1 MiB (mirrors recompress, catalogues round), or 4 GiB when no size is declared. A
// server that sends without end must not fill the disk.
qint64 archiveSizeCap(const PluginManifest &manifest);
// The most bytes the catalogue document may have. A real catalogue of 100,000 plugins is
// about 30 MB.
inline constexpr qint64 kCatalogueSizeCap = 50LL * 1024 * 1024;

// 1, 0 or -1 comparing the first three dotted numbers; a missing or non-numeric piece is 0.
int compareVersions(const QString &a, const QString &b);

// QUORVEL_PLUGIN_CATALOGUE_URL when set, else the "pluginCatalogueUrl" preference, else the
// published catalogue.
QString catalogueUrl();
// QUORVEL_PLUGIN_DOWNLOAD_BASE_URL when set, else the "pluginDownloadBaseUrl" preference, else
// the published archive folder. Never ends with "/".
QString downloadBaseUrl();

} // namespace plugincatalogue
