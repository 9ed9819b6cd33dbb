/*
 * Unpacks an archive with libarchive by pairing a reader with a disk writer, entry by entry. Each
 * header passes the checks on count, type, name and final location before the writer sees it, and
 * then the file's data is copied block by block under a running byte total. Each check that fails
 * goes through refuse(), which throws and so ends the whole extraction, not just the entry.
 */
#include "core/platform/archive_extractor.h"

#include "core/platform/path_containment.h"

#include <QDir>
#include <QFile>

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
    // libarchive returns null when it has recorded no message, and a QString made from that would
    // leave the reason blank.
    const char *text = archive_error_string(a);
    return text ? QString::fromUtf8(text) : QStringLiteral("unknown archive error");
}

} // namespace

// Works on the text alone and never looks at the disk. "a..b/c" passes because ".." must be a
// whole component, while "a/../b" fails even though it would stay inside. "./" passes too, which
// the folder case in extractArchive() needs.
bool isSafeEntryName(const QString &name)
{
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')))
        return false;
    for (const QChar c : name) {
        // On Windows a backslash separates folders and a colon marks a drive or a stream, so
        // either could give a name a second meaning that the split on "/" below would not see.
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
    if (!QDir().mkpath(destination))
        refuse(QStringLiteral("cannot create ") + destination);
    const QString root = QDir(destination).absolutePath();

    // Owned by a smart pointer because refuse() throws from many places below; reader and writer
    // are freed on every way out.
    std::unique_ptr<archive, ReadCloser> reader(archive_read_new());
    archive_read_support_filter_all(reader.get());
    // Compression filters are all enabled, but only the zip and tar formats are, so another
    // container type fails when it is opened or when its first header is read.
    archive_read_support_format_zip(reader.get());
    archive_read_support_format_tar(reader.get());
    archive_read_support_format_gnutar(reader.get());
    if (archive_read_open_filename(reader.get(), QFile::encodeName(archivePath).constData(), 64 * 1024) != ARCHIVE_OK)
        refuse(libraryError(reader.get()));

    std::unique_ptr<archive, WriteCloser> writer(archive_write_disk_new());
    // Entry names are checked above and then joined to the destination, so the written path is
    // absolute by construction; libarchive still refuses ".." and writing through a link that
    // already exists on disk.
    archive_write_disk_set_options(writer.get(),
                                   ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_PERM | ARCHIVE_EXTRACT_SECURE_NODOTDOT
                                       | ARCHIVE_EXTRACT_SECURE_SYMLINKS);

    qint64 entries = 0;
    qint64 written = 0;
    archive_entry *entry = nullptr;
    while (true) {
        const int status = archive_read_next_header(reader.get(), &entry);
        if (status == ARCHIVE_EOF)
            break;
        // libarchive's codes get more negative with severity. A warning is accepted and the entry
        // still processed; ARCHIVE_FAILED and ARCHIVE_FATAL lie below ARCHIVE_WARN and stop the
        // run.
        if (status < ARCHIVE_WARN)
            refuse(libraryError(reader.get()));
        // Counted before any other check, so folders count as well as files. With the default
        // limit entry 20,000 is accepted and entry 20,001 refused.
        if (++entries > limits.maxEntries)
            refuse(QStringLiteral("too many entries (more than %1)").arg(limits.maxEntries));

        // The UTF-8 form can be null when the stored name does not convert, so the raw bytes are
        // tried next. If both are null, the name becomes empty and isSafeEntryName() rejects it.
        const char *rawName = archive_entry_pathname_utf8(entry);
        if (!rawName)
            rawName = archive_entry_pathname(entry);
        const QString name = QString::fromUtf8(rawName ? rawName : "");
        const auto type = archive_entry_filetype(entry);
        if (archive_entry_hardlink(entry) || archive_entry_symlink(entry) || (type != AE_IFREG && type != AE_IFDIR))
            refuse(QStringLiteral("entry is not a plain file or folder: ") + name);
        if (!isSafeEntryName(name))
            refuse(QStringLiteral("unsafe entry name: ") + name);
        const QString target = root + QLatin1Char('/') + name;
        // "./", as `tar -C folder .` writes first, names the unpacking folder itself, which
        // already exists; only a folder may name it.
        if (type == AE_IFDIR && QDir::cleanPath(target) == QDir::cleanPath(root))
            continue;
        // A second check on the joined path, independent of the name rules above.
        if (!platform::isPathInside(root, target))
            refuse(QStringLiteral("entry would land outside the folder: ") + name);

        // The entry read from the archive is reused for writing, so its relative name must be
        // replaced by the full target; otherwise the writer would unpack into the working folder.
        archive_entry_set_pathname_utf8(entry, QFile::encodeName(target).constData());
        // Permission bits only: nothing unpacked here may become set-user-id or set-group-id.
        archive_entry_set_perm(entry, archive_entry_perm(entry) & 0777);
        if (archive_write_header(writer.get(), entry) < ARCHIVE_WARN)
            refuse(libraryError(writer.get()));
        if (type == AE_IFREG) {
            const void *block = nullptr;
            size_t size = 0;
            // Blocks carry their own offset because a sparse file can skip ranges; the offset is
            // passed on so that the data lands where it belongs.
            la_int64_t offset = 0;
            while (true) {
                const int r = archive_read_data_block(reader.get(), &block, &size, &offset);
                if (r == ARCHIVE_EOF)
                    break;
                if (r < ARCHIVE_WARN)
                    refuse(libraryError(reader.get()));
                // The total runs across all entries and is tested before the block is written, so
                // the block that crosses the limit never reaches the disk. Sizes stated in headers
                // are not relied on.
                written += static_cast<qint64>(size);
                if (written > limits.maxTotalBytes)
                    refuse(QStringLiteral("archive unpacks to more than %1 bytes").arg(limits.maxTotalBytes));
                if (archive_write_data_block(writer.get(), block, size, offset) < ARCHIVE_WARN)
                    refuse(libraryError(writer.get()));
            }
        }
        if (archive_write_finish_entry(writer.get()) < ARCHIVE_WARN)
            refuse(libraryError(writer.get()));
    }
    // Closing applies folder times and permissions that libarchive puts off until the contents are
    // written, so its result needs checking too.
    if (archive_write_close(writer.get()) < ARCHIVE_WARN)
        refuse(libraryError(writer.get()));
}
