#pragma once

#include <QCryptographicHash>
#include <QFile>

// SHA-256 of a file's bytes, empty when it cannot be read; tests use it to show an input
// was left untouched.
inline QByteArray fileDigest(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}
