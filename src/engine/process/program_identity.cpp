/*
 * Builds one key string from the resolved path, size and two millisecond timestamps, joined by
 * "|".
 */
#include "engine/process/program_identity.h"

#include <QDateTime>
#include <QFileInfo>

QString programIdentity(const QString &program)
{
    const QFileInfo info(program);
    // The canonical path is empty for a missing file.
    const QString real = info.canonicalFilePath().isEmpty() ? program : info.canonicalFilePath();
    const QFileInfo target(real);
    return QStringLiteral("%1|%2|%3|%4")
        .arg(real)
        .arg(target.size())
        .arg(target.lastModified().toMSecsSinceEpoch())
        .arg(target.metadataChangeTime().toMSecsSinceEpoch());
}
