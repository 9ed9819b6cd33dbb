/*
 * Drives the plugin manager from catalogue to disk against a loopback web server and a temporary
 * folder, and checks three outward signs: the events it sends, the requests the server saw and the
 * files left in the plugin folder. A test first serves its catalogue and archives and writes its
 * starting files, then starts the manager through ready(), and attaches a Recorder just before the
 * step whose events it compares. Events sent before the Recorder exists are not seen, so that
 * order matters. resetForTesting() followed by ready() stands for a new process that has nothing
 * but the files on disk to go by. Failures are compared through their text form, so the expected
 * strings here pin the wording of the messages.
 */
#include "base/platform/plugin_platform.h"
#include "base/platform/work_folder.h"
#include "base/support/wait_for_task.h"
#include "plugin_fixture.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QSysInfo>
#include <QTcpServer>
#include <QTest>

using namespace pluginfixture;
using Json = nlohmann::ordered_json;

namespace {

// Everything the manager broadcasts, in order, as text: "whisper 0.5 다운로드 완료" or "changed".
class Recorder
{
public:
    // Hears only what is sent after it is constructed. Tests that expect the catalogue's own
    // "changed" build it before initialize(); tests about one install build it after ready(), so
    // that event stays out of the list.
    explicit Recorder(PluginManager &manager)
    {
        // One decimal keeps the text stable for comparison: a progress of 0.5 reads "0.5" and a
        // plain 0 reads "0.0".
        QObject::connect(&manager, &PluginManager::progressReported, &m_context, [this](const PluginProgress &p) {
            events << p.pluginId + QLatin1Char(' ') + QString::number(p.progress, 'f', 1) + QLatin1Char(' ')
                    + p.message;
        });
        // Both lambdas capture this, so they are tied to m_context: when it is destroyed Qt drops
        // the connections, and the manager may outlive the Recorder.
        QObject::connect(&manager, &PluginManager::pluginsChanged, &m_context,
                         [this] { events << QStringLiteral("changed"); });
    }
    // Public so that a test can compare it and also clear it between two steps.
    QStringList events;

private:
    // Declared after events and therefore destroyed before it, so the connections are gone before
    // the list they append to.
    QObject m_context;
};

// The full run of events for one successful install, in order. Installs of several plugins are
// expected as these lists joined end to end, and an update is expected to send the same list as an
// install.
QStringList installSteps(const QString &id)
{
    return {id + QStringLiteral(" 0.0 다운로드 중..."), id + QStringLiteral(" 0.5 다운로드 완료"),
            id + QStringLiteral(" 0.5 압축 해제 중..."), id + QStringLiteral(" 1.0 설치 완료"),
            QStringLiteral("changed")};
}

// Removal starts at 0.5, not 0.0, and ends like an install with a single "changed".
QStringList removeSteps(const QString &id)
{
    return {id + QStringLiteral(" 0.5 제거 중..."), id + QStringLiteral(" 1.0 제거 완료"), QStringLiteral("changed")};
}

// Keeps the manager's order, because the tests check order as well as content.
QStringList ids(const QList<PluginManifest> &manifests)
{
    QStringList list;
    for (const auto &m : manifests)
        list << m.id;
    return list;
}

// The same for installed records, where the id sits one level down in the manifest.
QStringList ids(const QList<InstalledPlugin> &plugins)
{
    QStringList list;
    for (const auto &p : plugins)
        list << p.manifest.id;
    return list;
}

// The failure's text form, or "" when the task succeeded.
template<class T>
QString failureOf(QCoro::Task<T> task)
{
    // Only std::exception is turned into text; anything else leaves this function and fails the
    // test. The text starts with the exception's class, as in "PluginException: Plugin not found:
    // nowhere".
    try {
        waitForTask(std::move(task));
    } catch (const std::exception &error) {
        return exceptionText(error);
    }
    return {};
}

// Every path below a folder, relative and sorted.
QStringList tree(const QString &folder)
{
    QStringList paths;
    // Hidden entries are included because working folders start with a dot (".install-…"); without
    // that flag a leftover one would go unnoticed. Links to folders are listed but not entered.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        paths << QDir(folder).relativeFilePath(it.next());
    // QDirIterator promises no order. The sort goes by character code, so "README.txt" comes
    // before "bin", and the expected lists are written that way.
    paths.sort();
    return paths;
}

// What the manager offers when no catalogue can be loaded, in the order it lists them.
const QStringList kBuiltIn{QStringLiteral("whisper"), QStringLiteral("demucs")};

} // namespace

// Qt Test runs the private slots below, once for each row when a slot has a matching _data
// function, with init() before and cleanup() after every run. No state passes from one run to the
// next through this class, since its single member is replaced each time.
class TestPluginManager : public QObject
{
    Q_OBJECT

    std::unique_ptr<World> m_world;

    // Valid only between init() and cleanup(); outside them the pointer is empty.
    World &world() { return *m_world; }

    // The process-wide manager, initialised, with its catalogue (or the built-in pair) in.
    PluginManager &ready()
    {
        // Two waits are needed: the first covers the start itself, the second the catalogue load.
        // Calling this again without a reset does not load the catalogue a second time; a test
        // that wants a reload calls initialize() on the manager object instead.
        waitForTask(PluginManagerSingleton::initialize());
        PluginManager &manager = PluginManagerSingleton::instance();
        waitForTask(manager.waitForCatalogue());
        return manager;
    }

    // A catalogue of one plugin whose archive holds the given files, checked by its digest.
    void offer(const QString &id, const QList<ArchiveEntry> &files, Json extra = Json::object())
    {
        // Call this before ready(), which is when the catalogue is fetched. A later call replaces
        // the catalogue document on the server but reaches the manager only after a reload or a
        // reset.
        const QByteArray archive = zip(files);
        extra["download_url"] = world().serveArchive(id, archive);
        // A digest passed in extra is kept, so a test can give one written differently;
        // download_url, in contrast, is overwritten.
        if (!extra.contains("sha256"))
            extra["sha256"] = sha256(archive).toStdString();
        // The entry's own defaults, such as version 1.0.0, hold unless extra names the same key.
        world().serveCatalogue({entry(id, extra)});
    }

    // Requests in the order they reached the server, without the catalogue's. Built-in plugins
    // come from "/dl/…" and are therefore included.
    QStringList archiveRequests() const
    {
        QStringList requests;
        for (const QString &path : m_world->server.requests()) {
            if (path != QLatin1String("/plugins.json"))
                requests << path;
        }
        return requests;
    }

private Q_SLOTS:
    // The World has to exist before the manager is touched, because it sets the variables that
    // decide where the manager keeps its files and which addresses it uses.
    void init() { m_world = std::make_unique<World>(); }
    // Ends the World after each run, which resets the manager and puts the environment back,
    // including variables the test changed itself.
    void cleanup() { m_world.reset(); }

    void catalogueEntriesAreRead()
    {
        // Five entries, two usable. "../escape" would climb out of the plugin folder, "con.txt" is
        // a device name on Windows, and "c:evil" starts like a Windows drive.
        world().serveCatalogue({entry(QStringLiteral("b")), entry(QStringLiteral("../escape")),
                                entry(QStringLiteral("a")), entry(QStringLiteral("con.txt")),
                                entry(QStringLiteral("c:evil"))});
        // The manager is fetched before it is initialised so that the Recorder is connected in
        // time for the load's "changed".
        PluginManager &manager = PluginManagerSingleton::instance();
        Recorder recorder(manager);
        waitForTask(PluginManagerSingleton::initialize());
        waitForTask(manager.waitForCatalogue());
        // Catalogue order, not alphabetical: "b" was listed first.
        QCOMPARE(ids(manager.availablePlugins()), QStringList({QStringLiteral("b"), QStringLiteral("a")}));
        // One event for the whole load, however many entries it brought, and no progress lines.
        QCOMPARE(recorder.events, QStringList{QStringLiteral("changed")});
        QVERIFY(QFileInfo(world().pluginDirectory()).isDir());
        // Dropping entries with unusable ids does not count as a failed catalogue.
        QCOMPARE(manager.catalogueError(), std::nullopt);
    }

