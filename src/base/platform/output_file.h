#pragma once

#include <QSet>
#include <QString>

// The file name `baseName` + `ending`, with `baseName` shortened (never inside a character)
// so the whole name fits the 255-byte limit of common file systems.
QString fitFileName(const QString &baseName, const QString &ending);

// Claims an output name: creates `wanted` as a new, empty file, or when that name is taken
// the first free "name_2.ext", "name_3.ext"… beside it. Two runs can never be handed the same
// name, and a file the program did not create is never handed out to be overwritten. Returns
// the path created; throws FileSystemException when no name can be created (a missing or
// read-only folder).
QString reserveOutputPath(const QString &wanted);

// The name reserveOutputPath would claim for `wanted` if the names in `claimed` (absolute,
// clean) were taken as well, without creating anything: for outputs that are only named now
// and written later. Two names handed out against the same set are never equal.
QString unclaimedOutputPath(const QString &wanted, const QSet<QString> &claimed);

// Removes a reserved output that was never written (still empty); a file with content is
// left alone. For runs that end before FFmpeg starts.
void releaseOutputPath(const QString &path);
