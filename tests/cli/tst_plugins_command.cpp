/*
 * Drives the plugins commands against a local HTTP server and checks exit codes, both output
 * streams and the files left in the plugin folder. Most tests call the command line inside this
 * process through run(); the concurrency test starts two real CLI processes instead. Each test
 * first tells the World's server what to serve, then runs commands, then compares. The helpers
 * turn listings, folder trees and installed.json into sorted or normalised lists, so one
 * comparison also reveals entries that should not be there.
 */
#include "../plugins/plugin_fixture.h"
#include "cli/command_table.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTest>
#include <QTextStream>

using namespace pluginfixture;

namespace {

struct Run
{
    // Starts at a value that none of the expected codes (0, 1 and 2) equals.
    int code = -1;
    QString out;
    QString err;
};

// Puts "plugins" in front of the arguments and runs the command in this process, so environment
// changes made by a test apply to it directly. State held by singletons also carries over from one
// call to the next.
Run run(const QStringList &args)
{
    Run result;
    // Both streams write into strings inside result, which therefore has to be declared first and
    // outlive them.
    QTextStream out(&result.out);
    QTextStream err(&result.err);
    result.code = runCommandLine(QStringList{QStringLiteral("plugins")} + args, out, err);
    out.flush();
    err.flush();
    return result;
}

// The list's rows as single-spaced text, so the test does not depend on column widths.
QStringList rows(const QString &listing)
{
    // A line such as "tool   1.0.0   installed" becomes "tool 1.0.0 installed"; empty lines are
    // dropped, so the final newline adds no row.
    QStringList lines;
    for (const QString &line : listing.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        lines << line.simplified();
    return lines;
}

// Every path below a folder, relative and sorted, hidden ones included.
QStringList tree(const QString &folder)
{
    QStringList paths;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        paths << QDir(folder).relativeFilePath(it.next());
    // The iterator promises no order, so sorting is what makes the list comparable.
    paths.sort();
    return paths;
}

// The ids recorded in installed.json.
QStringList recordedIds(const QString &installedFile)
{
    QStringList ids;
    // With exceptions switched off, broken JSON comes back as a discarded value that the next
    // check can turn into a marker.
    const auto json = nlohmann::ordered_json::parse(readFile(installedFile).toStdString(), nullptr, false);
    // The marker is no plugin ID, so an unreadable file fails the comparison with a telling text
    // and cannot pass for an empty record.
    if (json.is_discarded() || !json.contains("plugins"))
        return {QStringLiteral("(unreadable)")};
    for (const auto &entry : json.at("plugins"))
        ids << QString::fromStdString(entry.at("manifest").at("id").get<std::string>());
    // Duplicates are kept on purpose of the comparison: a plugin recorded twice gives a longer
    // list than expected.
    ids.sort();
    return ids;
}

} // namespace

class TestPluginsCommand : public QObject
{
    Q_OBJECT

    std::unique_ptr<World> m_world;

private Q_SLOTS:
    // Qt Test calls init and cleanup around every test function and every data row, so no row sees
    // the server routes or plugins of another World.
    void init() { m_world = std::make_unique<World>(); }
    void cleanup() { m_world.reset(); }

    void listsBuiltInPairWithoutServer()
    {
        // Listening on port 0 lets the system pick a free port. Once the probe is closed nothing
        // listens there, so the connection is refused at once. The number has to be read before
        // closing.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        const quint16 port = probe.serverPort();
        probe.close();
        qputenv("QUORVEL_PLUGIN_CATALOGUE_URL", QByteArray("http://127.0.0.1:") + QByteArray::number(port) + "/p.json");

        const Run r = run({QStringLiteral("list")});
        QCOMPARE(r.code, 0);
        QCOMPARE(rows(r.out),
                 QStringList({QStringLiteral("whisper 1.0.0 음성 인식 not installed"),
                              QStringLiteral("demucs 1.0.0 음원 분리 not installed")}));
        // Only the text up to the bracket is compared; the reason inside it is left open here.
        QVERIFY2(r.err.startsWith(QLatin1String("quorvel plugins: the plugin catalogue could not be loaded (")),
                 qPrintable(r.err));
    }

