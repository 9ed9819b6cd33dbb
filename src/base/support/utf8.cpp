/*
 * Decodes a whole buffer in one stateless call, so a sequence cut off at the end counts as
 * malformed.
 */
#include "base/support/utf8.h"

#include <QStringDecoder>

namespace {
// ConvertInitialBom keeps a leading byte order mark as U+FEFF.
constexpr auto kFlags = QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom;
}

std::optional<QString> decodeUtf8Strict(QByteArrayView bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, kFlags);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

QString decodeUtf8Lossy(QByteArrayView bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, kFlags);
    return decoder.decode(bytes);
}
