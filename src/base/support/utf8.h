#pragma once

#include <QByteArrayView>
#include <QString>

#include <optional>

// Decodes UTF-8 strictly: malformed input gives nothing instead of replacement characters.
std::optional<QString> decodeUtf8Strict(QByteArrayView bytes);

// Decodes UTF-8, replacing malformed sequences; for texts that are shown even when damaged.
QString decodeUtf8Lossy(QByteArrayView bytes);