    // The built-in pair stands in for a catalogue that cannot be had, and one line on standard
    // error says so and why; the exit code stays 0. The catalogue's temporary folder is gone
    // whatever happened.
    // Catalogue text reaches the terminal with its control characters shown, never acting on
    // it; an entry with a wrongly typed field is left out and named, the others listed.
    void catalogueTextCannotTakeOverTheTerminal()
    {
        // The doubled backslashes leave JSON escapes in the document, so real escape and bell
        // characters appear only once the catalogue is parsed. The second entry has a number as
        // its version; the third has no version at all, which is allowed.
        m_world->server.serve(QStringLiteral("/plugins.json"),
                              QByteArray("{\"plugins\": [{\"id\": \"tool\", \"version\": "
                                         "\"1.0.0\\u001b]0;TITLE\\u0007\\u001b[2J\"},"
                                         " {\"id\": \"bad\", \"version\": 2}, {\"id\": \"other\"}]}"));
        const Run r = run({QStringLiteral("list")});
        QCOMPARE(r.code, 0);
        const QStringList lines = rows(r.out);
        // Three entries give two rows, as "bad" is left out.
        QCOMPARE(lines.size(), 2);
        // Each control character shows as a hex escape, so ESC reads \x1b and BEL reads \x07,
        // while the harmless characters between them stay as they are.
        QVERIFY2(lines.first().startsWith(QStringLiteral("tool 1.0.0\\x1b]0;TITLE\\x07\\x1b[2J ")), qPrintable(r.out));
        QVERIFY(lines.last().startsWith(QStringLiteral("other ")));
        QVERIFY2(r.err.startsWith(QStringLiteral("quorvel plugins: left out of the catalogue: entry 2 (\"bad\"): ")),
                 qPrintable(r.err));
        // Standard error is checked as well, because its message quotes text from the catalogue.
        for (const QString &text : {r.out, r.err})
            QVERIFY(!text.contains(QChar(0x1b)) && !text.contains(QChar(0x07)));
    }

    void catalogueFailureIsReported_data()
    {
        QTest::addColumn<QByteArray>("document"); // empty: nothing served (404)
        QTest::addColumn<QString>("reason");
        QTest::newRow("HTTP 404") << QByteArray() << "cannot download";
        QTest::newRow("invalid JSON") << QByteArray("{\"plugins\": [") << "it is not a usable catalogue";
        QTest::newRow("not an object") << QByteArray("[]") << "must be an object";
        // 409,600 opening brackets and no closing one: the depth limit has to be reported before
        // the missing end.
        QTest::newRow("400 KB of nested lists") << QByteArray(400 * 1024, '[') << "nested more than 64 levels deep";
        // Each pair of brackets becomes a list holding an object, so 204,800 brackets turn into
        // 102,400 such pairs. This shows that the depth limit counts both kinds of nesting
        // together.
        QTest::newRow("nested objects and lists")
            << QByteArray("{\"plugins\":").append(QByteArray(200 * 1024, '[').replace("[[", "[{\"a\":"))
            << "nested more than 64 levels deep";
    }

    void catalogueFailureIsReported()
    {
        QFETCH(QByteArray, document);
        QFETCH(QString, reason);
        if (!document.isEmpty())
            m_world->server.serve(QStringLiteral("/plugins.json"), document);
        // A temporary folder of its own makes leftovers visible: whatever is in it after the run
        // came from this command.
        const QString temp = m_world->folder(QStringLiteral("tmp"));
        const QByteArray savedTemp = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(temp));
        const Run r = run({QStringLiteral("list")});
        // The saved value goes back before the first check, because a failed check returns from
        // the function and would skip it.
        qputenv("TMPDIR", savedTemp);

        QCOMPARE(r.code, 0);
        QCOMPARE(rows(r.out).size(), 2);
        const QStringList lines = r.err.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // Exactly one line, so the reason may not spill over into further lines either.
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().startsWith(QLatin1String("quorvel plugins: the plugin catalogue could not be loaded (")),
                 qPrintable(r.err));
        QVERIFY2(lines.first().contains(reason), qPrintable(r.err));
        QVERIFY2(lines.first().endsWith(QLatin1String("); listing the built-in plugins")), qPrintable(r.err));
        // Hidden entries count too, so a leftover whose name starts with a dot is also noticed.
        QCOMPARE(QDir(temp).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    }

