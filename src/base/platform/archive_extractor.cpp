#include "base/platform/archive_extractor.h"

#include "base/platform/path_containment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <archive.h>
#include <archive_entry.h>

#include <memory>

namespace {

struct ReadCloser
{
    void operator()(archive *a) const { archive_read_free(a); }
};
struct WriteCloser
{
    void operator()(archive *a) const { archive_write_free(a); }
};

[[noreturn]] void refuse(const QString &reason)
{
    throw ArchiveError(reason.toStdString());
}

QString libraryError(archive *a)
{
    const char *text = archive_error_string(a);
    QString message = text ? QString::fromUtf8(text) : QStringLiteral("unknown archive error");
    // "Write failed" alone does not say that the disk is full.
    if (const int code = archive_errno(a); code > 0)
        message += QStringLiteral(" (") + qt_error_string(code) + QLatin1Char(')');
    return message;
}

constexpr auto kFolderPermissions = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
    | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;

// One run of the extractor. It remembers every path it creates or overwrites, so that a
// failure can take back all it wrote.
class Extraction
{
public:
    Extraction(QString root, const ExtractLimits &limits)
        : m_root(std::move(root))
        , m_limits(limits)
    {
    }

    void run(const QString &archivePath);

    // Removes what run wrote, newest first. Best effort: it runs while a failure is reported.
    void undo() noexcept
    {
        for (auto it = m_written.crbegin(); it != m_written.crend(); ++it) {
            const QFileInfo info(*it);
            if (info.isDir() && !info.isSymLink())
                QDir(*it).removeRecursively();
            else
                QFile::remove(*it);
        }
        m_written.clear();
    }

private:
    void makeParents(const QString &target);
    void note(const QString &path) { m_written << path; }