    // A repeated id replaces the earlier entry in its place, within a catalogue and when a
    // later load brings it again; a later load adds what is new at the end.
    void repeatedIdsReplaceInPlace()
    {
        // The third entry takes the first one's place: a 1.0.0, b, a 2.0.0 becomes a 2.0.0, b.
        world().serveCatalogue({entry(QStringLiteral("a")), entry(QStringLiteral("b")),
                                entry(QStringLiteral("a"), {{"version", "2.0.0"}})});
        PluginManager &manager = ready();
        QCOMPARE(ids(manager.availablePlugins()), QStringList({QStringLiteral("a"), QStringLiteral("b")}));
        QCOMPARE(manager.availablePlugins().first().version, QStringLiteral("2.0.0"));

        // This catalogue no longer lists "a", yet "a" stays: a reload merges into the list and
        // does not replace it. "b" is updated at index 1 and "c" goes to the end.
        world().serveCatalogue({entry(QStringLiteral("c")), entry(QStringLiteral("b"), {{"version", "3.0.0"}})});
        // Called on the object because the singleton's initialize() does nothing more once it has
        // succeeded.
        waitForTask(manager.initialize());
        waitForTask(manager.waitForCatalogue());
        QCOMPARE(ids(manager.availablePlugins()),
                 QStringList({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
        QCOMPARE(manager.availablePlugins().at(1).version, QStringLiteral("3.0.0"));
        QVERIFY(manager.isAvailable(QStringLiteral("c")));
        QVERIFY(!manager.isAvailable(QStringLiteral("d")));
    }

    void unusableCatalogueFallsBackToBuiltIn_data()
    {
        QTest::addColumn<QByteArray>("document"); // empty: nothing served
        QTest::addColumn<QString>("address"); // empty: the loopback catalogue
        QTest::addColumn<QString>("reason"); // what catalogueError() says
        // The reason column holds a fragment of the error text, matched with contains(), so
        // wording around it may change freely.
        QTest::newRow("invalid JSON") << QByteArray("{\"plugins\": [") << QString()
                                      << "it is not a usable catalogue: the catalogue is not JSON";
        // With an empty document nothing is served at the catalogue's path, and the loopback
        // server answers 404.
        QTest::newRow("HTTP 404") << QByteArray() << QString() << "cannot download";
        QTest::newRow("wrong type") << QByteArray(R"({"plugins": [{"id": "x", "version": 2}]})") << QString()
                                    << "\"version\" must be text";
        QTest::newRow("not an object") << QByteArray("[]") << QString() << "the catalogue must be an object";
        // 400 × 1024 is 409,600 opening brackets, far beyond the 64 levels allowed. The expected
        // reason names the depth, so the document must be refused for that and not as ordinary
        // broken JSON.
        QTest::newRow("nested 400 KB deep")
            << QByteArray(400 * 1024, '[') << QString() << "the JSON document is nested more than 64 levels deep";
        QTest::newRow("unreachable") << QByteArray() << QStringLiteral("closed") << "cannot download";
        // curl must never be talked into reading a local file as the catalogue.
        QTest::newRow("local file address") << QByteArray() << QStringLiteral("file") << "not an http or https address";
    }

    void unusableCatalogueFallsBackToBuiltIn()
    {
        QFETCH(QByteArray, document);
        QFETCH(QString, address);
        if (!document.isEmpty())
            world().server.serve(QStringLiteral("/plugins.json"), document);
        // Port 0 lets the system choose a free port. Closing the probe leaves a port nobody
        // listens on, so the connection is refused quickly and no fixed port number has to be
        // assumed free.
        if (address == QLatin1String("closed")) {
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
            const quint16 port = probe.serverPort();
            probe.close();
            qputenv("QUORVEL_PLUGIN_CATALOGUE_URL",
                    QByteArray("http://127.0.0.1:") + QByteArray::number(port) + "/p.json");
        } else if (address == QLatin1String("file")) {
            // The local file holds a perfectly good catalogue with the id "local". Were it read,
            // that id would show up in place of the built-in pair, so the row cannot pass merely
            // because the file is unusable.
            const QString local = world().path(QStringLiteral("local.json"));
            writeFile(local, catalogue({entry(QStringLiteral("local"))}));
            qputenv("QUORVEL_PLUGIN_CATALOGUE_URL", QUrl::fromLocalFile(local).toEncoded());
        }
        QFETCH(QString, reason);
        // From here on the address must be settled, since the start below reads it.
        PluginManager &manager = PluginManagerSingleton::instance();
        Recorder recorder(manager);
        waitForTask(PluginManagerSingleton::initialize());
        waitForTask(manager.waitForCatalogue());
        QCOMPARE(ids(manager.availablePlugins()), kBuiltIn);
        // Falling back is announced like a successful load, with a single "changed".
        QCOMPARE(recorder.events, QStringList{QStringLiteral("changed")});
        // This check must come before the next line: QVERIFY leaves the test when the optional is
        // empty, so the dereference below is reached only with a value.
        QVERIFY(manager.catalogueError());
        QVERIFY2(manager.catalogueError()->contains(reason), qPrintable(*manager.catalogueError()));

        // A later load that succeeds clears the reason.
        world().serveCatalogue({entry(QStringLiteral("x"))});
        // The "closed" and "file" rows pointed the variable elsewhere, so it is set back to the
        // loopback catalogue for every row.
        qputenv("QUORVEL_PLUGIN_CATALOGUE_URL", world().server.url(QStringLiteral("/plugins.json")).toEncoded());
        waitForTask(manager.initialize());
        waitForTask(manager.waitForCatalogue());
        QCOMPARE(manager.catalogueError(), std::nullopt);
    }

    void catalogueAddressSetting_data()
    {
        // The environment column says whether the variable stays set. The preference is stored in
        // both rows.
        QTest::addColumn<bool>("environment");
        QTest::addColumn<QString>("expected");
        QTest::newRow("preference") << false << "from-setting";
        QTest::newRow("environment wins") << true << "from-environment";
    }

    void catalogueAddressSetting()
    {
        QFETCH(bool, environment);
        QFETCH(QString, expected);
        // Two catalogues at two addresses, each with one plugin named after its source, so the id
        // that arrives tells which address was used.
        world().server.serve(QStringLiteral("/setting.json"), catalogue({entry(QStringLiteral("from-setting"))}));
        world().serveCatalogue({entry(QStringLiteral("from-environment"))});
        {
            // The inner scope ends the QSettings object before the manager starts, and its
            // destructor writes out what is still pending.
            QSettings settings(QStringLiteral("QuorvelPro"), QStringLiteral("QuorvelPro"));
            settings.setValue(QStringLiteral("pluginCatalogueUrl"),
                              world().server.url(QStringLiteral("/setting.json")));
        }
        // World has already set this variable and it would win over the preference, so the
        // preference row must remove it. World's destructor restores it.
        if (!environment)
            qunsetenv("QUORVEL_PLUGIN_CATALOGUE_URL");
        QCOMPARE(ids(ready().availablePlugins()), QStringList{expected});
    }

    // A start sweeps the download folders of processes that were killed, at once, and keeps
    // the one another process is still downloading into.
    void startSweepsDownloadsOfEndedProcesses()
    {
        // The folders are made by hand before the manager starts, because the sweep is part of the
        // start.
        const QString plugins = world().pluginDirectory();
        QDir().mkpath(plugins + QStringLiteral("/.install-k1lled00/plugin"));
        // The lock lies beside its working folder and has the same name with ".lock" added.
        QFile lock(plugins + QStringLiteral("/.install-k1lled00.lock"));
        // The three lines written below are process id, program and host. The host must be this
        // machine's: whether a process has ended can be judged only on the machine it ran on.
        QVERIFY(lock.open(QIODevice::WriteOnly));
        // The lock of a process of this machine that has ended.
        lock.write("999999999\n" + QCoreApplication::applicationName().toUtf8() + '\n'
                   + QSysInfo::machineHostName().toUtf8() + '\n');
        // Closing flushes the text, so the manager reads a complete lock file.
        lock.close();
        QDir().mkpath(plugins + QStringLiteral("/.install-0ld0ne00")); // an earlier version's, unlocked
        // Holds a real working folder and its lock until the test returns. This process plays the
        // one still downloading, so the object must outlive the comparison below.
        const WorkFolder running(plugins, QStringLiteral("install"));

        ready();
        // Just the running folder and its lock remain. The list also shows that a start alone
        // writes no installed.json.
        QCOMPARE(tree(plugins),
                 QStringList({QFileInfo(running.path()).fileName(),
                              QFileInfo(running.path()).fileName() + QStringLiteral(".lock")}));
    }

    void installVerifiedArchive()
    {
        // The folder has an entry of its own ahead of the file in it, as many zip tools write it.
        offer(QStringLiteral("tool"), {{"bin/", {}, true}, {"bin/tool", "payload"}, {"README.txt", "read me"}});
        PluginManager &manager = ready();
        // Built after ready(), so the catalogue's "changed" is not in the list compared below.
        Recorder recorder(manager);

        const InstalledPlugin record = waitForTask(manager.install(QStringLiteral("tool")));

        const QString folder = world().pluginDirectory() + QStringLiteral("/tool");
        QCOMPARE(record.installPath, folder);
        QCOMPARE(record.status, PluginStatus::installed);
        // The tree starts at the plugin's own folder, so the archive's names must appear
        // unchanged, with no extra level around them.
        QCOMPARE(tree(folder),
                 QStringList({QStringLiteral("README.txt"), QStringLiteral("bin"), QStringLiteral("bin/tool")}));
        QCOMPARE(readFile(folder + QStringLiteral("/bin/tool")), QByteArray("payload"));
        QVERIFY(manager.isInstalled(QStringLiteral("tool")));
        QCOMPARE(recorder.events, installSteps(QStringLiteral("tool")));
        QCOMPARE(archiveRequests(), QStringList{QStringLiteral("/archives/tool.zip")});

        // Written compactly, and read back by the next process.
        const QByteArray saved = readFile(world().installedFile());
        // ordered_json keeps keys in file order, so parsing and dumping again gives the same bytes
        // exactly when the file has no extra whitespace. A type that sorts its keys would make
        // this comparison depend on key order.
        const Json json = Json::parse(saved.toStdString());
        QCOMPARE(saved, QByteArray::fromStdString(json.dump()));
        QCOMPARE(json.at("plugins").size(), std::size_t(1));
        QCOMPARE(QString::fromStdString(json.at("plugins").at(0).at("install_path").get<std::string>()), folder);
        // Drops what the manager holds in memory, so the plugin found below can have come only
        // from the file.
        PluginManagerSingleton::resetForTesting();
        PluginManager &next = ready();
        QCOMPARE(ids(next.installedPlugins()), QStringList{QStringLiteral("tool")});
        // Compared as text, so the two times need to agree only to the precision that form has.
        QCOMPARE(formatIso8601Local(next.installedPlugin(QStringLiteral("tool"))->installedAt),
                 formatIso8601Local(record.installedAt));
    }

    // Whatever fails, the plugin folder is as it was: no record, no folder for the plugin, no
    // working folder, no archive.
    void failedInstallRecordsNothing_data()
    {
        QTest::addColumn<QByteArray>("archive"); // empty: not served (404)
        QTest::addColumn<QString>("digest"); // "" for none
        QTest::addColumn<QString>("message"); // the text form, or its start when it ends with "…"
        // Shared by the checksum row as served data and as the source of the digest named in its
        // expected message.
        const QByteArray good = zip({{"model.bin", "weights"}});
        const QString goodDigest = sha256(good);
        const QString zeros(64, QLatin1Char('0'));
        QTest::newRow("checksum mismatch")
            << good << zeros
            << QStringLiteral("PluginException: Security: Checksum mismatch. Expected: %1, Got: %2")
                   .arg(zeros, goodDigest);
        // A message ending in "…" is compared by its start alone, because the rest comes from the
        // network or archive library.
        QTest::newRow("HTTP 404") << QByteArray() << QString() << QStringLiteral("PluginException: Download failed: …");
        QTest::newRow("zip slip") << zip({{"../escape.txt", "owned"}}) << QString()
                                  << QStringLiteral("PluginException: Extraction failed: …");
        // The name goes down into "sub", back up to the plugin's folder and then two levels above
        // it. The sound entry comes first, so by the time the bad one is met something may already
        // be unpacked, and that must go as well.
        QTest::newRow("slip after a good entry")
            << zip({{"model.bin", "weights"}, {"sub/../../../escape.txt", "owned"}}) << QString()
            << QStringLiteral("PluginException: Extraction failed: …");
        QTest::newRow("absolute name") << zip({{"/tmp/quorvel-plugin-escape.txt", "owned"}}) << QString()
                                       << QStringLiteral("PluginException: Extraction failed: …");
        // The server answers this with success, so the download passes and the failure must come
        // from unpacking.
        QTest::newRow("not an archive") << QByteArray("<html>mirror error</html>") << QString()
                                        << QStringLiteral("PluginException: Extraction failed: …");
        // A mirror that answers with zeros: libarchive reads them as a tar archive that ends
        // at once, which used to install as an empty plugin.
        QTest::newRow("all zeros") << QByteArray(64 * 1024, '\0') << QString()
                                   << QStringLiteral("PluginException: Extraction failed: the archive holds no "
                                                     "files or folders");
        QTest::newRow("zip without entries") << zip({}) << QString()
                                             << QStringLiteral("PluginException: Extraction failed: the archive "
                                                               "holds no files or folders");
    }

    void failedInstallRecordsNothing()
    {
        QFETCH(QByteArray, archive);
        QFETCH(QString, digest);
        QFETCH(QString, message);
        Json extra = Json::object();
        // Put together here and not with offer(), which always serves an archive and fills in a
        // matching digest; these rows need to go without either. The address is given even when
        // nothing is served there, which makes the 404 row.
        extra["download_url"] = world().server.url(QStringLiteral("/archives/p.zip")).toString().toStdString();
        if (!archive.isEmpty())
            world().server.serve(QStringLiteral("/archives/p.zip"), archive);
        if (!digest.isEmpty())
            extra["sha256"] = digest.toStdString();
        world().serveCatalogue({entry(QStringLiteral("p"), extra)});
        PluginManager &manager = ready();
        Recorder recorder(manager);

        // The failure text is kept and checked first, then the state left behind.
        const QString failure = failureOf(manager.install(QStringLiteral("p")));

        // 0x2026 is the "…" mark, and chopped(1) takes it off before the comparison. The length
        // check asks for real detail after the prefix: with a prefix of n characters the message
        // has n + 1, so the failure needs at least n + 2.
        if (message.endsWith(QChar(0x2026)))
            QVERIFY2(failure.startsWith(message.chopped(1)) && failure.size() > message.size(), qPrintable(failure));
        else
            QCOMPARE(failure, message);
        QVERIFY(!manager.isInstalled(QStringLiteral("p")));
        // The list is not even created by a failed first install.
        QVERIFY(!QFileInfo::exists(world().installedFile()));
        // Nothing at all is left in the plugin folder (hidden working folders included), and
        // nothing lands at an absolute name.
        QCOMPARE(tree(world().pluginDirectory()), QStringList{});
        QVERIFY(!QFileInfo::exists(QStringLiteral("/tmp/quorvel-plugin-escape.txt")));
        // A failure sends no final step and no change.
        QVERIFY(!recorder.events.isEmpty());
        // Each row gets past the checks made before downloading, so the first step is reported
        // even when the download then fails.
        QCOMPARE(recorder.events.first(), QStringLiteral("p 0.0 다운로드 중..."));
        // The spaces around 1.0 match the progress field, so a digit sequence elsewhere in an
        // event does not count as the final step.
        for (const QString &event : recorder.events)
            QVERIFY2(!event.contains(QLatin1String(" 1.0 ")) && event != QLatin1String("changed"), qPrintable(event));
    }

    // A SHA-256 digest is a number written in hexadecimal; the catalogue may use either case.
    void digestMatchesInEitherCase_data()
    {
        QTest::addColumn<QString>("form");
        QTest::newRow("lower case") << "lower";
        QTest::newRow("upper case") << "upper";
        QTest::newRow("mixed case") << "mixed";
    }

    void digestMatchesInEitherCase()
    {
        QFETCH(QString, form);
        // offer() zips the same entries again further down, so this test relies on zip() giving
        // identical bytes for identical entries.
        const QByteArray archive = zip({{"model.bin", "weights"}});
        QString digest = sha256(archive);
        // The mixed form raises every second character from the first on, and digits stay as they
        // are: "ab3f" would become "Ab3f".
        if (form == QLatin1String("upper"))
            digest = digest.toUpper();
        else if (form == QLatin1String("mixed"))
            for (qsizetype i = 0; i < digest.size(); i += 2)
                digest[i] = digest[i].toUpper();
        // The digest goes in through extra, which keeps offer() from adding its own lower-case
        // one.
        offer(QStringLiteral("p"), {{"model.bin", "weights"}}, {{"sha256", digest.toStdString()}});
        QCOMPARE(failureOf(ready().install(QStringLiteral("p"))), QString());
        QCOMPARE(readFile(world().pluginDirectory() + QStringLiteral("/p/model.bin")), QByteArray("weights"));
    }

    void refusedBeforeDownload_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("message");
        QTest::newRow("unknown") << "nowhere"
                                 << "PluginException: Plugin not found: nowhere";
        // The catalogue below does list this id, but it is dropped on reading, so to install() it
        // is the same as an unknown one.
        QTest::newRow("unsafe id never listed") << "../up"
                                                << "PluginException: Plugin not found: ../up";
        QTest::newRow("other platforms") << "elsewhere"
                                         << "PluginException: Plugin not supported on this platform";
        // The message gives the whole path from the requested plugin to the first id that repeats:
        // a needs b, b needs a.
        QTest::newRow("dependency cycle") << "a"
                                          << "PluginException: Dependency cycle: a -> b -> a";
        QTest::newRow("depends on itself") << "self"
                                           << "PluginException: Dependency cycle: self -> self";
        // Names the dependency that cannot be found, not the plugin that was asked for.
        QTest::newRow("missing dependency") << "needy"
                                            << "PluginException: Plugin not found: ghost";
    }

    void refusedBeforeDownload()
    {
        QFETCH(QString, id);
        QFETCH(QString, message);
        // One catalogue serves all rows. None of its entries has a download address or an archive,
        // so the refusals have to come from the entries alone.
        world().serveCatalogue({entry(QStringLiteral("../up")),
                                entry(QStringLiteral("elsewhere"), {{"supported_platforms", {"beos"}}}),
                                entry(QStringLiteral("a"), {{"dependencies", {"b"}}}),
                                entry(QStringLiteral("b"), {{"dependencies", {"a"}}}),
                                entry(QStringLiteral("self"), {{"dependencies", {"self"}}}),
                                entry(QStringLiteral("needy"), {{"dependencies", {"ghost"}}})});
        // The Recorder follows ready(), so an empty event list means that install() itself
        // announced nothing.
        PluginManager &manager = ready();
        Recorder recorder(manager);
        QCOMPARE(failureOf(manager.install(id)), message);
        QCOMPARE(recorder.events, QStringList{});
        // Neither the plugin nor a dependency was fetched: the dependency checks are finished
        // before the first download.
        QCOMPARE(archiveRequests(), QStringList{});
        QCOMPARE(manager.installedPlugins().size(), 0);
    }

    // An id naming one of the plugin folder's own entries is never offered: "installed.json"
    // as a plugin deleted the list and left a folder in its place, so no install after it
    // could save.
    void reservedIdsAreNeverPlugins_data()
    {
        QTest::addColumn<QString>("id");
        QTest::newRow("the installed list") << "installed.json";
        // Windows and macOS usually treat both spellings as one file, so the comparison has to
        // ignore case.
        QTest::newRow("the installed list, other case") << "INSTALLED.json";
        // The lock file that changes to the plugin folder wait for, as used in
        // changesWaitForTheFolderLock().
        QTest::newRow("its lock") << "installed.json.lock";
        QTest::newRow("hidden") << ".staging";
        QTest::newRow("leading dash") << "-rf";
        // U+202E makes the text after it display from right to left, so "evil", the mark and
        // "gnp.exe" would be shown as "evilexe.png".
        QTest::newRow("right-to-left override") << QStringLiteral("evil\u202Egnp.exe");
    }

    void reservedIdsAreNeverPlugins()
    {
        QFETCH(QString, id);
        // The route is passed separately because these ids are not all fit to be part of a web
        // address. The archive holds the plugin's name, so every plugin's data differs.
        auto plugin = [&](const QString &name, const QString &route) {
            const QByteArray archive = zip({{"file.bin", name.toUtf8()}});
            world().server.serve(route, archive);
            return entry(name,
                         {{"download_url", world().server.url(route).toString().toStdString()},
                          {"sha256", sha256(archive).toStdString()}});
        };
        // The reserved id sits between two ordinary ones, so a reader that stopped at it would
        // lose "other". Its archive and digest are valid, which leaves the id as the sole reason
        // to refuse it.
        world().serveCatalogue({plugin(QStringLiteral("tool"), QStringLiteral("/a/tool.zip")),
                                plugin(id, QStringLiteral("/a/reserved.zip")),
                                plugin(QStringLiteral("other"), QStringLiteral("/a/other.zip"))});
        PluginManager &manager = ready();
        // Installed first so that installed.json exists when the reserved id is tried.
        waitForTask(manager.install(QStringLiteral("tool")));

        QCOMPARE(failureOf(manager.install(id)), QStringLiteral("PluginException: Plugin not found: ") + id);
        // Checked as a file, because a folder of that name would also exist.
        QVERIFY(QFileInfo(world().installedFile()).isFile());
        // Proves that the list can still be saved after the refused install.
        QCOMPARE(failureOf(manager.install(QStringLiteral("other"))), QString());
        QCOMPARE(ids(manager.availablePlugins()), QStringList({QStringLiteral("tool"), QStringLiteral("other")}));

        // A restart reads the list from disk, which shows that both installs were really recorded.
        PluginManagerSingleton::resetForTesting();
        QCOMPARE(ids(ready().installedPlugins()), QStringList({QStringLiteral("tool"), QStringLiteral("other")}));
        QCOMPARE(
            tree(world().pluginDirectory()),
            QStringList({QStringLiteral("installed.json"), QStringLiteral("other"), QStringLiteral("other/file.bin"),
                         QStringLiteral("tool"), QStringLiteral("tool/file.bin")}));
    }

    // Ids that differ only in case name one folder on Windows and macOS; the second must not
    // unpack over (or, when removed, delete) the first.
    void idsDifferingInCaseShareOneFolder()
    {
        // The two archives contain the same file name with different text, so the content shows
        // which of them was unpacked.
        const QByteArray upper = zip({{"tool.bin", "upper"}});
        world().serveCatalogue(
            {entry(QStringLiteral("tool"),
                   {{"download_url", world().serveArchive(QStringLiteral("tool"), zip({{"tool.bin", "lower"}}))}}),
             entry(QStringLiteral("TOOL"), {{"download_url", world().serveArchive(QStringLiteral("TOOL"), upper)}})});
        PluginManager &manager = ready();
        waitForTask(manager.install(QStringLiteral("tool")));

        // The test expects this refusal on every platform, also where file names are
        // case-sensitive.
        QCOMPARE(failureOf(manager.install(QStringLiteral("TOOL"))),
                 QStringLiteral("PluginException: Plugin TOOL would share its folder with the installed plugin tool"));
        QCOMPARE(ids(manager.installedPlugins()), QStringList{QStringLiteral("tool")});
        QCOMPARE(
            tree(world().pluginDirectory()),
            QStringList({QStringLiteral("installed.json"), QStringLiteral("tool"), QStringLiteral("tool/tool.bin")}));
        // Still the first plugin's content; the second was not unpacked over it.
        QCOMPARE(readFile(world().pluginDirectory() + QStringLiteral("/tool/tool.bin")), QByteArray("lower"));
        // "/archives/TOOL.zip" was not requested, so the clash is found before the download.
        QCOMPARE(archiveRequests(), QStringList{QStringLiteral("/archives/tool.zip")});
    }

    void builtInComesFromDownloadBase()
    {
        // Built-in plugins have no address of their own in a catalogue; theirs is put together as
        // base, id, platform name and ID.zip. World sets the base to the server's "/dl", which
        // gives "/dl/whisper/", the platform name and "/whisper.zip".
        const QString route = QStringLiteral("/dl/whisper/%1/whisper.zip").arg(platform::pluginPlatformName());
        world().server.serve(route, zip({{"whisper.bin", "model"}}));
        PluginManager &manager = ready(); // no catalogue: the built-in pair
        const InstalledPlugin record = waitForTask(manager.install(QStringLiteral("whisper")));
        QCOMPARE(archiveRequests(), QStringList{route});
        QCOMPARE(tree(record.installPath), QStringList{QStringLiteral("whisper.bin")});
        // The record carries the built-in entry's display name, which differs from the id
        // "whisper" in its capital letter.
        QCOMPARE(record.manifest.name, QStringLiteral("Whisper"));
    }

    void dependenciesInstallFirst()
    {
        // Makes an entry whose archive holds a single file named after the plugin, and serves that
        // archive.
        auto plugin = [&](const QString &id, QStringList dependencies) {
            Json extra{{"download_url", world().serveArchive(id, zip({{QByteArray(id.toUtf8() + ".bin"), "x"}}))}};
            // Started as an array on purpose: a default Json is null, so a plugin without
            // dependencies would otherwise carry null where a list belongs.
            Json list = Json::array();
            for (const QString &d : dependencies)
                list.push_back(d.toStdString());
            extra["dependencies"] = list;
            return entry(id, extra);
        };
        // Listed in the reverse of the order needed, so a correct result cannot come from
        // catalogue order. "app" needs "base" and "extra", and "extra" needs "base" too, which
        // must still be fetched only once.
        world().serveCatalogue({plugin(QStringLiteral("app"), {QStringLiteral("base"), QStringLiteral("extra")}),
                                plugin(QStringLiteral("extra"), {QStringLiteral("base")}),
                                plugin(QStringLiteral("base"), {})});
        PluginManager &manager = ready();
        Recorder recorder(manager);
        waitForTask(manager.install(QStringLiteral("app")));
        // Depth first: base, then extra, whose own need is already met, then app.
        QCOMPARE(archiveRequests(),
                 QStringList({QStringLiteral("/archives/base.zip"), QStringLiteral("/archives/extra.zip"),
                              QStringLiteral("/archives/app.zip")}));
        QCOMPARE(ids(manager.installedPlugins()),
                 QStringList({QStringLiteral("base"), QStringLiteral("extra"), QStringLiteral("app")}));
        // Each plugin finishes all its steps, "changed" included, before the next one starts.
        QCOMPARE(recorder.events,
                 installSteps(QStringLiteral("base")) + installSteps(QStringLiteral("extra"))
                     + installSteps(QStringLiteral("app")));
    }

    void failedDependencyStopsInstall()
    {
        // "good" and "app" have working archives, so the failure can only come from "bad".
        Json good{{"download_url", world().serveArchive(QStringLiteral("good"), zip({{"g", "g"}}))}};
        // "good" is named before "bad", so one dependency is already installed when the other
        // fails.
        Json app{{"download_url", world().serveArchive(QStringLiteral("app"), zip({{"a", "a"}}))},
                 {"dependencies", {"good", "bad"}}};
        // Nothing is served at this address, so the download ends in a 404.
        Json bad{{"download_url", world().server.url(QStringLiteral("/archives/bad.zip")).toString().toStdString()}};
        world().serveCatalogue({entry(QStringLiteral("app"), app), entry(QStringLiteral("good"), good),
                                entry(QStringLiteral("bad"), bad)});
        PluginManager &manager = ready();
        QVERIFY(failureOf(manager.install(QStringLiteral("app")))
                    .startsWith(QLatin1String("PluginException: Download failed: ")));
        // Dependencies that were installed before the failure stay installed; there is no
        // rollback.
        QCOMPARE(ids(manager.installedPlugins()), QStringList{QStringLiteral("good")});
        QVERIFY(!archiveRequests().contains(QStringLiteral("/archives/app.zip")));
    }

    void installingInstalledIdDoesNothing()
    {
        // One archive, one plugin: a second request in the log could come only from the repeated
        // install.
        offer(QStringLiteral("tool"), {{"t", "t"}});
        PluginManager &manager = ready();
        const InstalledPlugin first = waitForTask(manager.install(QStringLiteral("tool")));
        // Attached between the two calls, so the first install's events are left out.
        Recorder recorder(manager);
        const InstalledPlugin again = waitForTask(manager.install(QStringLiteral("tool")));
        QCOMPARE(recorder.events, QStringList{});
        QCOMPARE(archiveRequests().size(), 1);
        // The second call hands back the existing record; a new installation would carry a new
        // time.
        QVERIFY(again.installedAt == first.installedAt);
    }

    // The new version is downloaded and unpacked first and then takes the old one's place:
    // no removal steps, and nothing of the old version or of the work is left.
    void updateSwapsInTheNewVersion()
    {
        // The two versions hold differently named files, so a leftover of the old one would show
        // up in the tree.
        offer(QStringLiteral("tool"), {{"old.txt", "1"}});
        PluginManager &manager = ready();
        waitForTask(manager.install(QStringLiteral("tool")));
        QVERIFY(!manager.hasUpdate(QStringLiteral("tool")));

        // Served at an address of its own, which leaves version 1's archive in place and makes it
        // clear which one the update fetched from.
        const QByteArray v2 = zip({{"new.txt", "2"}});
        world().server.serve(QStringLiteral("/archives/tool-2.zip"), v2);
        world().serveCatalogue({entry(
            QStringLiteral("tool"),
            {{"version", "2.0.0"},
             {"download_url", world().server.url(QStringLiteral("/archives/tool-2.zip")).toString().toStdString()},
             {"sha256", sha256(v2).toStdString()}})});
        waitForTask(manager.initialize()); // a second initialisation reloads the catalogue
        waitForTask(manager.waitForCatalogue());
        // The installed manifest still says 1.0.0 while the reloaded catalogue offers 2.0.0.
        QVERIFY(manager.hasUpdate(QStringLiteral("tool")));

        Recorder recorder(manager);
        const InstalledPlugin record = waitForTask(manager.update(QStringLiteral("tool")));
        QCOMPARE(recorder.events, installSteps(QStringLiteral("tool")));
        QCOMPARE(record.manifest.version, QStringLiteral("2.0.0"));
        QCOMPARE(
            tree(world().pluginDirectory()),
            QStringList({QStringLiteral("installed.json"), QStringLiteral("tool"), QStringLiteral("tool/new.txt")}));
        QVERIFY(!manager.hasUpdate(QStringLiteral("tool")));
        // The text has no space after the colon because the file is written compactly.
        QVERIFY(readFile(world().installedFile()).contains("\"version\":\"2.0.0\""));
    }

    // An update that fails at any step leaves the working version installed and recorded:
    // removing it first lost a plugin to every broken mirror.
    void failedUpdateKeepsTheWorkingVersion_data()
    {
        QTest::addColumn<QByteArray>("archive"); // empty: not served (404)
        QTest::addColumn<bool>("wrongDigest");
        QTest::addColumn<QString>("message"); // start of the text form
        QTest::newRow("download fails") << QByteArray() << false << "PluginException: Download failed: ";
        QTest::newRow("checksum mismatch")
            << zip({{"new.txt", "2"}}) << true << "PluginException: Security: Checksum mismatch.";
        QTest::newRow("not an archive") << QByteArray("<html>503</html>") << false
                                        << "PluginException: Extraction failed: ";
        QTest::newRow("all zeros") << QByteArray(4096, '\0') << false << "PluginException: Extraction failed: ";
        QTest::newRow("unsafe entry after a good one")
            << zip({{"new.txt", "2"}, {"../escape.txt", "x"}}) << false << "PluginException: Extraction failed: ";
        // "gone" is not meant as an archive: the test recognises the word and lists the entry
        // under another id, so "tool" has nothing to update to.
        QTest::newRow("no longer offered") << QByteArray("gone") << false << "PluginException: Plugin not found: tool";
    }

    void failedUpdateKeepsTheWorkingVersion()
    {
        QFETCH(QByteArray, archive);
        QFETCH(bool, wrongDigest);
        QFETCH(QString, message);
        offer(QStringLiteral("tool"), {{"old.txt", "1"}});
        PluginManager &manager = ready();
        const InstalledPlugin installed = waitForTask(manager.install(QStringLiteral("tool")));
        // The raw bytes are kept, so the later comparison notices even a rewrite that changed
        // nothing but the form.
        const QByteArray savedList = readFile(world().installedFile());

        // Without a digest by default, so the rows with damaged data get past the checksum step
        // and fail in unpacking.
        Json extra{
            {"version", "2.0.0"},
            {"download_url", world().server.url(QStringLiteral("/archives/tool-2.zip")).toString().toStdString()}};
        if (!archive.isEmpty())
            world().server.serve(QStringLiteral("/archives/tool-2.zip"), archive);
        // Has the length of a real digest but does not match the archive.
        if (wrongDigest)
            extra["sha256"] = std::string(64, 'f');
        world().serveCatalogue({entry(archive == "gone" ? QStringLiteral("other") : QStringLiteral("tool"), extra)});
        // A plain reload would not do for the last row: it keeps ids that the new catalogue lacks,
        // so "tool" would still be on offer.
        PluginManagerSingleton::resetForTesting(); // a new process sees the new catalogue
        PluginManager &next = ready();
        Recorder recorder(next);

        const QString failure = failureOf(next.update(QStringLiteral("tool")));

        QVERIFY2(failure.startsWith(message), qPrintable(failure));
        QVERIFY(next.isInstalled(QStringLiteral("tool")));
        QCOMPARE(next.installedPlugin(QStringLiteral("tool"))->manifest.version, QStringLiteral("1.0.0"));
        // The saved list is byte for byte what it was before the attempt.
        QCOMPARE(readFile(world().installedFile()), savedList);
        QCOMPARE(
            tree(world().pluginDirectory()),
            QStringList({QStringLiteral("installed.json"), QStringLiteral("tool"), QStringLiteral("tool/old.txt")}));
        // Read through the path recorded at the first install, which must still lead to the
        // working version.
        QCOMPARE(readFile(installed.installPath + QStringLiteral("/old.txt")), QByteArray("1"));
        // Progress lines may have been sent, as for a failed install, but the installed set did
        // not change and must not be announced as changed.
        QVERIFY(!recorder.events.contains(QStringLiteral("changed")));
    }

    // Changes to the plugin folder wait for the lock of another process. One that is alive and
    // keeps it gets a clear refusal, and nothing changes; a lock whose process has ended is
    // taken over.
    void changesWaitForTheFolderLock_data()
    {
        QTest::addColumn<QString>("holder");
        QTest::addColumn<bool>("proceeds");
        QTest::newRow("a running process holds it") << "running" << false;
        QTest::newRow("left by a process that has ended") << "ended" << true;
    }

    void changesWaitForTheFolderLock()
    {
        QFETCH(QString, holder);
        QFETCH(bool, proceeds);
        offer(QStringLiteral("tool"), {{"t", "t"}});
        PluginManager &manager = ready();
        // Keeps the refused rows short: the manager gives up after 300 milliseconds. An ended
        // process's lock must be recognised as such within that time too.
        manager.setLockWait(std::chrono::milliseconds{300});
        // The list's own name with ".lock" added, in the plugin folder itself.
        const QString lockPath = world().pluginDirectory() + QStringLiteral("/installed.json.lock");

        QLockFile held(lockPath);
        if (holder == QLatin1String("running")) {
            // This process stands for the other one: it is alive, so its lock is not stale.
            QVERIFY(held.tryLock(0));
        } else {
            // The shell prints its own process id and exits. Once waitForFinished() returns, that
            // id belongs to a process that has ended, which is what the lock file needs. The test
            // therefore depends on "sh" being found.
            QProcess ended;
            ended.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("echo $$")});
            QVERIFY(ended.waitForFinished());
            const QByteArray pid = ended.readAllStandardOutput().trimmed();
            // Stops here if the output is not a number; toLongLong() gives 0 for such text, and
            // the lock would then name no process.
            QVERIFY(pid.toLongLong() > 0);
            // QLockFile's own format: process, program, host.
            writeFile(lockPath, pid + "\nquorvel\n" + QSysInfo::machineHostName().toUtf8() + "\n");
        }

        const QString failure = failureOf(manager.install(QStringLiteral("tool")));
        if (proceeds) {
            QCOMPARE(failure, QString());
            QVERIFY(manager.isInstalled(QStringLiteral("tool")));
            // The lock is released and its file removed once the install is over.
            QVERIFY(!QFileInfo::exists(lockPath));
            return;
        }
        // The message names the holder as the lock file records it. The holder here is this test
        // process, so its own name, id and host are expected.
        QCOMPARE(failure,
                 QStringLiteral("PluginException: The plugin folder is busy: %1 (process %2 on %3) still "
                                "holds %4; try again later")
                     .arg(QCoreApplication::applicationName())
                     .arg(QCoreApplication::applicationPid())
                     .arg(QSysInfo::machineHostName(), lockPath));
        QVERIFY(!manager.isInstalled(QStringLiteral("tool")));
        // Just the lock held by the test is there: the refused install left no list, no plugin
        // folder and no working folder.
        QCOMPARE(tree(world().pluginDirectory()), QStringList{QStringLiteral("installed.json.lock")});

        // Removal waits as well, and keeps the plugin when it cannot have the lock.
        held.unlock();
        // The same manager succeeds once the lock is free, so a refusal leaves it usable.
        waitForTask(manager.install(QStringLiteral("tool")));
        // Works only because the install above gave the lock back.
        QVERIFY(held.tryLock(0));
        QVERIFY(failureOf(manager.uninstall(QStringLiteral("tool")))
                    .startsWith(QLatin1String("PluginException: The plugin folder is busy")));
        QVERIFY(manager.isInstalled(QStringLiteral("tool")));
        QVERIFY(QFileInfo(world().pluginDirectory() + QStringLiteral("/tool/t")).isFile());
    }