    // Takes one plugin through its whole life. The stages depend on each other: every one starts
    // from the files and the catalogue the stage before left, so their order matters.
    void installListUpdateRemove()
    {
        const QByteArray v1 = zip({{"tool.bin", "1"}});
        // The checksum belongs to exactly these archive bytes. The category is given as a key; the
        // table shows its Korean label, while the JSON output keeps the key.
        m_world->serveCatalogue({entry(QStringLiteral("tool"),
                                       {{"download_url", m_world->serveArchive(QStringLiteral("tool"), v1)},
                                        {"sha256", sha256(v1).toStdString()},
                                        {"category", "videoProcessing"}})});
        Run r = run({QStringLiteral("install"), QStringLiteral("tool")});
        QCOMPARE(r.code, 0);
        const QString folder = m_world->pluginDirectory() + QStringLiteral("/tool");
        // The outcome on standard output; the steps on the way on standard error, a line each
        // where standard error is no terminal.
        QCOMPARE(rows(r.out), QStringList{QStringLiteral("tool 1.0.0: ") + folder});
        // Downloading fills the first half of the progress and unpacking the second, hence 50%
        // both at the end of one step and at the start of the next.
        QCOMPARE(rows(r.err),
                 QStringList({QStringLiteral("[tool] 0% 다운로드 중..."), QStringLiteral("[tool] 50% 다운로드 완료"),
                              QStringLiteral("[tool] 50% 압축 해제 중..."), QStringLiteral("[tool] 100% 설치 완료")}));
        QCOMPARE(rows(run({QStringLiteral("list")}).out),
                 QStringList{QStringLiteral("tool 1.0.0 영상 처리 installed")});
        // Compared as raw text without rows(), so the order of the fields, the spacing and the
        // single closing newline are all fixed by this check.
        QCOMPARE(
            run({QStringLiteral("list"), QStringLiteral("--json")}).out,
            QStringLiteral("{\"id\":\"tool\",\"name\":\"tool\",\"version\":\"1.0.0\",\"category\":\"videoProcessing\","
                           "\"status\":\"installed\"}\n"));

        // A new process sees a newer catalogue.
        PluginManagerSingleton::resetForTesting();
        // The archive has the same file name inside but different content, so the check after the
        // update can tell which version is on disk.
        const QByteArray v2 = zip({{"tool.bin", "2"}});
        m_world->server.serve(QStringLiteral("/archives/tool-2.zip"), v2);
        // The entry passes no category this time, and the listing shows 기타 for it. The newer
        // version number against the recorded 1.0.0 is what turns the status into "update
        // available".
        m_world->serveCatalogue({entry(
            QStringLiteral("tool"),
            {{"version", "1.1.0"},
             {"download_url", m_world->server.url(QStringLiteral("/archives/tool-2.zip")).toString().toStdString()}})});
        QCOMPARE(rows(run({QStringLiteral("list")}).out),
                 QStringList{QStringLiteral("tool 1.1.0 기타 update available")});
        r = run({QStringLiteral("update"), QStringLiteral("tool")});
        QCOMPARE(r.code, 0);
        // The new version is fetched first; the old one makes way only when it is ready.
        QCOMPARE(rows(r.out), QStringList{QStringLiteral("tool 1.1.0: ") + folder});
        QCOMPARE(rows(r.err),
                 QStringList({QStringLiteral("[tool] 0% 다운로드 중..."), QStringLiteral("[tool] 50% 다운로드 완료"),
                              QStringLiteral("[tool] 50% 압축 해제 중..."), QStringLiteral("[tool] 100% 설치 완료")}));
        // Proves that the content was replaced, not just the recorded version.
        QCOMPARE(readFile(folder + QStringLiteral("/tool.bin")), QByteArray("2"));

        r = run({QStringLiteral("remove"), QStringLiteral("tool")});
        QCOMPARE(r.code, 0);
        QVERIFY(!QFileInfo::exists(folder));
        // The catalogue still offers the plugin, so it stays listed, now with the catalogue's
        // version and as not installed.
        QCOMPARE(rows(run({QStringLiteral("list")}).out), QStringList{QStringLiteral("tool 1.1.0 기타 not installed")});
    }

