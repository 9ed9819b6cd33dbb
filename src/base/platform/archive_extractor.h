#pragma once

#include <QString>

#include <stdexcept>

// Unpacks zip and tar archives (any compression libarchive reads) into a folder, refusing
// anything that could write outside it or exhaust the disk: only regular files and folders
// (no links of either kind, no devices), no absolute names, no "..", no "\", ":" or control
// characters in names, and caps on the number of entries and the bytes written.
struct ExtractLimits
{
    qint64 maxEntries = 20'000;
    qint64 maxTotalBytes = 2LL * 1024 * 1024 * 1024;
};

class ArchiveError final : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Throws ArchiveError with a readable reason: a refused entry, a write the disk refused (a
// full disk), or an archive without a single file or folder (a download of zeros reads as an
// empty tar archive). On failure every file and folder this call wrote is removed again; the
// destination folder itself stays. Files are unpacked as 0644, or 0755 when the archive marks
// them executable, folders as 0755, all narrowed by the umask: nothing unpacked is writable
// by other users, whatever the archive says.
void extractArchive(const QString &archivePath, const QString &destination, const ExtractLimits &limits = {});

// Whether a relative entry name stays inside its folder, compared by whole path components.
bool isSafeEntryName(const QString &name);