    // Each change rereads installed.json under the lock: what another process recorded or
    // removed meanwhile is kept or stays removed.
    void changesStartFromTheFileOnDisk()
    {
        // One archive serves all three plugins, as the test is about records and not about
        // content.
        const QByteArray archive = zip({{"t", "t"}});
        world().serveCatalogue(
            {entry(QStringLiteral("mine"), {{"download_url", world().serveArchive(QStringLiteral("mine"), archive)}}),
             entry(QStringLiteral("theirs"),
                   {{"download_url", world().serveArchive(QStringLiteral("theirs"), archive)}}),
             entry(QStringLiteral("gone"), {{"download_url", world().serveArchive(QStringLiteral("gone"), archive)}})});
        PluginManager &manager = ready();
        // Gives this manager a list containing "gone", which becomes out of date below.
        waitForTask(manager.install(QStringLiteral("gone")));

        // Another process installs "theirs" and removes "gone" while this one holds its lists.
        PluginManager other;
        // A second manager object in the same environment, hence on the same plugin folder, but
        // with lists of its own.
        waitForTask(other.initialize());
        waitForTask(other.waitForCatalogue());
        waitForTask(other.install(QStringLiteral("theirs")));
        waitForTask(other.uninstall(QStringLiteral("gone")));

        // This manager still remembers "gone" and knows nothing of "theirs". Saving from memory
        // would bring the first back and lose the second.
        waitForTask(manager.install(QStringLiteral("mine")));
        PluginManagerSingleton::resetForTesting();
        // The order follows the file: the other manager left "theirs", and "mine" was added after
        // it.
        QCOMPARE(ids(ready().installedPlugins()), QStringList({QStringLiteral("theirs"), QStringLiteral("mine")}));
        QCOMPARE(tree(world().pluginDirectory()),
                 QStringList({QStringLiteral("installed.json"), QStringLiteral("mine"), QStringLiteral("mine/t"),
                              QStringLiteral("theirs"), QStringLiteral("theirs/t")}));
    }