    // Two `quorvel plugins install` processes at once, in the environment this test set up.
    // The server holds the catalogue until both have asked for it, so both have read
    // installed.json before either writes it, and then holds the archive until both want it,
    // so they unpack and record at the same moment.
    void concurrentInstalls_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::newRow("different plugins: both are recorded") << "alpha"
                                                              << "beta";
        QTest::newRow("the same plugin: listed if and only if its folder is there") << "alpha"
                                                                                    << "alpha";
    }

    void concurrentInstalls()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        // The first entry is a folder, marked by the third value. The 200,000-byte file allows a
        // check at the end that unpacking was complete.
        const QByteArray archive = zip({{"bin/", {}, true}, {"bin/tool", QByteArray(200'000, 'x')}, {"README", "r"}});
        LoopbackHttpServer::Response shared{200, archive};
        // Both catalogue entries point at this one address, so the count of two is reached whether
        // the processes install the same plugin or different ones.
        shared.holdUntil = 2;
        m_world->server.serve(QStringLiteral("/archives/shared.zip"), shared);
        const std::string url = m_world->server.url(QStringLiteral("/archives/shared.zip")).toString().toStdString();
        LoopbackHttpServer::Response list{
            200,
            catalogue(
                {entry(QStringLiteral("alpha"), {{"download_url", url}, {"sha256", sha256(archive).toStdString()}}),
                 entry(QStringLiteral("beta"), {{"download_url", url}, {"sha256", sha256(archive).toStdString()}})})};
        list.holdUntil = 2;
        m_world->server.serve(QStringLiteral("/plugins.json"), list);

        // Real processes are needed: inside this one, both installs would share the same
        // singletons and could not show how separate processes treat installed.json.
        QProcess a;
        QProcess b;
        a.start(QStringLiteral(QUORVEL_CLI_PATH), {QStringLiteral("plugins"), QStringLiteral("install"), first});
        b.start(QStringLiteral(QUORVEL_CLI_PATH), {QStringLiteral("plugins"), QStringLiteral("install"), second});
        // Waits until both have ended, in whichever order, for at most 60 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(a.state() == QProcess::NotRunning && b.state() == QProcess::NotRunning, 60'000);
        QStringList errors;
        for (const QString &line : QString::fromUtf8(a.readAllStandardError() + b.readAllStandardError())
                                       .split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            // A line such as "[alpha] 50% ..." is a progress step and is skipped. Any other line
            // counts as an error, even if both processes exit with 0.
            if (!QRegularExpression(QStringLiteral("^\\[\\w+\\] \\d+% ")).match(line).hasMatch())
                errors << line; // anything but the progress steps
        }
        QCOMPARE(a.exitCode(), 0);
        QCOMPARE(b.exitCode(), 0);
        QCOMPARE(errors, QStringList());
        // Two requests show that each process fetched the archive itself, so the two installs
        // really did overlap, also for the same plugin.
        QCOMPARE(m_world->server.requests().count(QStringLiteral("/archives/shared.zip")), 2);

        QStringList expected{first, second};
        // Installing "alpha" twice must leave one record, so the expected list shrinks to one ID.
        expected.removeDuplicates();
        expected.sort();
        QCOMPARE(recordedIds(m_world->installedFile()), expected);
        // For "alpha" alone the full tree is alpha, alpha/README, alpha/bin, alpha/bin/tool and
        // installed.json.
        QStringList files{QStringLiteral("installed.json")};
        for (const QString &id : expected)
            files << id << id + QStringLiteral("/README") << id + QStringLiteral("/bin")
                  << id + QStringLiteral("/bin/tool");
        files.sort();
        // Each recorded plugin has its folder, whole; nothing else is there (no working folder,
        // no lock).
        QCOMPARE(tree(m_world->pluginDirectory()), files);
        // The tree compares names only; the size shows that neither process left the file cut
        // short.
        for (const QString &id : expected)
            QCOMPARE(QFileInfo(m_world->pluginDirectory() + QLatin1Char('/') + id + QStringLiteral("/bin/tool")).size(),
                     200'000);
    }

    // Servers that stall, never answer, or never stop sending: `plugins list` falls back to
    // the built-in pair and `plugins install` fails, both within seconds (the stall limit is
    // shortened to 2 s here) and without filling the disk. An archive may exceed its declared
    // size by a margin, not more.
    void downloadsThatDoNotEnd_data()
    {
        QTest::addColumn<QString>("target"); // "catalogue" or "archive"
        // The test body turns each of these words into a server response; one that matches no
        // named behaviour is treated as an archive size.
        QTest::addColumn<QString>("behaviour");
        QTest::addColumn<QString>("reason"); // empty: the command succeeds
        QTest::newRow("catalogue stalls") << "catalogue"
                                          << "stall"
                                          << "Operation too slow";
        QTest::newRow("catalogue never answers") << "catalogue"
                                                 << "silent"
                                                 << "Operation too slow";
        QTest::newRow("catalogue without end") << "catalogue"
                                               << "endless"
                                               << "the download is larger than 50.0 MB";
        QTest::newRow("catalogue trickles") << "catalogue"
                                            << "trickle"
                                            << "서버가 너무 느려 다운로드를 멈췄습니다";
        QTest::newRow("archive stalls") << "archive"
                                        << "stall"
                                        << "Operation too slow";
        QTest::newRow("archive never answers") << "archive"
                                               << "silent"
                                               << "Operation too slow";
        // The archive is declared as 1 MB and cut off at 2.1 MB. That limit lies between the last
        // two rows: 1.5 MB still installs, 3 MB does not.
        QTest::newRow("archive without end") << "archive"
                                             << "endless"
                                             << "the download is larger than 2.1 MB";
        QTest::newRow("archive trickles") << "archive"
                                          << "trickle"
                                          << "서버가 너무 느려 다운로드를 멈췄습니다";
        QTest::newRow("archive far larger than declared") << "archive"
                                                          << "3 MB"
                                                          << "Maximum file size exceeded";
        QTest::newRow("archive a little larger than declared") << "archive"
                                                               << "1.5 MB" << QString();
    }

    void downloadsThatDoNotEnd()
    {
        QFETCH(QString, target);
        QFETCH(QString, behaviour);
        QFETCH(QString, reason);
        const QByteArray savedStall = qgetenv("QUORVEL_DOWNLOAD_STALL_SECONDS");
        // Has to be set before the command runs. The longer the limit, the closer the stalling
        // rows would come to the 15-second bound checked below.
        qputenv("QUORVEL_DOWNLOAD_STALL_SECONDS", "2");

        LoopbackHttpServer::Response response;
        if (behaviour == QLatin1String("stall")) {
            // The stall point is far below the size of the body, so the transfer begins but cannot
            // complete.
            response.body = QByteArray(100'000, 'x');
            response.stallAfter = 1000;
        } else if (behaviour == QLatin1String("silent")) {
            response.holdUntil = 1000; // never answered while curl waits
        } else if (behaviour == QLatin1String("endless")) {
            response.endless = true;
        } else if (behaviour == QLatin1String("trickle")) {
            // Just above the stall rate: hours for the whole body (within the catalogue's cap).
            response.body = QByteArray(target == QLatin1String("catalogue") ? 10 * 1024 * 1024 : 100 * 1024 * 1024,
                                       'x');
            // At this rate 10 MB take about 8,700 seconds, or 2.4 hours, and 100 MB take about a
            // day. Bytes keep arriving, so a check for silence alone would not end the download.
            response.bytesPerSecond = 1200;
        } else {
            // A real archive padded to the size named by the row; its declared size is 1 MB.
            const qsizetype size = behaviour == QLatin1String("3 MB") ? 3 * 1024 * 1024 : 1536 * 1024;
            QByteArray noise(size, '\0');
            // Random, so the archive is as large as its content.
            QRandomGenerator random(7);
            // Fills the buffer in 32-bit words. Both sizes divide by four (1,572,864 bytes are
            // 393,216 words), so no byte is left unfilled, and the fixed seed gives the same
            // archive on each run.
            random.fillRange(reinterpret_cast<quint32 *>(noise.data()), noise.size() / 4);
            response.body = zip({{"padding.bin", noise}});
        }
        const QString route = QStringLiteral("/archives/big.zip");
        if (target == QLatin1String("catalogue")) {
            m_world->server.serve(QStringLiteral("/plugins.json"), response);
        } else {
            m_world->server.serve(route, response);
            // Only the trickling body is larger than 50 MB, and it is declared with its true size,
            // so that row ends because of its speed and not its size. All other archive rows
            // declare 1 MB, whatever the server really sends.
            m_world->serveCatalogue({entry(
                QStringLiteral("big"),
                {{"download_url", m_world->server.url(route).toString().toStdString()},
                 {"download_size", response.body.size() > 50 * 1024 * 1024 ? response.body.size() : 1024 * 1024}})});
        }

        QElapsedTimer clock;
        clock.start();
        const QStringList args = target == QLatin1String("catalogue")
            ? QStringList{QStringLiteral("list")}
            : QStringList{QStringLiteral("install"), QStringLiteral("big")};
        const Run r = run(args);
        const qint64 took = clock.elapsed();
        // Restored ahead of the checks, since a failing one leaves the function early.
        qputenv("QUORVEL_DOWNLOAD_STALL_SECONDS", savedStall);

        // Well above the 2-second stall limit, to allow for slow machines, yet far below the hours
        // a trickling body would need.
        QVERIFY2(took < 15'000, qPrintable(QString::number(took)));
        if (target == QLatin1String("catalogue")) {
            QCOMPARE(r.code, 0);
            QCOMPARE(rows(r.out).size(), 2); // the built-in pair
            QVERIFY2(r.err.startsWith(QLatin1String("quorvel plugins: the plugin catalogue could not be loaded (")),
                     qPrintable(r.err));
            QVERIFY2(r.err.contains(reason), qPrintable(r.err));
            // The server counts what it sent, which can be more than the client accepted, so the
            // bound sits above the 50 MB limit.
            QVERIFY(m_world->server.endlessBytesSent() <= 64LL * 1024 * 1024);
            // Catalogue rows end here because the list command succeeds with its fallback; what
            // follows is about installs.
            return;
        }
        if (reason.isEmpty()) {
            QCOMPARE(r.code, 0);
            // A little over the declared size is accepted, and the plugin is really unpacked, not
            // just reported as installed.
            QVERIFY(QFileInfo(m_world->pluginDirectory() + QStringLiteral("/big/padding.bin")).isFile());
            return;
        }
        QCOMPARE(r.code, 1);
        // The progress steps share standard error with the failure, so only the last line is the
        // message to check.
        const QString failure = r.err.split(QLatin1Char('\n'), Qt::SkipEmptyParts).last(); // after the steps
        QVERIFY2(failure.startsWith(QStringLiteral("quorvel: plugins: big: 내려받지 못했습니다.")), qPrintable(r.err));
        QVERIFY2(failure.contains(reason), qPrintable(r.err));
        QVERIFY(m_world->server.endlessBytesSent() <= 8LL * 1024 * 1024);
        // A failed install leaves nothing at all: no partial archive, no plugin folder and no
        // installed.json.
        QCOMPARE(tree(m_world->pluginDirectory()), QStringList());
    }

    void failures_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        // The start of standard error, not all of it; rows may stop before text that varies. Code
        // 1 stands for an operation that failed, code 2 for a command line that was not
        // understood.
        QTest::addColumn<QString>("err");
        QTest::newRow("unknown id")
            << QStringList{"install", "nope"} << 1
            << "quorvel: plugins: nope: 그런 확장 기능이 없습니다. 확장 기능 목록에서 이름을 확인하세요. "
               "(Plugin not found: nope)\n";
        // "whisper" is known from the built-in pair even without a catalogue, so this row gets
        // past the ID lookup that stops "nope" and fails at the download.
        QTest::newRow("download fails") << QStringList{"install", "whisper"} << 1
                                        << "quorvel: plugins: whisper: 내려받지 못했습니다. ";
        QTest::newRow("remove what is not there")
            << QStringList{"remove", "whisper"} << 1 << "quorvel plugins: 'whisper' is not installed\n";
        QTest::newRow("no operation") << QStringList{} << 2
                                      << "quorvel plugins: an operation is missing\nUsage: quorvel plugins OPERATION";
        QTest::newRow("missing id") << QStringList{
            "install"} << 2 << "quorvel plugins install: a plugin ID is missing\nUsage: quorvel plugins install ID\n";
        QTest::newRow("unknown operation")
            << QStringList{"run", "whisper"} << 2 << "quorvel plugins: unknown operation 'run'\nUsage: quorvel plugins";
    }

    void failures()
    {
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QFETCH(QString, err);
        const Run r = run(args); // no catalogue and no archives served
        QCOMPARE(r.code, code);
        QString said; // standard error without the progress steps before the failure
        // Empty parts are kept here, unlike in the other tests, so the newlines inside a usage
        // message survive and can be compared. The text gains one extra newline at its end, which
        // a comparison of the start does not notice.
        for (const QString &line : r.err.split(QLatin1Char('\n'))) {
            if (!QRegularExpression(QStringLiteral("^\\[\\w+\\] \\d+% ")).match(line).hasMatch())
                said += line + QLatin1Char('\n');
        }
        // On failure the unfiltered text is shown, progress steps included.
        QVERIFY2(said.startsWith(err), qPrintable(r.err));
    }
};

// The commands and the server need an application object but no window system, so this test also
// runs without a display.
QTEST_GUILESS_MAIN(TestPluginsCommand)
#include "tst_plugins_command.moc"
