#include "base/platform/archive_extractor.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <archive.h>
#include <archive_entry.h>

#include <csignal>
#include <memory>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// One entry of an archive made by the test. libarchive's writer is used rather than tar or
// zip because those will not store "../x", absolute names, devices or odd characters.
struct Entry
{
    enum Kind { File, Folder, Symlink, Hardlink, CharDevice };
    QByteArray name;
    Kind kind = File;
    QByteArray data;
    QByteArray link; // target of a symlink or hard link
    int mode = 0644;
};

Entry file(const QByteArray &name, const QByteArray &data, int mode = 0644)
{
    return Entry{name, Entry::File, data, {}, mode};
}
Entry folder(const QByteArray &name)
{
    return Entry{name, Entry::Folder, {}, {}, 0755};
}
Entry linkEntry(Entry::Kind kind, const QByteArray &name, const QByteArray &target)
{
    return Entry{name, kind, {}, target, 0777};
}
Entry device(const QByteArray &name)
{
    return Entry{name, Entry::CharDevice, {}, {}, 0666};
}

// Writes a gzip-compressed pax tar, or a zip, holding the entries in order.
void writeArchive(const QString &path, const QList<Entry> &entries, bool zip = false)
{
    std::unique_ptr<archive, decltype(&archive_write_free)> a(archive_write_new(), &archive_write_free);
    if (zip) {
        archive_write_set_format_zip(a.get());
    } else {
        archive_write_set_format_pax_restricted(a.get());
        archive_write_add_filter_gzip(a.get());
    }
    QVERIFY2(archive_write_open_filename(a.get(), QFile::encodeName(path).constData()) == ARCHIVE_OK,
             archive_error_string(a.get()));
    for (const Entry &e : entries) {
        std::unique_ptr<archive_entry, decltype(&archive_entry_free)> entry(archive_entry_new(), &archive_entry_free);
        archive_entry_set_pathname(entry.get(), e.name.constData());
        switch (e.kind) {
        case Entry::File:
        case Entry::Hardlink:
            archive_entry_set_filetype(entry.get(), AE_IFREG);
            archive_entry_set_size(entry.get(), e.kind == Entry::File ? e.data.size() : 0);
            if (e.kind == Entry::Hardlink)
                archive_entry_set_hardlink(entry.get(), e.link.constData());
            break;
        case Entry::Folder:
            archive_entry_set_filetype(entry.get(), AE_IFDIR);
            break;
        case Entry::Symlink:
            archive_entry_set_filetype(entry.get(), AE_IFLNK);
            archive_entry_set_symlink(entry.get(), e.link.constData());
            break;
        case Entry::CharDevice:
            archive_entry_set_filetype(entry.get(), AE_IFCHR);
            archive_entry_set_rdev(entry.get(), makedev(1, 3));
            break;
        }
        archive_entry_set_perm(entry.get(), mode_t(e.mode));
        QVERIFY2(archive_write_header(a.get(), entry.get()) >= ARCHIVE_WARN, archive_error_string(a.get()));
        if (e.kind == Entry::File && !e.data.isEmpty())
            QCOMPARE(archive_write_data(a.get(), e.data.constData(), size_t(e.data.size())), la_ssize_t(e.data.size()));
    }
    QCOMPARE(archive_write_close(a.get()), ARCHIVE_OK);
}

