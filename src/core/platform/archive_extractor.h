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

// Throws ArchiveError with a readable reason; what was written before a refused entry stays
// inside the destination.
void extractArchive(const QString &archivePath, const QString &destination, const ExtractLimits &limits = {});

// Whether a relative entry name stays inside its folder, compared by whole path components.
bool isSafeEntryName(const QString &name);
