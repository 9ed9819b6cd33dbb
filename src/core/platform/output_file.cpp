/*
 * Claims an output name by creating an empty file under it, so that no other run can take the name
 * before the real output is written. reserveOutputPath() tries numbered names until one can be
 * created, using fitFileName() to keep them within the length limit, and releaseOutputPath()
 * removes a claim that was never filled.
 */
#include "core/platform/output_file.h"

#include "core/support/quorvel_exception.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
constexpr qsizetype kMaxFileNameBytes = 255;
constexpr int kMaxNameAttempts = 10'000;

qsizetype encodedSize(const QString &text)
{
#ifdef Q_OS_WIN
    return text.size(); // NTFS counts UTF-16 units
#else
    return text.toUtf8().size();
#endif
}
} // namespace

QString fitFileName(const QString &baseName, const QString &ending)
{
    QString base = baseName;
    // Only the base is shortened; the ending stays whole. "_2.mp4" takes 6 bytes, which leaves 249
    // for the base.
    const qsizetype room = kMaxFileNameBytes - encodedSize(ending);
    while (!base.isEmpty() && encodedSize(base) > room) {
        base.chop(1);
        // A surrogate pair is one character: never leave half of it behind.
        if (!base.isEmpty() && base.back().isHighSurrogate())
            base.chop(1);
    }
    return base + ending;
}

QString reserveOutputPath(const QString &wanted)
{
    const QFileInfo info(wanted);
    const QString folder = info.path();
    // Only the last suffix is split off: "a.tar.gz" becomes "a.tar_2.gz" on the second attempt.
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    const QString base = info.fileName().chopped(suffix.size());
    QString lastError;
    for (int attempt = 1; attempt <= kMaxNameAttempts; ++attempt) {
        const QString name = attempt == 1 ? info.fileName()
                                          : fitFileName(base, QStringLiteral("_%1").arg(attempt) + suffix);
        // A bare "clip.mp4" stays bare; joining it to its folder "." would return "./clip.mp4".
        const QString candidate = folder == QLatin1String(".") && !wanted.startsWith(QLatin1String("./"))
            ? name
            : QDir(folder).filePath(name);
        QFile file(candidate);
        // NewOnly is O_EXCL: of two runs racing for a name, exactly one gets it.
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return QDir::toNativeSeparators(candidate);
        // exists() follows links, so a dangling link looks absent although it blocks creation. The
        // extra test counts it as a clash and moves on to the next number.
        if (!QFileInfo::exists(candidate) && !QFileInfo(candidate).isSymLink()) {
            lastError = file.errorString();
            break; // not a clash: the folder itself refuses
        }
    }
    throw FileSystemException(QStringLiteral("Cannot create the output file") +
                                  (lastError.isEmpty() ? QString() : QStringLiteral(": ") + lastError),
                              wanted);
}

void releaseOutputPath(const QString &path)
{
    const QFileInfo info(path);
    // A file with content is real output and stays; links are left alone as well.
    if (info.isFile() && !info.isSymLink() && info.size() == 0)
        QFile::remove(path);
}