    void hasUpdate_data()
    {
        QTest::addColumn<QString>("installed"); // "" for not installed
        QTest::addColumn<QString>("available"); // "" for not in the catalogue
        QTest::addColumn<bool>("update");
        QTest::newRow("newer patch") << "1.0.0"
                                     << "1.0.1" << true;
        QTest::newRow("same") << "1.0.0"
                              << "1.0.0" << false;
        // Pieces are compared as numbers, so 10 is above 9; as text, "1.10.0" would sort before
        // "1.9.0".
        QTest::newRow("numeric order") << "1.9.0"
                                       << "1.10.0" << true;
        QTest::newRow("older available") << "2.0.0"
                                         << "1.9.9" << false;
        // Three pieces count. Both versions are 1.0.0 as far as the comparison goes.
        QTest::newRow("fourth piece ignored") << "1.0.0.1"
                                              << "1.0.0.2" << false;
        // A piece that is absent counts as 0, so 1.2 equals 1.2.0.
        QTest::newRow("missing piece") << "1.2"
                                       << "1.2.0" << false;
        QTest::newRow("no longer available") << "1.0.0"
                                             << "" << false;
        QTest::newRow("not installed") << ""
                                       << "9.0.0" << false;
    }

    void hasUpdate()
    {
        QFETCH(QString, installed);
        QFETCH(QString, available);
        QFETCH(bool, update);
        if (!installed.isEmpty()) {
            // The record is written by hand, since an install would record the catalogue's version
            // and the two could not differ. world().folder() also creates the folder that the
            // record points to.
            Json record{{"manifest", {{"id", "p"}, {"version", installed.toStdString()}}},
                        {"install_path", world().folder(QStringLiteral("appdata/QuorvelPro/plugins/p")).toStdString()}};
            // nlohmann reads {record} as an array with one element, which gives "plugins" the list
            // form the manager expects.
            writeFile(world().installedFile(), QByteArray::fromStdString(Json{{"plugins", {record}}}.dump()));
        }
        // With nothing available, a different id is listed so that the catalogue still loads; an
        // unserved catalogue would test the built-in pair instead.
        world().serveCatalogue({entry(available.isEmpty() ? QStringLiteral("other") : QStringLiteral("p"),
                                      {{"version", available.isEmpty() ? "1.0.0" : available.toStdString()}})});
        // The manager starts only here, after the list has been written, because it reads the list
        // at the start.
        QCOMPARE(ready().hasUpdate(QStringLiteral("p")), update);
    }