    QString m_root;
    ExtractLimits m_limits;
    QStringList m_written;
};

// The folders above an entry are made here rather than by libarchive, which would make them
// 0777 less the umask.
void Extraction::makeParents(const QString &target)
{
    const QString parent = QFileInfo(target).path();
    const QStringList parts = QDir(m_root).relativeFilePath(parent).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString path = m_root;
    for (const QString &part : parts) {
        if (part == QLatin1String("."))
            continue;
        path += QLatin1Char('/') + part;
        const QFileInfo info(path);
        // A link is left for libarchive, which refuses to write through it.
        if (info.exists() || info.isSymLink())
            continue;
        if (!QDir().mkdir(path, kFolderPermissions))
            refuse(QStringLiteral("cannot create ") + path);
        note(path);
    }
}

void Extraction::run(const QString &archivePath)
{
    std::unique_ptr<archive, ReadCloser> reader(archive_read_new());
    archive_read_support_filter_all(reader.get());
    archive_read_support_format_zip(reader.get());
    archive_read_support_format_tar(reader.get());
    archive_read_support_format_gnutar(reader.get());
    if (archive_read_open_filename(reader.get(), QFile::encodeName(archivePath).constData(), 64 * 1024) != ARCHIVE_OK)
        refuse(libraryError(reader.get()));

    std::unique_ptr<archive, WriteCloser> writer(archive_write_disk_new());
    // Entry names are checked above and then joined to the destination, so the written path is
    // absolute by construction; libarchive still refuses ".." and writing through a link that
    // already exists on disk. Without ARCHIVE_EXTRACT_PERM it applies the umask to the modes
    // set below.
    archive_write_disk_set_options(
        writer.get(), ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_SECURE_NODOTDOT | ARCHIVE_EXTRACT_SECURE_SYMLINKS);

    qint64 entries = 0;
    qint64 unpacked = 0;
    qint64 written = 0;
    archive_entry *entry = nullptr;
    while (true) {
        const int status = archive_read_next_header(reader.get(), &entry);
        if (status == ARCHIVE_EOF)
            break;
        if (status < ARCHIVE_WARN)
            refuse(libraryError(reader.get()));
        if (++entries > m_limits.maxEntries)
            refuse(QStringLiteral("too many entries (more than %1)").arg(m_limits.maxEntries));

        const char *rawName = archive_entry_pathname_utf8(entry);
        if (!rawName)
            rawName = archive_entry_pathname(entry);
        const QString name = QString::fromUtf8(rawName ? rawName : "");
        const auto type = archive_entry_filetype(entry);
        if (archive_entry_hardlink(entry) || archive_entry_symlink(entry) || (type != AE_IFREG && type != AE_IFDIR))
            refuse(QStringLiteral("entry is not a plain file or folder: ") + name);
        if (!isSafeEntryName(name))
            refuse(QStringLiteral("unsafe entry name: ") + name);
        const QString target = m_root + QLatin1Char('/') + name;
        // "./", as `tar -C folder .` writes first, names the unpacking folder itself, which
        // already exists; only a folder may name it.
        if (type == AE_IFDIR && QDir::cleanPath(target) == QDir::cleanPath(m_root))
            continue;
        if (!platform::isPathInside(m_root, target))
            refuse(QStringLiteral("entry would land outside the folder: ") + name);

        makeParents(QDir::cleanPath(target));
        const QFileInfo existing(target);
        if (!(existing.isDir() && !existing.isSymLink() && type == AE_IFDIR))
            note(QDir::cleanPath(target));

        archive_entry_set_pathname_utf8(entry, QFile::encodeName(target).constData());
        // Another local user must not be able to change what is unpacked here, and nothing may
        // become set-user-id: only whether a file is a program survives from the archive.
        const bool program = type == AE_IFDIR || (archive_entry_perm(entry) & 0111) != 0;
        archive_entry_set_perm(entry, program ? 0755 : 0644);
        // Any complaint of the disk writer is a failure: libarchive reports a failed write()
        // (a full disk) only as a warning and goes on.
        if (archive_write_header(writer.get(), entry) != ARCHIVE_OK)
            refuse(QStringLiteral("cannot create ") + name + QStringLiteral(": ") + libraryError(writer.get()));
        if (type == AE_IFREG) {
            const void *block = nullptr;
            size_t size = 0;
            la_int64_t offset = 0;
            while (true) {
                const int r = archive_read_data_block(reader.get(), &block, &size, &offset);
                if (r == ARCHIVE_EOF)
                    break;
                if (r < ARCHIVE_WARN)
                    refuse(libraryError(reader.get()));
                written += static_cast<qint64>(size);
                if (written > m_limits.maxTotalBytes)
                    refuse(QStringLiteral("archive unpacks to more than %1 bytes").arg(m_limits.maxTotalBytes));
                if (archive_write_data_block(writer.get(), block, size, offset) != ARCHIVE_OK)
                    refuse(QStringLiteral("cannot write ") + name + QStringLiteral(": ") + libraryError(writer.get()));
            }
        }
        if (archive_write_finish_entry(writer.get()) != ARCHIVE_OK)
            refuse(QStringLiteral("cannot finish ") + name + QStringLiteral(": ") + libraryError(writer.get()));
        ++unpacked;
    }
    if (archive_write_close(writer.get()) != ARCHIVE_OK)
        refuse(QStringLiteral("cannot finish unpacking: ") + libraryError(writer.get()));
    if (unpacked == 0)
        refuse(QStringLiteral("the archive holds no files or folders"));
}

// Makes the destination and any missing folders above it as 0755 less the umask.
void makeDestination(const QString &root)
{
    QStringList missing;
    for (QString path = root; !QFileInfo(path).exists() && !QFileInfo(path).isSymLink();) {
        missing.prepend(path);
        const QString parent = QFileInfo(path).path();
        if (parent == path)
            break;
        path = parent;
    }
    for (const QString &path : std::as_const(missing)) {
        if (!QDir().mkdir(path, kFolderPermissions) && !QFileInfo(path).isDir())
            refuse(QStringLiteral("cannot create ") + path);
    }
    if (!QFileInfo(root).isDir())
        refuse(QStringLiteral("cannot create ") + root);
}

} // namespace

bool isSafeEntryName(const QString &name)
{
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')))
        return false;
    for (const QChar c : name) {
        if (c == QLatin1Char('\\') || c == QLatin1Char(':') || c.unicode() < 0x20 || c.unicode() == 0x7F)
            return false;
    }
    for (const QString &part : name.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String(".."))
            return false;
    }
    return true;
}

void extractArchive(const QString &archivePath, const QString &destination, const ExtractLimits &limits)
{
    const QString root = QDir::cleanPath(QDir(destination).absolutePath());
    makeDestination(root);
    Extraction extraction(root, limits);
    try {
        extraction.run(archivePath);
    } catch (const ArchiveError &) {
        extraction.undo();
        throw;
    }
}
