/*
 * Derives checksum addresses from an archive's URL, and compares a file's computed SHA-256 with
 * the one a listing gives for its name.
 */
#include "services/published_checksum.h"

#include "base/support/sha256.h"
#include "services/installer_exception.h"

#include <QUrl>

namespace publishedchecksum {

QStringList listUrls(const QString &archiveUrl)
{
    const QUrl archive(archiveUrl);
    QUrl own = archive;
    // Added to the path, not to the whole URL, so a query cannot come before the suffix:
    // "x.zip?a=1" gives "x.zip.sha256".
    own.setPath(archive.path() + QStringLiteral(".sha256"));
    own.setQuery(QString());
    // Resolving replaces the last path segment: "rel/x.zip" gives "rel/checksums.sha256".
    return {archive.resolved(QUrl(QStringLiteral("checksums.sha256"))).toString(), own.toString()};
}

QString verify(const QByteArray &listing, const QString &listUrl, const QString &archiveName,
               const QString &archivePath)
{
    // The lookup comes first, so an unlisted archive is refused without being hashed.
    const auto expected = sha256::listedFor(listing, archiveName);
    if (!expected)
        throw InstallerException(
            QStringLiteral(
                "받은 파일을 확인할 수 없어 설치하지 않았습니다: 게시된 체크섬 목록(%1)에 %2 항목이 없습니다.")
                .arg(listUrl, archiveName));
    const QString actual = sha256::ofFile(archivePath);
    if (actual != *expected)
        throw InstallerException(QStringLiteral("받은 %1 파일이 게시된 체크섬과 다릅니다(손상되었거나 바뀐 파일). "
                                                "설치하지 않았습니다.\n게시된 SHA-256: %2\n받은 파일의 SHA-256: %3")
                                     .arg(archiveName, *expected, actual));
    return actual;
}

} // namespace publishedchecksum
