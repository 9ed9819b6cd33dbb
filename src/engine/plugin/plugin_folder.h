#pragma once

#include "models/plugin_manifest.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <chrono>
#include <memory>

class QLockFile;

// The plugin folder's own bookkeeping, shared by every Quorvel process of the user (the
// window and any number of `quorvel plugins` runs): the installed list "installed.json", the
// lock that lets one process at a time change the folder, and the hidden working folders in
// which a download is unpacked before it is swapped in and into which a replaced or removed
// plugin is moved before it is deleted. Their names are those plugincatalogue refuses as ids.
namespace pluginfolder {

// How long a process waits for another to finish its change. Changes hold the lock only for
// renames and one small write, so anything longer means a process that hangs.
inline constexpr std::chrono::milliseconds kLockWait{30'000};
// A lock this old whose process is alive (or on another host) is taken over. A lock of a
// process that has ended is taken over at once.
inline constexpr std::chrono::milliseconds kStaleLock{120'000};

// Waits, polling so that the event loop keeps running, until this process holds the lock
// file "installed.json.lock" in the folder. Throws PluginException naming the lock file and
// its holder when that takes longer than `wait`, or the file cannot be made.
QCoro::Task<std::unique_ptr<QLockFile>> lock(QString pluginDirectory, std::chrono::milliseconds wait = kLockWait);

// The records of "installed.json", in the file's order; a repeated id replaces the earlier
// record in its place. A missing file holds none; reading stops at the first damaged entry,
// keeping those before it, and says why in the debug log.
QList<InstalledPlugin> readInstalled(const QString &pluginDirectory);
// Replaces "installed.json" as a whole (written beside it, then renamed over it), so that a
// reader never sees half a list. Throws FileSystemException.
void writeInstalled(const QString &pluginDirectory, const QList<InstalledPlugin> &plugins);

// Renames an entry of the plugin folder to a new ".remove-XXXXXXXX", to be deleted once the
// lock is released. Throws FileSystemException when it cannot be renamed.
QString moveAside(const QString &pluginDirectory, const QString &path);
// Deletes a folder (a link as a link) with what it holds; a failure is only logged, since it
// comes after the change that matters has been made.
void removeQuietly(const QString &path);
// Deletes what processes that ended early left behind: ".remove-" folders, and ".install-"
// working folders (see WorkFolder) whose process has ended. Call with the lock held.
void removeLeftovers(const QString &pluginDirectory);

} // namespace pluginfolder