    void uninstallRemovesFolderAndRecord()
    {
        offer(QStringLiteral("tool"), {{"t", "t"}});
        PluginManager &manager = ready();
        const InstalledPlugin record = waitForTask(manager.install(QStringLiteral("tool")));
        Recorder recorder(manager);
        waitForTask(manager.uninstall(QStringLiteral("tool")));
        // The whole sequence for one removal, so nothing else was announced along with it.
        QCOMPARE(recorder.events, removeSteps(QStringLiteral("tool")));
        QVERIFY(!QFileInfo::exists(record.installPath));
        QVERIFY(!manager.isInstalled(QStringLiteral("tool")));
        // The file stays with an empty list; it is not deleted along with the last plugin.
        QCOMPARE(readFile(world().installedFile()), QByteArray(R"({"plugins":[]})"));

        // Removing an id that is not installed is not an error: the wait below would throw and
        // fail the test. It sends no events either.
        recorder.events.clear();
        waitForTask(manager.uninstall(QStringLiteral("tool")));
        QCOMPARE(recorder.events, QStringList{});
    }

    // "installed.json" is only a file; a path in it that is not a plugin's own folder is never
    // deleted, whatever the record says.
    void uninstallSparesForeignFolders_data()
    {
        QTest::addColumn<QString>("recorded");
        // The paths are relative to the World, and the test makes them absolute before writing the
        // record.
        QTest::newRow("outside") << "precious";
        // Deleting this one would take every plugin and the list with it.
        QTest::newRow("the plugin folder itself") << "appdata/QuorvelPro/plugins";
        // Starts with the plugin's own folder as text but leads out of it: "p/.." is the plugin
        // folder and the second ".." is "appdata/QuorvelPro". A check on the beginning of the path
        // alone would accept it.
        QTest::newRow("climbing out") << "appdata/QuorvelPro/plugins/p/../..";
    }

