#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace sha256 {

// The SHA-256 of a file's content, in lower-case hex. Throws FileSystemException when the
// file cannot be read.
QString ofFile(const QString &path);

// The SHA-256 a published checksum list gives for a file name: sha256sum's lines ("HEX  NAME",
// "HEX *NAME", the name possibly with a folder before it), or a lone hash (a "NAME.sha256"
// beside the file). Nothing when the list does not name the file; the hash comes back in
// lower case.
std::optional<QString> listedFor(const QByteArray &listing, const QString &fileName);

} // namespace sha256