// Every path below the folder, relative and sorted, folders with a trailing "/".
QStringList tree(const QString &folder)
{
    QStringList paths;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        paths << QDir(folder).relativeFilePath(path) + (info.isDir() && !info.isSymLink() ? "/" : "");
    }
    paths.sort();
    return paths;
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The permission bits of a path, as the file system has them.
int modeOf(const QString &path)
{
    struct stat info
    {
    };
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

// Sets the process umask for the lifetime of the object.
class UmaskScope
{
public:
    explicit UmaskScope(int mask)
        : m_previous(::umask(mode_t(mask)))
    {
    }
    ~UmaskScope() { ::umask(m_previous); }
    UmaskScope(const UmaskScope &) = delete;
    UmaskScope &operator=(const UmaskScope &) = delete;

private:
    mode_t m_previous;
};

// What the disk does to a child process that unpacks an archive.
enum class DiskLimit {
    // Files may not grow past the limit (RLIMIT_FSIZE): the write that crosses it fails.
    FileSize,
    // The destination is a tmpfs of that many bytes, mounted in a mount namespace of the
    // child's own; it fills up as a real disk does. Needs the right to mount (root).
    SmallDisk,
};

// Unpacks in a child process with the disk limited as asked, and returns what the child saw:
// its verdict ("unpacked", the ArchiveError's text, or "no tmpfs" when it may not mount) and
// the tree left in the destination, which only the child can see in the tmpfs case.
QStringList extractInChild(const QString &archivePath, const QString &destination, DiskLimit kind, qint64 bytes)
{
    int channel[2];
    if (::pipe(channel) != 0)
        return {QStringLiteral("no pipe")};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        QByteArray report = "unpacked";
        if (kind == DiskLimit::FileSize) {
            // Without this the kernel ends the process at the limit instead of failing the write.
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{rlim_t(bytes), rlim_t(bytes)};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        } else {
            const QByteArray options = "size=" + QByteArray::number(bytes);
            if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
                || ::mount("tmpfs", QFile::encodeName(destination).constData(), "tmpfs", 0, options.constData()) != 0)
                report = "no tmpfs";
        }
        if (report == "unpacked") {
            try {
                extractArchive(archivePath, destination);
            } catch (const ArchiveError &error) {
                report = error.what();
            }
            for (const QString &path : tree(destination))
                report += '\n' + path.toUtf8();
        }
        const ssize_t sent = ::write(channel[1], report.constData(), size_t(report.size()));
        ::_exit(sent == report.size() ? 0 : 1);
    }
    ::close(channel[1]);
    QByteArray report;
    char buffer[512];
    ssize_t got = 0;
    while ((got = ::read(channel[0], buffer, sizeof buffer)) > 0)
        report.append(buffer, got);
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {QStringLiteral("the child failed")};
    return QString::fromUtf8(report).split(QLatin1Char('\n'));
}

} // namespace

Q_DECLARE_METATYPE(QList<Entry>)
Q_DECLARE_METATYPE(DiskLimit)

class TestArchiveExtractor : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_root;
    QString path(const QString &name) const { return m_root->filePath(name); }

