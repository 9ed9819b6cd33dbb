#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// A download source's checksums published beside an archive: a list for the whole release
// ("checksums.sha256", as FFmpeg build pages publish) or one file per archive
// ("NAME.sha256"). An archive that fails its published checksum is never unpacked.
namespace publishedchecksum {

// Where to look, in order.
QStringList listUrls(const QString &archiveUrl);

// The archive's SHA-256 when the listing names the archive with that hash. Throws
// InstallerException when the listing does not name it or gives another hash.
QString verify(const QByteArray &listing, const QString &listUrl, const QString &archiveName,
               const QString &archivePath);

} // namespace publishedchecksum
