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
bool isSafePluginId(const QString &id);

// Reads a catalogue document: an object whose "plugins" member lists manifests. Entries
// whose id fails isSafePluginId are left out. Throws JsonTypeError for invalid JSON or a
// wrong type anywhere, so a damaged catalogue is rejected as a whole.
QList<PluginManifest> parseCatalogue(const QByteArray &document);

// 1, 0 or -1 comparing the first three dotted numbers; a missing or non-numeric piece is 0.
int compareVersions(const QString &a, const QString &b);

// QUORVEL_PLUGIN_CATALOGUE_URL when set, else the "pluginCatalogueUrl" preference, else the
// published catalogue.
QString catalogueUrl();
// QUORVEL_PLUGIN_DOWNLOAD_BASE_URL when set, else the "pluginDownloadBaseUrl" preference, else
// the published archive folder. Never ends with "/".
QString downloadBaseUrl();

} // namespace plugincatalogue
