/*
 * Finds output names that do not clash with what is on disk. OutputCandidates gives the numbered
 * names, and reserveOutputPath and unclaimedOutputPath both walk them from attempt 1; the first
 * creates the file, the second only looks. A reserved name is an empty file on disk, which
 * releaseOutputPath takes away again if nothing was written to it.
 */
#include "base/platform/output_file.h"

#include "base/support/quorvel_exception.h"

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
    // The ending is never cut. "_2.mp4" takes 6 bytes and leaves 249, enough for 83 Hangul
    // syllables of three UTF-8 bytes each. An ending over the limit empties the base and is
    // returned whole.
    const qsizetype room = kMaxFileNameBytes - encodedSize(ending);
    while (!base.isEmpty() && encodedSize(base) > room) {
        base.chop(1);
        // A surrogate pair is one character: never leave half of it behind.
        if (!base.isEmpty() && base.back().isHighSurrogate())
            base.chop(1);
    }
    return base + ending;
}

namespace {
// The names tried for `wanted`, in order: the name itself, then "name_2.ext", "name_3.ext"…
class OutputCandidates
{
public:
    explicit OutputCandidates(const QString &wanted)
        : m_wanted(wanted)
        , m_info(wanted)
        , m_folder(m_info.path())
        , m_suffix(m_info.suffix().isEmpty() ? QString() : QLatin1Char('.') + m_info.suffix())
        , m_base(m_info.fileName().chopped(m_suffix.size()))
    {
    }

    QString at(int attempt) const
    {
        // Only the last suffix counts: "a.tar.gz" is followed by "a.tar_2.gz". The first attempt
        // is the wanted name as it stands, not shortened.
        const QString name = attempt == 1 ? m_info.fileName()
                                          : fitFileName(m_base, QStringLiteral("_%1").arg(attempt) + m_suffix);
        // QFileInfo gives "." as the folder of a bare name as well, so the wanted text tells the
        // two apart: "clip.mp4" leads to "clip_2.mp4", with no folder put before it.
        return m_folder == QLatin1String(".") && !m_wanted.startsWith(QLatin1String("./"))
            ? name
            : QDir(m_folder).filePath(name);
    }

private:
    // Members are initialised in the order declared here, and m_folder, m_suffix and m_base are
    // computed from the ones above them, so keep this order.
    QString m_wanted;
    QFileInfo m_info;
    QString m_folder;
    QString m_suffix;
    QString m_base;
};

bool isTaken(const QString &candidate)
{
    // exists() is false for a link whose target is missing, yet the link still occupies the name.
    return QFileInfo::exists(candidate) || QFileInfo(candidate).isSymLink();
}
} // namespace

QString reserveOutputPath(const QString &wanted)
{
    const OutputCandidates candidates(wanted);
    QString lastError;
    for (int attempt = 1; attempt <= kMaxNameAttempts; ++attempt) {
        const QString candidate = candidates.at(attempt);
        QFile file(candidate);
        // NewOnly is O_EXCL: of two runs racing for a name, exactly one gets it.
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return QDir::toNativeSeparators(candidate);
        // When the name is free and opening still failed, each further number would most likely
        // fail the same way.
        if (!isTaken(candidate)) {
            lastError = file.errorString();
            break; // not a clash: the folder itself refuses
        }
    }
    throw FileSystemException(QStringLiteral("Cannot create the output file")
                                  + (lastError.isEmpty() ? QString() : QStringLiteral(": ") + lastError),
                              wanted);
}

QString unclaimedOutputPath(const QString &wanted, const QSet<QString> &claimed)
{
    const OutputCandidates candidates(wanted);
    for (int attempt = 1; attempt <= kMaxNameAttempts; ++attempt) {
        const QString candidate = candidates.at(attempt);
        // The set is only read: a caller naming several outputs must add each result, absolute and
        // clean, before asking for the next.
        if (!isTaken(candidate) && !claimed.contains(QDir::cleanPath(QFileInfo(candidate).absoluteFilePath())))
            return QDir::toNativeSeparators(candidate);
    }
    throw FileSystemException(QStringLiteral("Cannot create the output file"), wanted);
}

void releaseOutputPath(const QString &path)
{
    const QFileInfo info(path);
    // An empty file reached through a link is kept, since reserving creates plain files.
    if (info.isFile() && !info.isSymLink() && info.size() == 0)
        QFile::remove(path);
}
