/*
 * Computes a file's SHA-256 as lowercase hex and finds the expected one in a checksum listing.
 * Both results are lowercase, so they can be compared directly.
 */
#include "base/support/sha256.h"

#include "base/support/quorvel_exception.h"

#include <QCryptographicHash>
#include <QFile>
#include <QRegularExpression>

namespace sha256 {

QString ofFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FileSystemException(QStringLiteral("Read failed"), path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return QString::fromLatin1(hash.result().toHex());
}

std::optional<QString> listedFor(const QByteArray &listing, const QString &fileName)
{
    static const QRegularExpression line(QStringLiteral("^([0-9A-Fa-f]{64})(?:\\s+\\*?(.+?))?\\s*$"));
    std::optional<QString> lone;
    int lines = 0;
    for (const QByteArray &raw : listing.split('\n')) {
        // Trimming also removes the carriage return of a CRLF listing.
        const QString text = QString::fromUtf8(raw).trimmed();
        if (text.isEmpty())
            continue;
        // Counted before the match, so a comment or heading line also stops a bare hash from being
        // accepted.
        ++lines;
        const auto match = line.match(text);
        if (!match.hasMatch())
            continue;
        const QString hash = match.captured(1).toLower();
        const QString named = match.captured(2);
        if (named.isEmpty()) {
            lone = hash;
            continue;
        }
        // Only the part after the last slash is compared: "dist/tool.zip" answers for "tool.zip".
        // The comparison is case-sensitive and the first match wins.
        if (named.section(QLatin1Char('/'), -1) == fileName)
            return hash;
    }
    // A lone hash stands for the file only when it is all the list holds.
    if (lines == 1)
        return lone;
    return std::nullopt;
}

} // namespace sha256
