/*
 * Runs DependencyManager's FFmpeg installation end to end against HTTP servers inside the test
 * process, with the real curl doing the transfers. A typical test packs or hand-builds an archive,
 * serves it, names its URL in QUORVEL_FFMPEG_ARCHIVE_URL, calls install() and then checks the
 * returned message, the tree of the tools folder and the tools themselves. The tools are small
 * shell scripts that echo different words, so their bytes or output tell which copy is in place.
 * PATH, APPDATA, the current folder and the program folder are process-wide: init() must redirect
 * them before a test touches the installer, and cleanup() puts them back.
 */
#include "base/platform/tool_search.h"
#include "base/support/sha256.h"
#include "base/support/wait_for_task.h"
#include "debug_log_capture.h"
#include "engine/process/platform_paths.h"
#include "loopback_http_server.h"
#include "services/dependency_manager.h"
#include "services/installer_exception.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <archive.h>
#include <archive_entry.h>

#include <memory>

namespace {

// The start of the message for an archive that arrived but could not be unpacked. What follows it
// varies, so tests compare with startsWith.
const QString kArchiveFailure = QStringLiteral("압축 해제 실패: ");

// A file that cannot be opened reads as empty. curlCalls() relies on this: until curl runs for the
// first time its log does not exist, and the list must come out empty.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Creates missing parent folders, replaces what the file held and gives it mode 0644 plus the
// extra bits, so kExecutable makes it 0755. If the file cannot be opened, qFatal ends the whole
// run.
void writeFile(const QString &path, const QByteArray &bytes, QFile::Permissions extra = {})
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    f.write(bytes);
    f.close();
    // The mode is set explicitly because the one a new file gets depends on the umask, and an
    // overwritten file would keep its old one.
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther | extra);
}

constexpr QFile::Permissions kExecutable = QFile::ExeOwner | QFile::ExeUser | QFile::ExeGroup | QFile::ExeOther;

// Every path below the folder, relative and sorted.
QStringList tree(const QString &folder)
{
    // Hidden is needed so that names with a leading dot, such as the installer's lock and working
    // folders, show up. Folders are listed too, so comparing with exactly ffmpeg and ffprobe also
    // rules out empty leftovers. A folder that does not exist gives an empty list.
    QStringList paths;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        paths << QDir(folder).relativeFilePath(it.next());
    // QDirIterator promises no order; sorting lets callers compare with a literal list.
    paths.sort();
    return paths;
}

// Running the result prints the given word and a newline: script("ffmpeg-new") yields
// "ffmpeg-new\n" from run(). It uses only the shell's built-in echo, so it works with the narrowed
// PATH.
QByteArray script(const QByteArray &says)
{
    return "#!/bin/sh\necho " + says + "\n";
}

// A tar archive made entry by entry with libarchive, for entries tar itself will not write.
struct RawEntry
{
    QByteArray name;
    QByteArray data;
    QByteArray symlink; // non-empty: the entry is a symlink to this
};

// Writes an xz-compressed tar with the names and link targets exactly as given, in list order. It
// has to return void, because QCOMPARE and QVERIFY leave the function with a plain return when
// they fail.
void writeRawTar(const QString &path, const QList<RawEntry> &entries)
{
    // The deleter frees the writer also when a failed check returns early.
    std::unique_ptr<archive, decltype(&archive_write_free)> a(archive_write_new(), &archive_write_free);
    // Format and filter have to be chosen before the archive is opened.
    archive_write_set_format_pax_restricted(a.get());
    archive_write_add_filter_xz(a.get());
    QCOMPARE(archive_write_open_filename(a.get(), QFile::encodeName(path).constData()), ARCHIVE_OK);
    for (const RawEntry &e : entries) {
        std::unique_ptr<archive_entry, decltype(&archive_entry_free)> entry(archive_entry_new(), &archive_entry_free);
        archive_entry_set_pathname(entry.get(), e.name.constData());
        if (e.symlink.isEmpty()) {
            archive_entry_set_filetype(entry.get(), AE_IFREG);
            // A tar header carries the size ahead of the data, so it must be set before the header
            // is written and must equal the number of bytes that follow.
            archive_entry_set_size(entry.get(), e.data.size());
            archive_entry_set_perm(entry.get(), 0755);
        } else {
            archive_entry_set_filetype(entry.get(), AE_IFLNK);
            archive_entry_set_symlink(entry.get(), e.symlink.constData());
            archive_entry_set_perm(entry.get(), 0777);
        }
        // libarchive's codes fall below ARCHIVE_OK as they get worse, so this accepts success and
        // warnings but neither a failed entry nor a fatal error.
        QVERIFY(archive_write_header(a.get(), entry.get()) >= ARCHIVE_WARN);
        if (!e.data.isEmpty())
            QCOMPARE(archive_write_data(a.get(), e.data.constData(), size_t(e.data.size())), la_ssize_t(e.data.size()));
    }
    // Closing flushes the compressor and writes the end of the archive. Doing it here, not just
    // through the deleter, lets the result be checked.
    QCOMPARE(archive_write_close(a.get()), ARCHIVE_OK);
}

