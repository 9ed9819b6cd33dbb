/*
 * Turns a byte count into short text for display.
 */
#include "base/support/byte_size.h"

#include <QString>

QString byteSizeText(qint64 bytes)
{
    // Adding 512 rounds to the nearest: 1535 gives 1 KB, 1536 gives 2 KB.
    if (bytes < 1024 * 1024)
        return QStringLiteral("%1 KB").arg((bytes + 512) / 1024);
    return QStringLiteral("%1 MB").arg(static_cast<double>(bytes) / (1024.0 * 1024.0), 0, 'f', 1);
}