private Q_SLOTS:
    void init() { m_root = std::make_unique<QTemporaryDir>(); }
    void cleanup() { m_root.reset(); }

    void safeEntryNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("safe");

        QTest::newRow("plain file") << "ffmpeg" << true;
        QTest::newRow("nested") << "build/bin/ffmpeg" << true;
        QTest::newRow("folder with slash") << "build/bin/" << true;
        QTest::newRow("leading ./") << "./build/ffmpeg" << true;
        QTest::newRow("dots inside a name") << "a..b/c" << true;
        QTest::newRow("name starting with ..") << "..hidden/x" << true;
        QTest::newRow("name ending with ..") << "x/y.." << true;
        QTest::newRow("non-ASCII") << QString::fromUtf8("도구/ffmpeg") << true;

        QTest::newRow("empty") << "" << false;
        QTest::newRow("absolute") << "/etc/passwd" << false;
        QTest::newRow("double slash absolute") << "//server/share" << false;
        QTest::newRow("parent alone") << ".." << false;
        QTest::newRow("parent first") << "../evil" << false;
        QTest::newRow("parent in the middle") << "a/../../evil" << false;
        QTest::newRow("parent last") << "a/.." << false;
        QTest::newRow("parent after empty component") << "a//../b" << false;
        QTest::newRow("backslash") << "a\\b" << false;
        QTest::newRow("backslash parent") << "..\\evil" << false;
        QTest::newRow("drive letter") << "C:evil" << false;
        QTest::newRow("newline") << "a\nb" << false;
        QTest::newRow("carriage return") << "a\rb" << false;
        QTest::newRow("NUL") << QString(QStringLiteral("a") + QChar(0) + QStringLiteral("b")) << false;
        QTest::newRow("escape") << "a\x1b[31mb" << false;
        QTest::newRow("DEL") << "a\x7f" << false;
    }

    void safeEntryNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, safe);
        QCOMPARE(isSafeEntryName(name), safe);
    }

    // Files keep their content and executable bit, folders are made, and the archive's own
    // top folder entry ("./", as `tar -C dir .` writes it) is accepted.
    void extractsFilesAndFolders_data()
    {
        QTest::addColumn<bool>("zip");
        QTest::newRow("tar.gz") << false;
        QTest::newRow("zip") << true;
    }

    void extractsFilesAndFolders()
    {
        QFETCH(bool, zip);
        const QString archivePath = path(zip ? "a.zip" : "a.tar.gz");
        writeArchive(archivePath,
                     {folder("./"), folder("./pkg/"), folder("./pkg/bin/"),
                      file("./pkg/bin/ffmpeg", "#!/bin/sh\necho ffmpeg\n", 0755), file("./pkg/README", "read me", 0644),
                      file("./pkg/empty", {})});
        const QString out = path("out");
        extractArchive(archivePath, out);
        QCOMPARE(tree(out), QStringList({"pkg/", "pkg/README", "pkg/bin/", "pkg/bin/ffmpeg", "pkg/empty"}));
        QCOMPARE(readFile(out + "/pkg/bin/ffmpeg"), QByteArray("#!/bin/sh\necho ffmpeg\n"));
        QCOMPARE(readFile(out + "/pkg/README"), QByteArray("read me"));
        QVERIFY(QFileInfo(out + "/pkg/bin/ffmpeg").isExecutable());
        QVERIFY(!QFileInfo(out + "/pkg/README").isExecutable());
        QCOMPARE(QFileInfo(out + "/pkg/empty").size(), 0);
    }

    // Each archive holds a harmless file first and then one entry that must be refused. The
    // refusal names the reason, nothing appears outside the unpacking folder, and the harmless
    // file goes again.
    void refusesDangerousEntries_data()
    {
        QTest::addColumn<QList<Entry>>("entries");
        QTest::addColumn<QString>("reason");

        // "@" stands for the test's own folder (made only when the row runs): the absolute
        // entry and the links point at real places next to the unpacking folder, so a
        // writer that followed them would leave a file the checks below would see.
        const QByteArray absolute = "@outside/abs";
        const Entry first = file("ok.txt", "fine");

        QTest::newRow("parent folder") << QList<Entry>{first, file("../evil", "x")} << "unsafe entry name";
        QTest::newRow("parent deeper") << QList<Entry>{first, file("a/../../evil", "x")} << "unsafe entry name";
        QTest::newRow("absolute") << QList<Entry>{first, file(absolute, "x")} << "unsafe entry name";
        QTest::newRow("backslash") << QList<Entry>{first, file("..\\evil", "x")} << "unsafe entry name";
        QTest::newRow("colon") << QList<Entry>{first, file("c:evil", "x")} << "unsafe entry name";
        QTest::newRow("control character") << QList<Entry>{first, file("ev\x01il", "x")} << "unsafe entry name";
        QTest::newRow("symlink out") << QList<Entry>{first, linkEntry(Entry::Symlink, "link", "@outside")}
                                     << "not a plain file or folder";
        QTest::newRow("symlink inside") << QList<Entry>{first, linkEntry(Entry::Symlink, "link", "ok.txt")}
                                        << "not a plain file or folder";
        QTest::newRow("hard link out") << QList<Entry>{first, linkEntry(Entry::Hardlink, "hard", "@victim")}
                                       << "not a plain file or folder";
        QTest::newRow("hard link inside")
            << QList<Entry>{first, linkEntry(Entry::Hardlink, "hard", "ok.txt")} << "not a plain file or folder";
        QTest::newRow("device") << QList<Entry>{first, device("null")} << "not a plain file or folder";
    }

    void refusesDangerousEntries()
    {
        QFETCH(QList<Entry>, entries);
        QFETCH(QString, reason);

        QDir().mkpath(path("outside"));
        QFile victim(path("victim"));
        QVERIFY(victim.open(QIODevice::WriteOnly));
        victim.write("untouched");
        victim.close();
        const QByteArray root = QFile::encodeName(m_root->path()) + '/';
        for (Entry &e : entries) {
            if (e.name.startsWith('@'))
                e.name = root + e.name.mid(1);
            if (e.link.startsWith('@'))
                e.link = root + e.link.mid(1);
        }
        const QString archivePath = path("bad.tar.gz");
        writeArchive(archivePath, entries);
        const QString out = path("work/out");
        QDir().mkpath(path("work"));

        try {
            extractArchive(archivePath, out);
            QFAIL("the archive was unpacked");
        } catch (const ArchiveError &error) {
            QVERIFY2(QString::fromUtf8(error.what()).contains(reason), error.what());
        }
        QCOMPARE(tree(path("work")), QStringList({"out/"}));
        QCOMPARE(tree(path("outside")), QStringList());
        QCOMPARE(readFile(path("victim")), QByteArray("untouched"));
        QVERIFY(!QFileInfo::exists(path("evil")));
        QVERIFY(!QFileInfo::exists(path("work/evil")));
    }

    // The unpacking folder "tools" has a sibling whose name it is a prefix of: an entry aimed
    // at the sibling must not pass for one inside "tools".
    void containmentIsByWholeComponents()
    {
        QDir().mkpath(path("tools-evil"));
        const QString archivePath = path("a.tar.gz");
        writeArchive(archivePath, {file("../tools-evil/x", "x")});
        QVERIFY_THROWS_EXCEPTION(ArchiveError, extractArchive(archivePath, path("tools")));
        QCOMPARE(tree(path("tools-evil")), QStringList());
        QVERIFY(QFileInfo(path("tools")).isDir());
        QCOMPARE(tree(path("tools")), QStringList());
    }

    // A link already on disk inside the folder must not carry a later entry out of it.
    void doesNotWriteThroughExistingLink()
    {
        const QString out = path("out");
        QDir().mkpath(out);
        QDir().mkpath(path("outside"));
        QVERIFY(QFile::link(path("outside"), out + "/link"));
        const QString archivePath = path("a.tar.gz");
        writeArchive(archivePath, {file("link/x", "x")});
        QVERIFY_THROWS_EXCEPTION(ArchiveError, extractArchive(archivePath, out));
        QCOMPARE(tree(path("outside")), QStringList());
    }

    void limits_data()
    {
        QTest::addColumn<qint64>("maxEntries");
        QTest::addColumn<qint64>("maxBytes");
        QTest::addColumn<QString>("refusal"); // empty: unpacks

        // The archive: three files of 1,000 bytes each, and a folder (four entries).
        QTest::newRow("entries at the cap") << qint64(4) << qint64(1'000'000) << "";
        QTest::newRow("one entry over") << qint64(3) << qint64(1'000'000) << "too many entries";
        QTest::newRow("bytes at the cap") << qint64(100) << qint64(3'000) << "";
        QTest::newRow("one byte over") << qint64(100) << qint64(2'999) << "unpacks to more than";
    }

    void limits()
    {
        QFETCH(qint64, maxEntries);
        QFETCH(qint64, maxBytes);
        QFETCH(QString, refusal);
        const QByteArray kb(1000, 'a');
        const QString archivePath = path("a.tar.gz");
        writeArchive(archivePath, {folder("d/"), file("d/1", kb), file("d/2", kb), file("d/3", kb)});
        const ExtractLimits limits{maxEntries, maxBytes};
        if (refusal.isEmpty()) {
            extractArchive(archivePath, path("out"), limits);
            QCOMPARE(tree(path("out")), QStringList({"d/", "d/1", "d/2", "d/3"}));
            return;
        }
        try {
            extractArchive(archivePath, path("out"), limits);
            QFAIL("the archive was unpacked");
        } catch (const ArchiveError &error) {
            QVERIFY2(QString::fromUtf8(error.what()).contains(refusal), error.what());
        }
    }

    // 16 MB of zeros packed into a few kilobytes: the byte cap stops the writing on the way,
    // long before the whole file is on disk, and the cut file goes again.
    void refusesArchiveBomb()
    {
        const QString archivePath = path("bomb.tar.gz");
        writeArchive(archivePath, {file("zeros", QByteArray(16 * 1024 * 1024, '\0'))});
        QVERIFY(QFileInfo(archivePath).size() < 1024 * 1024);
        const qint64 cap = 1024 * 1024;
        try {
            extractArchive(archivePath, path("out"), ExtractLimits{100, cap});
            QFAIL("the archive was unpacked");
        } catch (const ArchiveError &error) {
            QVERIFY2(QString::fromUtf8(error.what()).contains(QLatin1String("unpacks to more than")), error.what());
        }
        QCOMPARE(tree(path("out")), QStringList());
    }

    void refusesFileThatIsNoArchive()
    {
        QFile garbage(path("garbage.zip"));
        QVERIFY(garbage.open(QIODevice::WriteOnly));
        garbage.write(QByteArray(4096, 'z'));
        garbage.close();
        QVERIFY_THROWS_EXCEPTION(ArchiveError, extractArchive(path("garbage.zip"), path("out")));
        QVERIFY_THROWS_EXCEPTION(ArchiveError, extractArchive(path("missing.zip"), path("out2")));
    }

    // A download that came back as nothing but zeros reads as a tar archive that ends at
    // once; an archive without a single file or folder is as useless as no archive.
    void refusesArchiveWithoutEntries_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("zeros") << "zeros";
        QTest::newRow("zero bytes") << "empty file";
        QTest::newRow("tar without entries") << "tar";
        QTest::newRow("zip without entries") << "zip";
        QTest::newRow("only its own top folder") << "dot";
    }

    void refusesArchiveWithoutEntries()
    {
        QFETCH(QString, kind);
        const QString archivePath = path("nothing.archive");
        if (kind == QLatin1String("tar"))
            writeArchive(archivePath, {});
        else if (kind == QLatin1String("zip"))
            writeArchive(archivePath, {}, true);
        else if (kind == QLatin1String("dot"))
            writeArchive(archivePath, {folder("./")});
        else {
            QFile file(archivePath);
            QVERIFY(file.open(QIODevice::WriteOnly));
            if (kind == QLatin1String("zeros"))
                file.write(QByteArray(64 * 1024, '\0'));
        }
        QVERIFY_THROWS_EXCEPTION(ArchiveError, extractArchive(archivePath, path("out")));
        QCOMPARE(tree(path("out")), QStringList());
    }

    // A write the disk refuses (here: a file growing past the process's file size limit, as on
    // a full disk) fails the unpacking, and what was written before goes again: a plugin or
    // FFmpeg cut short must never look complete.
    void writeFailureFailsAndCleansUp_data()
    {
        QTest::addColumn<bool>("zip");
        QTest::addColumn<DiskLimit>("kind");
        QTest::addColumn<qint64>("limit");
        QTest::newRow("tar.gz, file size limit inside a block") << false << DiskLimit::FileSize << qint64(300 * 1024);
        QTest::newRow("zip, file size limit inside a block") << true << DiskLimit::FileSize << qint64(300 * 1024);
        QTest::newRow("tar.gz, file size limit at a block boundary")
            << false << DiskLimit::FileSize << qint64(256 * 1024);
        // libarchive extends the cut file to its full length afterwards, which a full disk allows:
        // only the failed write itself tells.
        QTest::newRow("tar.gz, full disk") << false << DiskLimit::SmallDisk << qint64(1024 * 1024);
        QTest::newRow("zip, full disk") << true << DiskLimit::SmallDisk << qint64(1024 * 1024);
    }

    void writeFailureFailsAndCleansUp()
    {
        QFETCH(bool, zip);
        QFETCH(DiskLimit, kind);
        QFETCH(qint64, limit);
        const QString archivePath = path(zip ? "big.zip" : "big.tar.gz");
        QByteArray big(2 * 1024 * 1024, '\0');
        for (qsizetype i = 0; i < big.size(); i += 4096)
            big[i] = char(i / 4096);
        writeArchive(archivePath, {file("first.txt", "small"), folder("sub/"), file("sub/big.bin", big)}, zip);
        QVERIFY(QFileInfo(archivePath).size() < limit);
        const QString out = path("out");
        QDir().mkpath(out);
        const QStringList report = extractInChild(archivePath, out, kind, limit);
        if (report.first() == QLatin1String("no tmpfs"))
            QSKIP("this user may not mount a tmpfs");
        const QString verdict = report.first();
        QVERIFY2(verdict != QLatin1String("unpacked") && verdict != QLatin1String("the child failed"),
                 qPrintable(report.join(QLatin1Char('|'))));
        QVERIFY2(verdict.contains(QLatin1String("sub/big.bin")), qPrintable(verdict));
        // Nothing is left behind: the report holds the verdict alone.
        QCOMPARE(report.mid(1), QStringList());
        QCOMPARE(tree(out), QStringList());
    }

    // A refused entry takes what came before it along: the destination is left as it was.
    void refusalRemovesWhatWasWritten()
    {
        const QString out = path("out");
        QDir().mkpath(out + "/kept");
        QFile old(out + "/kept/old.txt");
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old");
        old.close();
        const QString archivePath = path("a.tar.gz");
        writeArchive(archivePath,
                     {file("new/deep/one.txt", "1"), file("kept/two.txt", "2"), file("kept/old.txt", "replaced"),
                      file("../evil", "x")});
        QVERIFY_THROWS_EXCEPTION(ArchiveError, extractArchive(archivePath, out));
        QCOMPARE(tree(out), QStringList({"kept/"}));
    }

    // What is unpacked is writable by its owner only, whatever the archive says: 0644 for
    // files, 0755 for programs and folders (also the folders an entry implies), narrowed
    // further by the umask. Another user could otherwise replace a program we install.
    void permissionsAreCapped_data()
    {
        QTest::addColumn<int>("umask");
        QTest::addColumn<QByteArray>("entry");
        QTest::addColumn<int>("archiveMode");
        QTest::addColumn<int>("expected");
        QTest::newRow("world-writable file") << 0 << QByteArray("f") << 0666 << 0644;
        QTest::newRow("world-writable program") << 0 << QByteArray("f") << 0777 << 0755;
        QTest::newRow("owner-only program") << 0 << QByteArray("f") << 0700 << 0755;
        QTest::newRow("set-user-id program") << 0 << QByteArray("f") << 04755 << 0755;
        QTest::newRow("world-writable folder") << 0 << QByteArray("d/") << 0777 << 0755;
        QTest::newRow("implied folder") << 0 << QByteArray("implied/") << 0 << 0755;
        QTest::newRow("umask narrows a file") << 077 << QByteArray("f") << 0666 << 0600;
        QTest::newRow("umask narrows a program") << 027 << QByteArray("f") << 0777 << 0750;
        QTest::newRow("umask narrows a folder") << 077 << QByteArray("d/") << 0777 << 0700;
        QTest::newRow("umask narrows an implied folder") << 027 << QByteArray("implied/") << 0 << 0750;
    }

    void permissionsAreCapped()
    {
        QFETCH(int, umask);
        QFETCH(QByteArray, entry);
        QFETCH(int, archiveMode);
        QFETCH(int, expected);
        const QString archivePath = path("modes.tar.gz");
        writeArchive(archivePath,
                     {file("f", "data", archiveMode), Entry{"d/", Entry::Folder, {}, {}, archiveMode},
                      file("implied/inner", "x", 0644)});
        const QString out = path("out");
        QDir().mkpath(out);
        {
            const UmaskScope scope(umask);
            extractArchive(archivePath, out);
        }
        QCOMPARE(QString::number(modeOf(out + '/' + QString::fromUtf8(entry)), 8), QString::number(expected, 8));
    }
};

QTEST_GUILESS_MAIN(TestArchiveExtractor)
#include "tst_archive_extractor.moc"