// An HTTP server that answers with a redirect, or sends a body slowly in small pieces so
// that a download lasts long enough for curl to draw its progress bar more than once. Only
// checksum lists (".sha256") are not found.
class PacedServer final : public QObject
{
public:
    // Request bytes from all connections gather in the one m_request, so the requests must come
    // one after another, as they do when the installer runs curl step by step.
    PacedServer()
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // One signal may stand for several waiting connections, so the queue is drained.
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    // A request can arrive in several parts. Nothing is answered until the blank
                    // line that ends the headers is there.
                    m_request += socket->readAll();
                    if (!m_request.contains("\r\n\r\n"))
                        return;
                    // "GET /big.tar.xz HTTP/1.1" split at spaces has the path at index 1; value()
                    // gives an empty path where a malformed line has no second word.
                    const QByteArray path = m_request.split(' ').value(1);
                    m_request.clear();
                    // It publishes no checksums.
                    if (path.endsWith(".sha256")) {
                        socket->write("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                        // Sends what is still buffered before it closes, so the answer is not cut
                        // off.
                        socket->disconnectFromHost();
                        return;
                    }
                    answer(socket);
                });
            }
        });
        // Port 0 lets the system pick a free port, which url() then reads back; parallel runs do
        // not collide.
        if (!m_server.listen(QHostAddress::LocalHost, 0))
            qFatal("cannot listen");
    }

    QString url(const QString &path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path);
    }

    // Set these before the first request. A non-empty redirectTo wins over body.
    QByteArray redirectTo;
    QByteArray body;
    // Bytes per timer tick. A body of 3 MiB takes 24 ticks of 40 ms, roughly a second.
    int piece = 128 * 1024;

private:
    void answer(QTcpSocket *socket)
    {
        if (!redirectTo.isEmpty()) {
            socket->write("HTTP/1.1 302 Found\r\nLocation: " + redirectTo
                          + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            socket->disconnectFromHost();
            return;
        }
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: "
                      + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n");
        // As a child of the socket, the timer goes away with it, so a client that hangs up early
        // leaves no timer writing to a dead socket.
        auto *timer = new QTimer(socket);
        // The count must outlive this call, so the timer's lambda shares its ownership.
        auto sent = std::make_shared<qsizetype>(0);
        connect(timer, &QTimer::timeout, socket, [this, socket, timer, sent] {
            // mid() shortens the last piece by itself. With a 300 KiB body the pieces are 128, 128
            // and 44 KiB, and the count ends at 384 KiB, past the size, which stops the timer. An
            // empty body stops at the first tick.
            socket->write(body.mid(*sent, piece));
            *sent += piece;
            if (*sent >= body.size()) {
                timer->stop();
                socket->disconnectFromHost();
            }
        });
        timer->start(40);
    }

    QTcpServer m_server;
    QByteArray m_request;
};

} // namespace

// Each test gets its own data folder (so its own tools folder), program folder, working folder
// and a PATH holding only a folder the test fills and a curl that notes each call before it
// runs the real one.
class TestDependencyManager : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_root;
    // Made anew in init() and deleted in cleanup(), so no served path carries over to the next
    // test.
    LoopbackHttpServer *m_server = nullptr;
    // Full paths found while PATH was still the user's own; init() narrows it afterwards.
    QString m_realCurl, m_tar, m_zip, m_savedCwd;
    // A null m_savedAppData means the variable was not set at all, which cleanup() has to tell
    // apart from an empty one.
    QByteArray m_savedPath, m_savedAppData;

    // Only builds a path below the test's temporary folder; nothing is created.
    QString dir(const QString &name) const { return m_root->filePath(name); }
    // Lies below the folder that init() puts into APPDATA, and has to match where the installer
    // puts its tools. It need not exist yet: tree() then reports it as empty.
    QString toolsDir() const { return dir(QStringLiteral("appdata/QuorvelPro/tools")); }
    QString tool(const QString &name) const { return toolsDir() + QLatin1Char('/') + name; }
    // One string per curl run, its arguments joined by spaces, in the order the runs began. The
    // wrapper written in init() appends these lines.
    QStringList curlCalls() const
    {
        return QString::fromUtf8(readFile(dir(QStringLiteral("curl-calls.txt")))).split('\n', Qt::SkipEmptyParts);
    }

    // Must be called before install(). cleanup() unsets the variable so the next test starts
    // without it.
    void useUrl(const QString &url) { qputenv("QUORVEL_FFMPEG_ARCHIVE_URL", url.toUtf8()); }

    // Stages pkg/bin/ffmpeg and pkg/bin/ffprobe (plus a folder named ffmpeg that must not be
    // taken for the tool) and packs them with the system's tar or zip.
    QString pack(const QString &kind, QFile::Permissions toolBits, bool withFFprobe = true,
                 const QByteArray &ffmpegBody = script("ffmpeg-new"))
    {
        const QString stage = dir(QStringLiteral("stage"));
        // Files from an earlier pack() in the same test would otherwise get into the new archive.
        QDir(stage).removeRecursively();
        writeFile(stage + "/pkg/doc/ffmpeg/index.html", "<p>docs</p>");
        writeFile(stage + "/pkg/bin/ffmpeg", ffmpegBody, toolBits);
        if (withFFprobe)
            writeFile(stage + "/pkg/bin/ffprobe", script("ffprobe-new"), toolBits);
        const QString archivePath = dir(QStringLiteral("served.") + kind);
        // zip adds to an archive that already exists, so the old one has to go first.
        QFile::remove(archivePath);
        QProcess packer;
        packer.setProcessEnvironment(packingEnvironment());
        // Packing "." from inside the stage keeps the names in the archive relative, such as
        // pkg/bin/ffmpeg two folders deep.
        packer.setWorkingDirectory(stage);
        if (kind == QLatin1String("zip"))
            packer.start(m_zip, {"-qr", archivePath, "."});
        else
            packer.start(m_tar, {"cJf", archivePath, "."});
        // waitForFinished() is also false when the program never started, so a missing packer ends
        // the run here too.
        if (!packer.waitForFinished(60000) || packer.exitCode() != 0)
            qFatal("cannot pack: %s", packer.readAllStandardError().constData());
        return archivePath;
    }

    // Reads the archive now and returns the URL to fetch it from. The name is free to differ from
    // the file's, which lets a test choose the name a checksum list must mention.
    QString serve(const QString &archivePath, const QString &name)
    {
        m_server->serve(QStringLiteral("/") + name, readFile(archivePath));
        return m_server->url(QStringLiteral("/") + name).toString();
    }

    // Tests that expect a failure put these in place first; finding their bytes unchanged
    // afterwards proves that the installation did not touch them.
    void installOldTools()
    {
        writeFile(tool("ffmpeg"), script("ffmpeg-old"), kExecutable);
        writeFile(tool("ffprobe"), script("ffprobe-old"), kExecutable);
    }

    // Turns the outcome into text: empty for success, else the InstallerException's message. Any
    // other exception passes through and fails the test. PacedServer answers from this same
    // thread, so the wait has to keep the event loop running, or no download could finish.
    static QString install(DependencyManager &manager)
    {
        try {
            waitForTask(manager.downloadFFmpeg());
        } catch (const InstallerException &error) {
            return error.message();
        }
        return {};
    }

    // tar runs xz from PATH, which the test has narrowed.
    QProcessEnvironment packingEnvironment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("PATH"), QString::fromLocal8Bit(m_savedPath));
        return environment;
    }

    // Returns just what the program printed. One that cannot start gives empty output, which then
    // differs from the expected word.
    static QByteArray run(const QString &program)
    {
        QProcess process;
        process.start(program, {});
        process.waitForFinished(10000);
        return process.readAllStandardOutput();
    }