    void uninstallSparesForeignFolders()
    {
        QFETCH(QString, recorded);
        // The two marker files show whether anything was deleted: one lies outside the plugin
        // folder, the other directly in it.
        writeFile(world().path(QStringLiteral("precious/keep.txt")), "keep");
        writeFile(world().pluginDirectory() + QStringLiteral("/keep.txt"), "keep");
        Json record{{"manifest", {{"id", "p"}}}, {"install_path", world().path(recorded).toStdString()}};
        writeFile(world().installedFile(), QByteArray::fromStdString(Json{{"plugins", {record}}}.dump()));
        PluginManager &manager = ready();
        // A record with a strange path still counts as installed, so it can be removed.
        QVERIFY(manager.isInstalled(QStringLiteral("p")));
        waitForTask(manager.uninstall(QStringLiteral("p")));
        // The record goes even though its folder is spared; otherwise the plugin could not be
        // removed from the list at all.
        QVERIFY(!manager.isInstalled(QStringLiteral("p")));
        QVERIFY(QFileInfo::exists(world().path(QStringLiteral("precious/keep.txt"))));
        QVERIFY(QFileInfo::exists(world().pluginDirectory() + QStringLiteral("/keep.txt")));
    }

    void installedFileReading_data()
    {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<QStringList>("installed");
        QTest::addColumn<QString>("firstVersion");
        // The third entry replaces the first where it stands: a, b, a 2.0.0 is read as a 2.0.0, b.
        QTest::newRow("later entry replaces, in place")
            << QByteArray(R"({"plugins": [{"manifest": {"id": "a"}}, {"manifest": {"id": "b"}},
                                          {"manifest": {"id": "a", "version": "2.0.0"}}]})")
            << QStringList{QStringLiteral("a"), QStringLiteral("b")} << "2.0.0";
        // Entries before the damaged one are kept and those after it are not read, so "c" is lost.
        // The expected 1.0.0 is the version a manifest gets when it names none.
        QTest::newRow("stops at a damaged entry")
            << QByteArray(R"({"plugins": [{"manifest": {"id": "a"}}, {"manifest": "b"}, {"manifest": {"id": "c"}}]})")
            << QStringList{QStringLiteral("a")} << "1.0.0";
        QTest::newRow("entry without manifest")
            << QByteArray(R"({"plugins": [{"manifest": {"id": "a"}}, {"install_path": "x"}]})")
            << QStringList{QStringLiteral("a")} << "1.0.0";
        // A list that cannot be parsed counts as empty, and the start still succeeds; ready()
        // would throw otherwise.
        QTest::newRow("invalid JSON") << QByteArray("{\"plugins\": [") << QStringList{} << "";
        QTest::newRow("no plugins member") << QByteArray("{}") << QStringList{} << "";
    }

    void installedFileReading()
    {
        QFETCH(QByteArray, document);
        QFETCH(QStringList, installed);
        QFETCH(QString, firstVersion);
        writeFile(world().installedFile(), document);
        PluginManager &manager = ready();
        QCOMPARE(ids(manager.installedPlugins()), installed);
        // first() must not be called on an empty list, and the rows that expect none have no
        // version to compare.
        if (!installed.isEmpty())
            QCOMPARE(manager.installedPlugins().first().manifest.version, firstVersion);
    }

    void legacyFolderIsCopied()
    {
        // World leaves this variable unset, so the other tests have no legacy folder. It must be
        // set before the manager starts, which is when the copy is made.
        qputenv("LOCALAPPDATA", QFile::encodeName(world().folder(QStringLiteral("local"))));
        const QString legacy = world().path(QStringLiteral("local/Quorvel/plugins"));
        writeFile(legacy + QStringLiteral("/whisper/model.bin"), "new model");
        writeFile(legacy + QStringLiteral("/whisper/sub/deep.bin"), "deep");
        writeFile(legacy + QStringLiteral("/notes.txt"), "legacy notes");
        // The record points into the legacy folder, as the old location would have written it.
        Json record{{"manifest", {{"id", "whisper"}}},
                    {"install_path", (legacy + QStringLiteral("/whisper")).toStdString()}};
        writeFile(legacy + QStringLiteral("/installed.json"),
                  QByteArray::fromStdString(Json{{"plugins", {record}}}.dump()));
        writeFile(world().path(QStringLiteral("secret/key")), "secret");
        // A link inside the legacy folder to a folder outside it. Following it would copy the
        // "secret" folder into the plugin folder, so the link is expected to be left out.
        QVERIFY(QFile::link(world().path(QStringLiteral("secret")), legacy + QStringLiteral("/linked")));
        // Already present: the top-level file stays, the file inside a folder is replaced.
        const QString plugins = world().pluginDirectory();
        // These two are written before the start, so the copy meets files that are already there.
        writeFile(plugins + QStringLiteral("/notes.txt"), "kept notes");
        writeFile(plugins + QStringLiteral("/whisper/model.bin"), "old model");

        PluginManager &manager = ready();
        QCOMPARE(readFile(plugins + QStringLiteral("/whisper/model.bin")), QByteArray("new model"));
        QCOMPARE(readFile(plugins + QStringLiteral("/whisper/sub/deep.bin")), QByteArray("deep"));
        QCOMPARE(readFile(plugins + QStringLiteral("/notes.txt")), QByteArray("kept notes"));
        QVERIFY(!QFileInfo::exists(plugins + QStringLiteral("/linked")));
        QVERIFY(manager.isInstalled(QStringLiteral("whisper"))); // the copied record was read
        // The files were copied, not moved: the legacy version is intact.
        QCOMPARE(readFile(legacy + QStringLiteral("/whisper/model.bin")), QByteArray("new model"));

        // The legacy folder stays, so every initialisation copies again.
        writeFile(legacy + QStringLiteral("/whisper/model.bin"), "newer model");
        // Called on the object, since the singleton would not initialise a second time.
        waitForTask(manager.initialize());
        waitForTask(manager.waitForCatalogue());
        QCOMPARE(readFile(plugins + QStringLiteral("/whisper/model.bin")), QByteArray("newer model"));

        // Removing a migrated plugin deletes its legacy folder, or the next start would bring it back.
        waitForTask(manager.uninstall(QStringLiteral("whisper")));
        QVERIFY(!QFileInfo::exists(legacy + QStringLiteral("/whisper")));
    }

    void singletonInitialisesOnce()
    {
        // A plain file takes the place of the data folder, so creating the plugin folder beneath
        // it must fail on every platform.
        const QString blocker = world().path(QStringLiteral("blocker"));
        writeFile(blocker, "a file where the data folder should be");
        qputenv("APPDATA", QFile::encodeName(blocker));
        // The error comes out of initialize() itself and not through catalogueError(), which is
        // for catalogue trouble.
        QVERIFY(failureOf(PluginManagerSingleton::initialize()).startsWith(QLatin1String("FileSystemException")));
        // A failed start does not count, so it can be tried again.
        QVERIFY(!PluginManagerSingleton::isInitialized());

        // The second attempt reads the variable afresh. With a usable folder it succeeds without a
        // reset in between.
        qputenv("APPDATA", QFile::encodeName(world().path(QStringLiteral("appdata"))));
        ready();
        QVERIFY(PluginManagerSingleton::isInitialized());
        // One request in total, so the failed attempt stopped before it asked for the catalogue.
        QCOMPARE(world().server.requests(), QStringList{QStringLiteral("/plugins.json")});
        // Initialised already: the call returns without another request.
        ready();
        QCOMPARE(world().server.requests(), QStringList{QStringLiteral("/plugins.json")});
        // No catalogue was served in this test, so the single request ended in a 404 and the
        // built-in pair took its place.
        QCOMPARE(ids(PluginManagerSingleton::instance().availablePlugins()), kBuiltIn);
    }
};

// Sets up a QCoreApplication without any GUI part, which the event handling and the application
// name used above rely on.
QTEST_GUILESS_MAIN(TestPluginManager)
#include "tst_plugin_manager.moc"