private Q_SLOTS:
    // Runs once, before init() changes anything, so what is saved here is the user's real
    // environment.
    void initTestCase()
    {
        m_savedCwd = QDir::currentPath();
        m_savedPath = qgetenv("PATH");
        m_savedAppData = qgetenv("APPDATA");
        m_realCurl = QStandardPaths::findExecutable(QStringLiteral("curl"));
        m_tar = QStandardPaths::findExecutable(QStringLiteral("tar"));
        m_zip = QStandardPaths::findExecutable(QStringLiteral("zip"));
        // A skip in initTestCase() skips all the tests of the class.
        if (m_realCurl.isEmpty() || m_tar.isEmpty() || m_zip.isEmpty())
            QSKIP("curl, tar and zip are needed");
    }

    // Runs before every test and every data row, so rows cannot see each other's files.
    void init()
    {
        m_root = std::make_unique<QTemporaryDir>();
        // "path" starts empty for tests to put tools in, and "outside" is where unsafe archives
        // try to write.
        for (const char *name : {"appdata", "prog", "cwd", "path", "bin", "outside"})
            QDir().mkpath(dir(QString::fromLatin1(name)));
        // The wrapper logs its arguments and then becomes the real curl through exec. As the
        // process stays the same, its exit code, output and any signal sent to it are curl's own.
        // "$@" hands on the arguments with their spaces intact.
        writeFile(dir(QStringLiteral("bin/curl")),
                  "#!/bin/sh\nprintf '%s\\n' \"$*\" >> '" + QFile::encodeName(dir(QStringLiteral("curl-calls.txt")))
                      + "'\nexec '" + QFile::encodeName(m_realCurl) + "' \"$@\"\n",
                  kExecutable);
        qputenv("APPDATA", dir(QStringLiteral("appdata")).toUtf8());
        // The wrapper's folder is last, so what a test puts into "path" is found first.
        qputenv("PATH", (dir(QStringLiteral("path")) + QLatin1Char(':') + dir(QStringLiteral("bin"))).toUtf8());
        platform::setProgramDirectoryOverride(dir(QStringLiteral("prog")));
        QDir::setCurrent(dir(QStringLiteral("cwd")));
        // Must come after the changes to PATH and the program folder: a path cached by an earlier
        // test would point into a folder that is gone.
        PlatformPaths::clearToolCache();
        m_server = new LoopbackHttpServer(this);
    }

    // Qt Test also calls this after a failed check, so the process-wide settings are restored
    // either way.
    void cleanup()
    {
        delete m_server;
        m_server = nullptr;
        // Leave the temporary folder before it is deleted below.
        QDir::setCurrent(m_savedCwd);
        qputenv("PATH", m_savedPath);
        if (m_savedAppData.isNull())
            qunsetenv("APPDATA");
        else
            qputenv("APPDATA", m_savedAppData);
        qunsetenv("QUORVEL_FFMPEG_ARCHIVE_URL");
        platform::setProgramDirectoryOverride({});
        PlatformPaths::clearToolCache();
        // Last, as deleting the folder removes all that the test wrote, the curl wrapper and its
        // log included.
        m_root.reset();
    }

    void installs_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("executableInArchive");
        QTest::newRow("tar.xz") << "tar.xz" << true;
        QTest::newRow("zip") << "zip" << true;
        // The zip records mode 0644 here, so the tools end up runnable only if the installer sets
        // the bits itself.
        QTest::newRow("zip without executable bits") << "zip" << false;
    }

    // Both tools, two folders deep, land directly in the tools folder, runnable, with nothing
    // else of the installation left; and the tool search, which had cached another ffmpeg and
    // ffprobe, finds the new ones at once.
    void installs()
    {
        QFETCH(QString, kind);
        QFETCH(bool, executableInArchive);
        // The lookups below fill the search's cache with these paths. They stay in place during
        // the installation, so the later lookups pass only if the cache was dropped and the tools
        // folder goes before PATH.
        writeFile(dir(QStringLiteral("path/ffmpeg")), script("ffmpeg-on-path"), kExecutable);
        writeFile(dir(QStringLiteral("path/ffprobe")), script("ffprobe-on-path"), kExecutable);
        QCOMPARE(waitForTask(PlatformPaths::getFFmpegPath()), dir(QStringLiteral("path/ffmpeg")));
        QCOMPARE(waitForTask(PlatformPaths::getFFprobePath()), dir(QStringLiteral("path/ffprobe")));

        useUrl(serve(pack(kind, executableInArchive ? kExecutable : QFile::Permissions()), "ffmpeg-latest." + kind));
        DependencyManager manager;
        DebugLogCapture log;
        QCOMPARE(install(manager), QString());

        // tree() lists hidden names and folders too, so this also proves that the lock, the
        // working folder and the archive are gone.
        QCOMPARE(tree(toolsDir()), QStringList({"ffmpeg", "ffprobe"}));
        QCOMPARE(run(tool("ffmpeg")), QByteArray("ffmpeg-new\n"));
        QCOMPARE(run(tool("ffprobe")), QByteArray("ffprobe-new\n"));
        QVERIFY(QFileInfo(tool("ffmpeg")).isExecutable());
        QVERIFY(QFileInfo(tool("ffprobe")).isExecutable());
        QCOMPARE(waitForTask(PlatformPaths::getFFmpegPath()), tool("ffmpeg"));
        QCOMPARE(waitForTask(PlatformPaths::getFFprobePath()), tool("ffprobe"));
        // The archive, then the two places its checksum could have been published.
        QCOMPARE(curlCalls().size(), 3);
        QCOMPARE(log.linesStartingWith(QStringLiteral("[DependencyManager] No checksum published")).size(), 1);
        // One line for each of the two tools.
        QCOMPARE(log.linesStartingWith(QStringLiteral("[DependencyManager][Linux] Installed ")).size(), 2);
    }

    // Where the source publishes a checksum beside the archive, the archive must match it:
    // otherwise nothing is unpacked, tools installed before stay, and nothing is left over.
    void publishedChecksums_data()
    {
        QTest::addColumn<QString>("listPath");
        QTest::addColumn<int>("listStatus");
        QTest::addColumn<QByteArray>("listing"); // "HASH" stands for the archive's real hash
        QTest::addColumn<QString>("failure"); // empty: installs

        // Has the length of a SHA-256 in hex, 64 digits, so it reads as a proper hash that simply
        // does not match.
        const QByteArray other = QByteArray(64, 'a');
        // The first line carries a wrong hash for another file, so taking the first hash in the
        // list would fail: the line must be chosen by name.
        QTest::newRow("the release's list names it")
            << "/checksums.sha256" << 200 << QByteArray(other + "  ffmpeg-linux.zip\nHASH  ffmpeg-linux.tar.xz\n")
            << QString();
        // sha256sum puts "*" before names read in binary mode. The entry matches only if the mark
        // and the folder are both left out of the comparison.
        QTest::newRow("sha256sum's binary mark and a folder")
            << "/checksums.sha256" << 200 << QByteArray("HASH *./builds/ffmpeg-linux.tar.xz\n") << QString();
        QTest::newRow("a file of its own with the hash alone")
            << "/ffmpeg-linux.tar.xz.sha256" << 200 << QByteArray("HASH\n") << QString();
        QTest::newRow("another hash") << "/checksums.sha256" << 200 << QByteArray(other + "  ffmpeg-linux.tar.xz\n")
                                      << QStringLiteral("게시된 체크섬과 다릅니다");
        // The hash is the right one but belongs to another name, which is not enough: the row
        // expects the complaint about a missing entry.
        QTest::newRow("the list does not name it")
            << "/checksums.sha256" << 200 << QByteArray("HASH  ffmpeg-linux.zip\n")
            << QStringLiteral("항목이 없습니다");
        // Differs from a source that publishes nothing. installs() serves no list and goes through
        // with a log line, while a server error on the list has to stop the installation.
        QTest::newRow("the list cannot be fetched")
            << "/checksums.sha256" << 500 << QByteArray("oops") << QStringLiteral("체크섬 목록을 받을 수 없어");
    }
    void publishedChecksums()
    {
        QFETCH(QString, listPath);
        QFETCH(int, listStatus);
        QFETCH(QByteArray, listing);
        QFETCH(QString, failure);
        installOldTools();
        const QString archive = pack(QStringLiteral("tar.xz"), kExecutable);
        useUrl(serve(archive, QStringLiteral("ffmpeg-linux.tar.xz")));
        // The hash is known only once the archive is packed, so the rows carry "HASH" and it is
        // replaced here.
        const QByteArray hash = sha256::ofFile(archive).toLatin1();
        m_server->serve(listPath, LoopbackHttpServer::Response{listStatus, QByteArray(listing).replace("HASH", hash)});

        DependencyManager manager;
        DebugLogCapture log;
        const QString message = install(manager);
        if (failure.isEmpty()) {
            QCOMPARE(message, QString());
            QCOMPARE(readFile(tool("ffmpeg")), script("ffmpeg-new"));
            QCOMPARE(log.linesStartingWith(QStringLiteral("[DependencyManager] Checksum verified against ")).size(), 1);
        } else {
            // The message holds more than the row's fragment, so only a part of it is compared.
            QVERIFY2(message.contains(failure), qPrintable(message));
            QCOMPARE(readFile(tool("ffmpeg")), script("ffmpeg-old"));
            QCOMPARE(readFile(tool("ffprobe")), script("ffprobe-old"));
        }
        // Holds for both outcomes: the pair and nothing else, whether it is the new one or the old
        // one.
        QCOMPARE(tree(toolsDir()), QStringList({"ffmpeg", "ffprobe"}));
    }

    // A second installation over the first replaces both tools.
    void reinstallReplaces()
    {
        installOldTools();
        useUrl(serve(pack(QStringLiteral("tar.xz"), kExecutable), QStringLiteral("a.tar.xz")));
        DependencyManager manager;
        // The first run replaces the old scripts and the second the tools just installed. The same
        // manager serves both, so it must be reusable after a finished installation.
        QCOMPARE(install(manager), QString());
        QCOMPARE(install(manager), QString());
        QCOMPARE(tree(toolsDir()), QStringList({"ffmpeg", "ffprobe"}));
        QCOMPARE(readFile(tool("ffmpeg")), script("ffmpeg-new"));
        QCOMPARE(readFile(tool("ffprobe")), script("ffprobe-new"));
    }

    // The server's error fails the download with curl's own words; no tool and no half file
    // are left behind, and tools installed before stay as they were.
    void serverErrors_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("toolsBefore");
        QTest::addColumn<QString>("curlSays");
        QTest::newRow("404, nothing installed") << 404 << false << "404";
        QTest::newRow("500, tools installed") << 500 << true << "500";
    }

    void serverErrors()
    {
        QFETCH(int, status);
        QFETCH(bool, toolsBefore);
        QFETCH(QString, curlSays);
        if (toolsBefore)
            installOldTools();
        // The error answer has a body of its own, which must not be taken for the archive.
        m_server->serve(QStringLiteral("/broken.tar.xz"),
                        LoopbackHttpServer::Response{status, "<html>error page</html>"});
        useUrl(m_server->url(QStringLiteral("/broken.tar.xz")).toString());
        DependencyManager manager;
        const QString message = install(manager);
        QVERIFY2(message.startsWith(QStringLiteral("Download failed: ")), qPrintable(message));
        QVERIFY2(message.contains(curlSays), qPrintable(message));
        // curl writes its progress bar to the same stream as its errors. A percent sign here would
        // mean that pieces of the bar got into the message.
        QVERIFY2(!message.contains(QLatin1Char('%')), qPrintable(message));
        QCOMPARE(tree(toolsDir()), toolsBefore ? QStringList({"ffmpeg", "ffprobe"}) : QStringList());
        if (toolsBefore)
            QCOMPARE(readFile(tool("ffmpeg")), script("ffmpeg-old"));
    }

    // A transfer that breaks off half-way leaves no partial archive to be unpacked later.
    void brokenTransfer()
    {
        const QByteArray body = readFile(pack(QStringLiteral("tar.xz"), kExecutable));
        // The last value is where the server breaks off: half the body, although a whole one was
        // announced.
        m_server->serve(QStringLiteral("/cut.tar.xz"),
                        LoopbackHttpServer::Response{200, body, "application/octet-stream", body.size() / 2});
        useUrl(m_server->url(QStringLiteral("/cut.tar.xz")).toString());
        DependencyManager manager;
        const QString message = install(manager);
        QVERIFY2(message.startsWith(QStringLiteral("Download failed: ")), qPrintable(message));
        QCOMPARE(tree(toolsDir()), QStringList());
    }

    // Only http and https are fetched: other schemes are refused before curl runs, and a
    // redirect to one is refused by curl itself.
    void otherSchemesRefused_data()
    {
        QTest::addColumn<QString>("url");
        QTest::newRow("file") << "file:///etc/passwd";
        QTest::newRow("ftp") << "ftp://127.0.0.1/ffmpeg.tar.xz";
        QTest::newRow("scheme-less path") << "/etc/passwd";
        // Starts like a curl option; handed on unchecked, curl would read it as one instead of as
        // a URL.
        QTest::newRow("option-looking") << "--config=/etc/passwd";
    }

    void otherSchemesRefused()
    {
        QFETCH(QString, url);
        useUrl(url);
        DependencyManager manager;
        const QString message = install(manager);
        QVERIFY2(message.startsWith(QStringLiteral("Download failed: ")), qPrintable(message));
        // An empty log shows that the refusal came before any curl process was started.
        QCOMPARE(curlCalls(), QStringList());
        QCOMPARE(tree(toolsDir()), QStringList());
    }

    void redirects_data()
    {
        QTest::addColumn<bool>("toFile");
        QTest::newRow("to http is followed") << false;
        QTest::newRow("to file is refused") << true;
    }

    void redirects()
    {
        QFETCH(bool, toFile);
        // Answers with the redirect only; in the http case the archive itself comes from m_server.
        PacedServer redirector;
        redirector.redirectTo = toFile ? QByteArray("file:///etc/passwd")
                                       : serve(pack(QStringLiteral("tar.xz"), kExecutable), "a.tar.xz").toUtf8();
        useUrl(redirector.url(QStringLiteral("/latest.tar.xz")));
        DependencyManager manager;
        const QString message = install(manager);
        // Followed, the archive is followed by the two places a checksum could be published.
        QCOMPARE(curlCalls().size(), toFile ? 1 : 3);
        if (toFile) {
            // The prefix tells the two failures apart: had curl followed the redirect, the file's
            // content would have failed later, as an archive, with a different message.
            QVERIFY2(message.startsWith(QStringLiteral("Download failed: ")), qPrintable(message));
            QCOMPARE(tree(toolsDir()), QStringList());
        } else {
            QCOMPARE(message, QString());
            QCOMPARE(tree(toolsDir()), QStringList({"ffmpeg", "ffprobe"}));
        }
    }

    // Both tools are looked for before either is copied, so an archive that lacks one leaves
    // the installed pair as it was. An unpacking folder left by an earlier failed run must not
    // make up for the missing tool.
    void archiveLacksATool()
    {
        installOldTools();
        // A runnable ffprobe from an earlier attempt. If the search for the tools reached this
        // folder, the installation would wrongly go through.
        writeFile(toolsDir() + "/_ffmpeg_extract/earlier/ffprobe", script("ffprobe-stale"), kExecutable);
        const QString stage = dir(QStringLiteral("stage"));
        writeFile(stage + "/pkg/bin/ffmpeg", script("ffmpeg-new"), kExecutable);
        // Two near misses for the search: a file whose name merely begins with ffprobe, and a
        // folder with exactly that name.
        writeFile(stage + "/pkg/bin/ffprobe.txt", "not the tool");
        writeFile(stage + "/pkg/ffprobe/readme", "a folder is not the tool");
        QProcess packer;
        packer.setProcessEnvironment(packingEnvironment());
        packer.setWorkingDirectory(stage);
        packer.start(m_tar, {"cJf", dir(QStringLiteral("lacking.tar.xz")), "pkg"});
        QVERIFY(packer.waitForFinished(60000) && packer.exitCode() == 0);
        useUrl(serve(dir(QStringLiteral("lacking.tar.xz")), QStringLiteral("lacking.tar.xz")));

        DependencyManager manager;
        // The whole message is compared, as it has to name the tool that is missing.
        QCOMPARE(install(manager), QStringLiteral("압축 파일에서 ffprobe 를 찾을 수 없습니다."));
        // ffmpeg was in the archive, yet the old one stays, which shows that it was not copied
        // before ffprobe was missed.
        QCOMPARE(readFile(tool("ffmpeg")), script("ffmpeg-old"));
        QCOMPARE(readFile(tool("ffprobe")), script("ffprobe-old"));

        // And the other way round.
        QFile::remove(stage + "/pkg/bin/ffmpeg");
        // The stage now holds ffprobe but no ffmpeg. The packer below keeps its environment and
        // working folder from the first run.
        writeFile(stage + "/pkg/bin/ffprobe", script("ffprobe-new"), kExecutable);
        QFile::remove(dir(QStringLiteral("lacking.tar.xz")));
        packer.start(m_tar, {"cJf", dir(QStringLiteral("lacking.tar.xz")), "pkg"});
        QVERIFY(packer.waitForFinished(60000) && packer.exitCode() == 0);
        useUrl(serve(dir(QStringLiteral("lacking.tar.xz")), QStringLiteral("lacking2.tar.xz")));
        QCOMPARE(install(manager), QStringLiteral("압축 파일에서 ffmpeg 를 찾을 수 없습니다."));
        QCOMPARE(readFile(tool("ffprobe")), script("ffprobe-old"));
    }

    // Each archive holds both tools and one entry that must not be unpacked. The installation
    // fails, nothing lands outside the unpacking folder, and the installed tools stay.
    void unsafeArchives_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QByteArray>("symlink");
        // "@" stands for the test's own folder, made only when the row runs.
        QTest::newRow("parent folder") << QByteArray("../evil") << QByteArray();
        // The first ".." only undoes pkg; the other two climb two levels above the unpacking
        // folder. The name starts harmlessly, so checking its beginning alone is not enough.
        QTest::newRow("two parents up") << QByteArray("pkg/../../../evil") << QByteArray();
        // Becomes the full path of outside/evil in the test's folder, which the test then expects
        // to be empty.
        QTest::newRow("absolute") << QByteArray("@outside/evil") << QByteArray();
        QTest::newRow("symlink to a system file") << QByteArray("pkg/bin/evil") << QByteArray("/etc/passwd");
        // The link's own place is inside the folder; it is the target that leads out.
        QTest::newRow("symlink out of the folder") << QByteArray("pkg/evil") << QByteArray("@outside");
    }

    void unsafeArchives()
    {
        QFETCH(QByteArray, name);
        QFETCH(QByteArray, symlink);
        // Ends with a slash, so "@outside" turns into the full path of the folder made by init().
        const QByteArray root = QFile::encodeName(m_root->path()) + '/';
        name.replace('@', root);
        symlink.replace('@', root);
        installOldTools();
        const QString archivePath = dir(QStringLiteral("unsafe.tar.xz"));
        // Both good tools come first, so the archive lacks nothing and the last entry is the one
        // reason to refuse it. A symlink entry gets no data, as writeRawTar() sets no size for it.
        writeRawTar(archivePath,
                    {{"pkg/bin/ffmpeg", script("ffmpeg-new"), {}},
                     {"pkg/bin/ffprobe", script("ffprobe-new"), {}},
                     {name, symlink.isEmpty() ? QByteArray("evil") : QByteArray(), symlink}});
        useUrl(serve(archivePath, QStringLiteral("unsafe.tar.xz")));

        DependencyManager manager;
        const QString message = install(manager);
        QVERIFY2(message.startsWith(kArchiveFailure), qPrintable(message));
        QCOMPARE(readFile(tool("ffmpeg")), script("ffmpeg-old"));
        QCOMPARE(readFile(tool("ffprobe")), script("ffprobe-old"));
        QCOMPARE(tree(dir(QStringLiteral("outside"))), QStringList());
        // A failed install leaves nothing behind: neither the archive nor what was unpacked.
        QCOMPARE(QDir(toolsDir()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name),
                 QStringList({"ffmpeg", "ffprobe"}));
        // Looks one level above the tools folder, where an entry that climbs out could have
        // landed. The check at the end does the same for the top of the test's folder.
        QCOMPARE(QDir(dir(QStringLiteral("appdata/QuorvelPro"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList({"tools"}));
        QVERIFY(!QFileInfo::exists(m_root->filePath(QStringLiteral("evil"))));
    }

    void garbageArchive()
    {
        installOldTools();
        // The download itself succeeds; 64 KiB of the letter g have no archive structure, so the
        // failure has to come from unpacking, as the message's prefix confirms.
        m_server->serve(QStringLiteral("/garbage.zip"), QByteArray(64 * 1024, 'g'));
        useUrl(m_server->url(QStringLiteral("/garbage.zip")).toString());
        DependencyManager manager;
        const QString message = install(manager);
        QVERIFY2(message.startsWith(kArchiveFailure), qPrintable(message));
        QCOMPARE(readFile(tool("ffmpeg")), script("ffmpeg-old"));
        QCOMPARE(QDir(toolsDir()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name),
                 QStringList({"ffmpeg", "ffprobe"}));
    }

    void downloadFFprobeAloneDoesNothing()
    {
        // A valid archive is on offer, so a download started by mistake would succeed and show up
        // in the checks below.
        useUrl(serve(pack(QStringLiteral("tar.xz"), kExecutable), QStringLiteral("a.tar.xz")));
        DependencyManager manager;
        DebugLogCapture log;
        waitForTask(manager.downloadFFprobe());
        // Compares the complete log, so any further line fails the test as well.
        QCOMPARE(
            log.lines(),
            QStringList({QStringLiteral("[DependencyManager] Linux: FFprobe already extracted with FFmpeg archive")}));
        QCOMPARE(tree(toolsDir()), QStringList());
        QVERIFY(m_server->requests().isEmpty());
        QCOMPARE(curlCalls(), QStringList());
    }

    // Two installs at once (two command lines, or a window and a command line) share one
    // tools folder: the second is told one is running and touches nothing; the first lands
    // whole tools, and a sweep asked for meanwhile leaves its working folder alone.
    void secondInstallMeanwhileIsRefused()
    {
        installOldTools();
        LoopbackHttpServer::Response slow{200, readFile(pack(QStringLiteral("tar.xz"), kExecutable))};
        // Half the size per second makes the transfer last about two seconds, time enough for the
        // steps below. The lower bound keeps the rate from becoming 0 for a tiny body.
        slow.bytesPerSecond = std::max<qint64>(slow.body.size() / 2, 1);
        m_server->serve(QStringLiteral("/slow.tar.xz"), slow);
        useUrl(m_server->url(QStringLiteral("/slow.tar.xz")).toString());

        DependencyManager first;
        // Not empty at first, so that an installation that never ends cannot pass for a successful
        // one.
        QString firstMessage = QStringLiteral("not finished");
        bool firstDone = false;
        // Starts the first installation without waiting for it. The lambda takes parameters and
        // captures nothing, because the closure is gone after this statement while the coroutine
        // still runs. The referenced variables must outlive the coroutine.
        [](DependencyManager &manager, QString &message, bool &done) -> QCoro::Task<> {
            try {
                co_await manager.downloadFFmpeg();
                message.clear();
            } catch (const InstallerException &error) {
                message = error.message();
            }
            done = true;
        }(first, firstMessage, firstDone);
        // Runs the event loop until the lock appears, the sign that the first installation has
        // begun.
        QTRY_VERIFY(QFileInfo::exists(toolsDir() + QStringLiteral("/.install.lock")));
        // Hidden is required for names with a leading dot. The pattern's hyphen keeps
        // .install.lock out, so just the working folder is counted.
        const QStringList working = QDir(toolsDir())
                                        .entryList({QStringLiteral(".install-*")},
                                                   QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
        QCOMPARE(working.size(), 1);

        DependencyManager second;
        const QString refusal = install(second);
        // Both managers live in this process, so the PID reported for the running installation is
        // the test's own.
        QVERIFY2(refusal.startsWith(QStringLiteral("다른 FFmpeg 설치가 이미 진행 중입니다 (PID %1)")
                                        .arg(QCoreApplication::applicationPid())),
                 qPrintable(refusal));
        // Called while the first installation still downloads; its working folder must survive, or
        // the archive would vanish under it.
        DependencyManager::removeLeftovers(toolsDir());
        QVERIFY(QFileInfo(toolsDir() + QLatin1Char('/') + working.first()).isDir());
        // The download is still going on, so the old tools must be in place until the new ones are
        // complete.
        QCOMPARE(readFile(tool("ffmpeg")), script("ffmpeg-old"));

        QTRY_VERIFY_WITH_TIMEOUT(firstDone, 30000);
        QCOMPARE(firstMessage, QString());
        // With the first installation done, the lock and its working folder must be gone too.
        QCOMPARE(tree(toolsDir()), QStringList({"ffmpeg", "ffprobe"}));
        QCOMPARE(run(tool("ffmpeg")), QByteArray("ffmpeg-new\n"));
        QCOMPARE(run(tool("ffprobe")), QByteArray("ffprobe-new\n"));
    }

    // What killed installs left, under today's names and those of earlier versions, goes at
    // the next install; the new tools are all that remains.
    void leftoversOfKilledInstallsAreSwept()
    {
        installOldTools();
        // A working folder with a partly loaded archive and a partly unpacked tool. Its lock,
        // written next, names a PID above the Linux maximum of 4194304, so no such process can
        // exist, and this machine's host name, so that the PID can be judged here.
        writeFile(tool(".install-k1lled00/ffmpeg_linux.tar.xz"), "partial");
        writeFile(tool(".install-k1lled00/unpacked/pkg/bin/ffmpeg"), "partial");
        // The lock of a process of this machine that has ended.
        writeFile(tool(".install-k1lled00.lock"),
                  "999999999\n" + QCoreApplication::applicationName().toUtf8() + '\n'
                      + QSysInfo::machineHostName().toUtf8() + '\n');
        // These names lie directly in the tools folder, with no lock beside them, and have to go
        // as well.
        writeFile(tool("ffmpeg_linux.tar.xz"), "partial");
        writeFile(tool("ffmpeg_linux.tar.xz.headers"), "HTTP/1.1 200 OK\r\n");
        writeFile(tool("_ffmpeg_extract/pkg/bin/ffmpeg"), "partial");
        writeFile(tool("ffmpeg.new"), "partial");
        useUrl(serve(pack(QStringLiteral("tar.xz"), kExecutable), QStringLiteral("a.tar.xz")));
        DependencyManager manager;
        QCOMPARE(install(manager), QString());
        QCOMPARE(tree(toolsDir()), QStringList({"ffmpeg", "ffprobe"}));
        QCOMPARE(run(tool("ffmpeg")), QByteArray("ffmpeg-new\n"));
    }

    // A cancel while the archive arrives, or a tool in it that does not run: the install
    // fails, the tools that were there stay, and nothing of the attempt is left.
    void failedAttemptsKeepTheWorkingTools_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("message");
        QTest::newRow("cancelled") << "cancel"
                                   << "설치를 취소했습니다.";
        // The 3 is the exit code of the ffprobe script that the test packs for this row.
        QTest::newRow("ffprobe does not run") << "broken"
                                              << "압축 파일의 ffprobe 를 실행할 수 없습니다: 종료 코드 3";
    }

    void failedAttemptsKeepTheWorkingTools()
    {
        QFETCH(QString, how);
        QFETCH(QString, message);
        installOldTools();
        const QString stage = dir(QStringLiteral("stage"));
        if (how == QLatin1String("broken")) {
            writeFile(stage + "/pkg/bin/ffmpeg", script("ffmpeg-new"), kExecutable);
            // ffmpeg is fine and only ffprobe fails when run, so both have to be tried before
            // either replaces an installed one.
            writeFile(stage + "/pkg/bin/ffprobe", "#!/bin/sh\nexit 3\n", kExecutable);
            QProcess packer;
            packer.setProcessEnvironment(packingEnvironment());
            packer.setWorkingDirectory(stage);
            packer.start(m_tar, {"cJf", dir(QStringLiteral("broken.tar.xz")), "."});
            QVERIFY(packer.waitForFinished(60000) && packer.exitCode() == 0);
            useUrl(serve(dir(QStringLiteral("broken.tar.xz")), QStringLiteral("broken.tar.xz")));
        } else {
            LoopbackHttpServer::Response slow{200, readFile(pack(QStringLiteral("tar.xz"), kExecutable))};
            // About four seconds for the whole body, so that bytes are reported, and the cancel
            // happens, well before the end.
            slow.bytesPerSecond = std::max<qint64>(slow.body.size() / 4, 1);
            m_server->serve(QStringLiteral("/slow.tar.xz"), slow);
            useUrl(m_server->url(QStringLiteral("/slow.tar.xz")).toString());
        }
        DependencyManager manager;
        // The first report of received bytes triggers the cancel, which puts it in the middle of
        // the transfer. Later reports would just call it again.
        if (how == QLatin1String("cancel"))
            connect(&manager, &DependencyManager::downloadBytes, &manager, &DependencyManager::cancel);
        QCOMPARE(install(manager), message);
        QCOMPARE(tree(toolsDir()), QStringList({"ffmpeg", "ffprobe"}));
        QCOMPARE(readFile(tool("ffmpeg")), script("ffmpeg-old"));
        QCOMPARE(readFile(tool("ffprobe")), script("ffprobe-old"));
    }

    // A server that sends just above the stall rate would take a day for the archive: the
    // install gives up once the pace is clear, says why, and leaves nothing.
    void tricklingServerIsGivenUp()
    {
        // Shortens the time the installer takes to judge the pace, so it must be set before
        // install(). It is unset right after that call, ahead of the checks, because a failing
        // check leaves the function.
        qputenv("QUORVEL_DOWNLOAD_STALL_SECONDS", "2");
        LoopbackHttpServer::Response trickle{200, QByteArray(100 * 1024 * 1024, 'x')};
        // 104857600 bytes at 1200 a second take about 87381 seconds, a little over 24 hours.
        trickle.bytesPerSecond = 1200;
        m_server->serve(QStringLiteral("/trickle.tar.xz"), trickle);
        useUrl(m_server->url(QStringLiteral("/trickle.tar.xz")).toString());
        DependencyManager manager;
        QElapsedTimer clock;
        clock.start();
        const QString message = install(manager);
        qunsetenv("QUORVEL_DOWNLOAD_STALL_SECONDS");
        QVERIFY2(message.startsWith(QStringLiteral("Download failed: 서버가 너무 느려 다운로드를 멈췄습니다: ")),
                 qPrintable(message));
        QVERIFY2(message.contains(QStringLiteral("시간 걸립니다.")), qPrintable(message));
        // Leaves room for a slow machine, yet is far below what the transfer itself would need.
        QVERIFY2(clock.elapsed() < 15000, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(tree(toolsDir()), QStringList());
    }

    // A few megabytes sent in pieces: curl redraws its bar several times and each redraw
    // reaches the signal as a fraction, never going back, ending at exactly 1.
    void reportsProgress()
    {
        // Random bytes hardly compress, so the archive stays about as large as its content. The
        // fixed seed gives the same bytes in each run; 3145728 bytes are filled as 786432 numbers
        // of four bytes.
        QByteArray noise(3 * 1024 * 1024, Qt::Uninitialized);
        QRandomGenerator generator(42);
        generator.fillRange(reinterpret_cast<quint32 *>(noise.data()), noise.size() / 4);
        PacedServer paced;
        // "exit 0" ends the script before the shell gets to the noise behind it, so the tool still
        // runs cleanly and prints its word.
        paced.body = readFile(
            pack(QStringLiteral("tar.xz"), kExecutable, true, script("ffmpeg-new") + "exit 0\n" + noise));
        // Makes sure that xz did not shrink the body, which would leave too few pieces for several
        // redraws.
        QVERIFY(paced.body.size() > 3 * 1000 * 1000);
        useUrl(paced.url(QStringLiteral("/big.tar.xz")));

        DependencyManager manager;
        // Has to exist before install(), since a spy records only what is emitted after it is
        // made.
        QSignalSpy progress(&manager, &DependencyManager::downloadProgress);
        QCOMPARE(install(manager), QString());
        QCOMPARE(run(tool("ffmpeg")), QByteArray("ffmpeg-new\n"));

        QList<double> fractions;
        for (const auto &arguments : progress)
            fractions << arguments.at(0).toDouble();
        // Comes before last(), which must not be called on an empty list. Three is the final 1 and
        // at least two values on the way.
        QVERIFY2(fractions.size() >= 3, qPrintable(QString::number(fractions.size())));
        QCOMPARE(fractions.last(), 1.0);
        // Counts the values strictly between 0 and 1. Without it, a run that reported just 0 and 1
        // several times over would pass.
        int below = 0;
        for (qsizetype i = 0; i < fractions.size(); ++i) {
            QVERIFY(fractions[i] >= 0.0 && fractions[i] <= 1.0);
            // Equal neighbours are allowed, as the bar may be redrawn without having moved.
            if (i > 0)
                QVERIFY2(fractions[i] >= fractions[i - 1], qPrintable(QString::number(i)));
            below += fractions[i] > 0.0 && fractions[i] < 1.0;
        }
        QVERIFY2(below >= 2, qPrintable(QString::number(below)));
    }
};

QTEST_GUILESS_MAIN(TestDependencyManager)
#include "tst_dependency_manager.moc"
