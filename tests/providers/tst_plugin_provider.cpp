/*
 * Exercises a PluginProvider against the process-wide plugin manager, with catalogues and archives
 * served from a loopback server. A test that wants its own catalogue serves it first and then
 * calls readyProvider, which waits for initialisation and for the catalogue. What the provider
 * announces is read through its changed signal, either counted by a spy or turned into text by
 * entryText at the moment of the notification. The slots cover the filters, the category counts,
 * the life of a progress entry, cancelling and failing operations, and a second attempt at
 * initialising.
 */
#include "../plugins/plugin_fixture.h"
#include "base/support/wait_for_task.h"
#include "providers/plugin_provider.h"

#include <QDir>
#include <QSignalSpy>
#include <QTest>

using namespace pluginfixture;
using Json = nlohmann::ordered_json;

// The category column of filters_data holds this type, and addColumn and QFETCH handle a column
// through its meta type.
Q_DECLARE_METATYPE(std::optional<PluginCategory>)

namespace {

// Keeps the order of the manifests, so a comparison with the result checks the order of the list
// as well as its content.
QStringList ids(const QList<PluginManifest> &manifests)
{
    QStringList list;
    for (const auto &m : manifests)
        list << m.id;
    return list;
}

// The plugin's progress entry as text ("0.5 다운로드 완료"), or "-" when there is none.
QString entryText(const PluginProvider &provider, const QString &id)
{
    // The entry is optional, and its absence is what "-" stands for. QString::number prints the
    // shortest form up to six digits, so 0.0 becomes "0" and 0.999 stays "0.999"; expected texts
    // have to be written that way.
    const auto progress = provider.getProgress(id);
    return progress ? QString::number(progress->progress) + QLatin1Char(' ') + progress->message : QStringLiteral("-");
}

} // namespace

// The slots share m_world, which init replaces before each test or data row and cleanup destroys
// after it, so served files and plugin folders do not carry over.
class TestPluginProvider : public QObject
{
    Q_OBJECT

    std::unique_ptr<World> m_world;

    // A provider over the process-wide manager, initialised, with the list in place.
    std::unique_ptr<PluginProvider> readyProvider()
    {
        // The provider is built without an argument and so works on the process-wide manager, the
        // same one whose catalogue is awaited two lines below.
        auto provider = std::make_unique<PluginProvider>();
        waitForTask(provider->initialize());
        // The end of initialize is not taken as proof that the list is in place. Without this
        // second wait a test could read the list while the catalogue is still being fetched.
        waitForTask(PluginManagerSingleton::instance().waitForCatalogue());
        return provider;
    }

private Q_SLOTS:
    void init() { m_world = std::make_unique<World>(); }
    void cleanup() { m_world.reset(); }

    void filters_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<std::optional<PluginCategory>>("category");
        QTest::addColumn<QStringList>("expected");
        // An empty optional stands for "no category chosen" and leaves the text as the sole
        // filter.
        const std::optional<PluginCategory> all;
        QTest::newRow("everything") << "" << all << QStringList{"whisper", "demucs"};
        QTest::newRow("name, any case") << "WHIS" << all << QStringList{"whisper"};
        // Lower-case Latin letters followed by Hangul: the text is looked up in the description
        // without regard to case.
        QTest::newRow("description, any case") << "meta의" << all << QStringList{"demucs"};
        QTest::newRow("description in Korean") << "음원" << all << QStringList{"demucs"};
        // The empty result is the point of this row: a word that belongs to a plugin's features
        // must not bring the plugin up.
        QTest::newRow("features are not searched") << "보컬" << all << QStringList{};
        QTest::newRow("category") << "" << std::optional(PluginCategory::speechToText) << QStringList{"whisper"};
        QTest::newRow("empty category") << "" << std::optional(PluginCategory::imageProcessing) << QStringList{};
        // Both filters have to hold. The text alone would find demucs, but demucs counts under
        // audioSeparation, so nothing is left.
        QTest::newRow("category and text") << "demucs" << std::optional(PluginCategory::speechToText) << QStringList{};
    }

    void filters()
    {
        QFETCH(QString, query);
        QFETCH(std::optional<PluginCategory>, category);
        QFETCH(QStringList, expected);
        auto provider = readyProvider(); // no catalogue served: the built-in pair
        // Created after readyProvider, so that notifications from initialising do not enter the
        // count.
        QSignalSpy changed(provider.get(), &PluginProvider::changed);
        provider->setSearchQuery(query);
        provider->setSelectedCategory(category);
        // One notification for each of the two setters is expected in every row, also where the
        // text is empty and no category is chosen.
        QCOMPARE(changed.size(), 2);
        QCOMPARE(ids(provider->availablePlugins()), expected);
        // Counts ignore the filters.
        const QMap<PluginCategory, int> counts{{PluginCategory::speechToText, 1}, {PluginCategory::audioSeparation, 1}};
        QCOMPARE(provider->pluginCountByCategory(), counts);
    }

    void countsByCategory()
    {
        // No built-in plugin shows up in the counts below: a served catalogue takes the place of
        // the pair. The category "unknown" is not one the program knows and is counted under
        // other.
        m_world->serveCatalogue({entry(QStringLiteral("a"), {{"category", "videoProcessing"}}),
                                 entry(QStringLiteral("b"), {{"category", "videoProcessing"}}),
                                 entry(QStringLiteral("c"), {{"category", "unknown"}})});
        auto provider = readyProvider();
        const QMap<PluginCategory, int> counts{{PluginCategory::videoProcessing, 2}, {PluginCategory::other, 1}};
        QCOMPARE(provider->pluginCountByCategory(), counts);
        // The comparison above shows that a category without plugins has no key at all. Reading it
        // through value() still gives 0, which is how a caller should ask.
        QCOMPARE(provider->pluginCountByCategory().value(PluginCategory::speechToText), 0);
    }

    // Each row is a series of progress values reported for one plugin, with the entry expected
    // after the last. The message carries the index of its report, so "0.5 step 1" says that the
    // second report is the one shown.
    void progressEntryRules_data()
    {
        QTest::addColumn<QList<double>>("steps");
        QTest::addColumn<QString>("entry");
        QTest::newRow("first step") << QList<double>{0.0} << "0 step 0";
        QTest::newRow("later step replaces") << QList<double>{0.0, 0.5} << "0.5 step 1";
        QTest::newRow("exactly 1.0 removes") << QList<double>{0.0, 0.5, 1.0} << "-";
        // The entry goes at any value from 1.0 up, not just on an exact match, so 1.5 after 0.5
        // leaves "-".
        QTest::newRow("beyond 1.0 removes") << QList<double>{0.5, 1.5} << "-";
        QTest::newRow("just short of 1.0 stays") << QList<double>{0.999} << "0.999 step 0";
        // The first report ends an operation that had no entry, and the second opens a new one.
        // The result "0 step 1" shows that an end does not block later reports for the same
        // plugin.
        QTest::newRow("a new operation after the end") << QList<double>{1.0, 0.0} << "0 step 1";
    }

    void progressEntryRules()
    {
        QFETCH(QList<double>, steps);
        QFETCH(QString, entry);
        PluginManager &manager = PluginManagerSingleton::instance();
        // This provider is not initialised: following the manager's reports needs nothing but
        // construction over it.
        PluginProvider provider(manager);
        QSignalSpy changed(&provider, &PluginProvider::changed);
        // The signal is emitted from here in place of a real operation. Emitter and receiver live
        // in one thread, so the provider has handled a report by the time the next one is sent.
        for (int i = 0; i < steps.size(); ++i)
            Q_EMIT manager.progressReported({QStringLiteral("p"), steps[i], QStringLiteral("step %1").arg(i)});
        // Every report notifies once, including a 1.0 that finds no entry to remove.
        QCOMPARE(changed.size(), steps.size());
        QCOMPARE(entryText(provider, QStringLiteral("p")), entry);
        // Entries are per plugin.
        QCOMPARE(entryText(provider, QStringLiteral("other")), QStringLiteral("-"));
    }

    void installShowsEachStepThenClears()
    {
        // The digest in the catalogue is computed from the very bytes that are served, so the
        // archive and its entry have to come from the same variable.
        const QByteArray archive = zip({{"t", "t"}});
        m_world->serveCatalogue({entry(QStringLiteral("tool"),
                                       {{"download_url", m_world->serveArchive(QStringLiteral("tool"), archive)},
                                        {"sha256", sha256(archive).toStdString()}})});
        auto provider = readyProvider();
        QStringList seen;
        // Reads the entry during the notification, as a page would. This records the intermediate
        // states, which are gone once the task has ended.
        connect(provider.get(), &PluginProvider::changed, provider.get(),
                [&] { seen << entryText(*provider, QStringLiteral("tool")); });

        QVERIFY(waitForTask(provider->installPlugin(QStringLiteral("tool"))));
        // Between the steps, the bytes of the download as they arrive: half of the way at most.
        const QRegularExpression bytes(
            QStringLiteral("^0(\\.\\d+)? 다운로드 중\\.\\.\\. [\\d.]+ [KM]B / [\\d.]+ [KM]B$"));
        // How many byte reports arrive depends on how the transfer is cut up, so they are taken
        // out before the exact comparison.
        QStringList steps;
        for (const QString &entry : std::as_const(seen)) {
            if (!bytes.match(entry).hasMatch())
                steps << entry;
        }
        // Something must have been taken out: at least one byte report has to appear, or the
        // filter above would hide that they are missing.
        QVERIFY2(seen.size() > steps.size(), qPrintable(seen.join(QLatin1Char('|'))));
        // The download fills the scale up to 0.5 and unpacking starts from there. The three
        // closing "-" are notifications that come when the entry is already gone, so one
        // notification more or fewer fails here.
        QCOMPARE(steps, QStringList({"0 다운로드 중...", "0.5 다운로드 완료", "0.5 압축 해제 중...", "-", "-", "-"}));
        QVERIFY(provider->isInstalled(QStringLiteral("tool")));

        seen.clear();
        QVERIFY(waitForTask(provider->uninstallPlugin(QStringLiteral("tool"))));
        // Removal has a single visible step at 0.5, again followed by three notifications without
        // an entry.
        QCOMPARE(seen, QStringList({"0.5 제거 중...", "-", "-", "-"}));
        QVERIFY(!provider->isInstalled(QStringLiteral("tool")));
    }

    // A failed operation leaves no progress entry behind, for the plugin asked for nor for a
    // dependency it started on the way: a dependency whose download failed used to show
    // "다운로드 중..." for ever.
    // A download that stalls halfway can be stopped: the install ends without a failure to
    // report, nothing is installed and nothing is left in the plugin folder.
    void aDownloadCanBeCancelled()
    {
        // The buffer starts uninitialised and the loop below fills every byte. The content is
        // computed, not random, so the archive is the same in each run.
        QByteArray noise(256 * 1024, Qt::Uninitialized);
        // The first term alone would repeat every 251 bytes; the second shifts the pattern at each
        // step of 128. At i = 128 the first term leaves 94, the second adds 62, and the byte is
        // 156.
        for (qsizetype i = 0; i < noise.size(); ++i)
            noise[i] = static_cast<char>((i * 7919 + (i >> 7) * 104729) % 251);
        const QByteArray archive = zip({{"big.bin", noise}});
        LoopbackHttpServer::Response stalling;
        stalling.body = archive;
        // Half of the archive is sent and then nothing more, so the install cannot finish before
        // it is cancelled.
        stalling.stallAfter = archive.size() / 2;
        m_world->server.serve(QStringLiteral("/archives/slow.zip"), stalling);
        m_world->serveCatalogue({entry(
            QStringLiteral("slow"),
            {{"download_url", m_world->server.url(QStringLiteral("/archives/slow.zip")).toString().toStdString()},
             {"sha256", sha256(archive).toStdString()}})});
        auto provider = readyProvider();
        // The task is kept and not awaited, because the test has to act while it is under way. It
        // is moved into waitForTask after the cancel.
        auto install = provider->installPlugin(QStringLiteral("slow"));
        // Spins the event loop until the download shows, for at most ten seconds.
        QTRY_VERIFY_WITH_TIMEOUT(provider->isDownloading(QStringLiteral("slow")), 10000);
        const auto during = provider->getProgress(QStringLiteral("slow"));
        // Some bytes have arrived but not all. As the download takes the first half of the scale,
        // the value lies strictly between 0 and 0.5.
        QVERIFY(during && during->progress > 0.0 && during->progress < 0.5);
        // A message with byte figures ends in "KB" or "MB", while the one that opens the download
        // ends in dots. The check tells the two apart.
        QVERIFY2(during->message.endsWith(QStringLiteral("B")), qPrintable(during->message));
        provider->cancelOperation(QStringLiteral("slow"));
        // A cancelled install gives false, like a failed one. Whoever needs the difference has to
        // ask failure(), which the next line expects to be empty.
        QVERIFY(!waitForTask(std::move(install)));
        QVERIFY(!provider->failure(QStringLiteral("slow")));
        QVERIFY(!provider->getProgress(QStringLiteral("slow")));
        QVERIFY(!provider->isInstalled(QStringLiteral("slow")));
        // Neither the plugin's folder nor the working folder of its download.
        QCOMPARE(QDir(m_world->pluginDirectory()).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList());
    }

    // A plugin the catalogue no longer offers stays in the list while it is installed, with
    // its version, and can be removed.
    void installedPluginsStayListed()
    {
        const QByteArray archive = zip({{"t", "t"}});
        m_world->serveCatalogue({entry(QStringLiteral("gone"),
                                       {{"download_url", m_world->serveArchive(QStringLiteral("gone"), archive)},
                                        {"sha256", sha256(archive).toStdString()}})});
        {
            // The inner block ends this provider's life before the manager is reset below.
            auto first = readyProvider();
            QVERIFY(waitForTask(first->installPlugin(QStringLiteral("gone"))));
        }
        // The next start of the program reads a catalogue that no longer has it.
        m_world->serveCatalogue({entry(QStringLiteral("other"), {})});
        // The manager outlives a provider, so a new provider alone would not act as a new start of
        // the program.
        PluginManagerSingleton::resetForTesting();
        auto provider = readyProvider();
        // Establishes the premise: the catalogue does not offer the plugin, so its place in the
        // list can come from nothing but the installation.
        QVERIFY(!PluginManagerSingleton::instance().isAvailable(QStringLiteral("gone")));
        // This name hides the helper function ids within the slot, which is why the two loops are
        // written out.
        QStringList ids;
        for (const PluginManifest &manifest : provider->availablePlugins())
            ids << manifest.id;
        QVERIFY2(ids.contains(QStringLiteral("gone")), qPrintable(ids.join(QLatin1Char(' '))));
        // The version is the one the fixture's entry() fills in, as the test passes none.
        QCOMPARE(provider->installedVersion(QStringLiteral("gone")), std::optional<QString>(QStringLiteral("1.0.0")));
        QVERIFY(!provider->offeredVersion(QStringLiteral("gone")));
        QVERIFY(waitForTask(provider->uninstallPlugin(QStringLiteral("gone"))));
        ids.clear();
        for (const PluginManifest &manifest : provider->availablePlugins())
            ids << manifest.id;
        // With neither the catalogue nor an installation to back it, the plugin drops out of the
        // list.
        QVERIFY(!ids.contains(QStringLiteral("gone")));
    }

    void failedOperationsClearTheirEntry_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("id");
        QTest::newRow("install, download fails") << "install"
                                                 << "broken";
        QTest::newRow("install, unknown id") << "install"
                                             << "nowhere";
        QTest::newRow("update, download fails") << "update"
                                                << "broken";
        // The archive of this plugin is served properly; what fails is the dependency, whose own
        // entry must go as well.
        QTest::newRow("install, a dependency fails") << "install"
                                                     << "needs-broken";
        // The other way round: the dependency can be fetched and the plugin asked for cannot.
        QTest::newRow("install, fails after its dependency") << "install"
                                                             << "broken-after-good";
    }

    void failedOperationsClearTheirEntry()
    {
        QFETCH(QString, operation);
        QFETCH(QString, id);
        const QByteArray good = zip({{"g", "g"}});
        // No response is registered for this path, so a download from it fails.
        const std::string gone = m_world->server.url(QStringLiteral("/gone.zip")).toString().toStdString();
        m_world->serveCatalogue(
            {entry(QStringLiteral("broken"), {{"download_url", gone}}),
             entry(QStringLiteral("good"), {{"download_url", m_world->serveArchive(QStringLiteral("good"), good)}}),
             entry(QStringLiteral("needs-broken"),
                   {{"download_url", m_world->serveArchive(QStringLiteral("n"), good)}, {"dependencies", {"broken"}}}),
             entry(QStringLiteral("broken-after-good"), {{"download_url", gone}, {"dependencies", {"good"}}})});
        auto provider = readyProvider();
        // Every id is checked after the operation, not just the one asked for, because a
        // dependency gets an entry of its own.
        const QStringList everyId{QStringLiteral("broken"), QStringLiteral("good"), QStringLiteral("needs-broken"),
                                  QStringLiteral("broken-after-good"), QStringLiteral("nowhere")};
        QStringList seen;
        connect(provider.get(), &PluginProvider::changed, provider.get(), [&] { seen << entryText(*provider, id); });
        const bool succeeded = waitForTask(operation == QLatin1String("install") ? provider->installPlugin(id)
                                                                                 : provider->updatePlugin(id));
        QVERIFY(!succeeded);
        for (const QString &each : everyId)
            QCOMPARE(entryText(*provider, each), QStringLiteral("-"));
        QVERIFY(!seen.isEmpty());
        // The last notification has to come with the entry already cleared. A page that redraws on
        // changed would otherwise keep showing the old step.
        QCOMPARE(seen.last(), QStringLiteral("-"));
        QVERIFY(!provider->isInstalled(id));
    }

    void initializeRetriesAfterFailure()
    {
        // A plain file stands where a folder is expected, so nothing can be created beneath it and
        // initialising has to fail.
        const QString blocker = m_world->path(QStringLiteral("blocker"));
        writeFile(blocker, "a file where the data folder should be");
        qputenv("APPDATA", QFile::encodeName(blocker));
        PluginProvider provider;
        QSignalSpy changed(&provider, &PluginProvider::changed);
        waitForTask(provider.initialize());
        QVERIFY(!provider.isInitialized());
        // A failed attempt notifies twice, so a listener learns of its end too.
        QCOMPARE(changed.size(), 2);

        qputenv("APPDATA", QFile::encodeName(m_world->path(QStringLiteral("appdata"))));
        // The same object tries again, now with a usable folder. A failure must not be remembered
        // as a finished initialisation.
        waitForTask(provider.initialize());
        QVERIFY(provider.isInitialized());
        waitForTask(PluginManagerSingleton::instance().waitForCatalogue());
        QCOMPARE(ids(provider.availablePlugins()), QStringList({"whisper", "demucs"}));

        // No catalogue is served here: the page can say why only the built-in pair is listed.
        QVERIFY(provider.catalogueError());
        // Just the beginning is compared, as the rest of the text is left open here.
        QVERIFY2(provider.catalogueError()->startsWith(QLatin1String("cannot download")),
                 qPrintable(*provider.catalogueError()));

        // Once initialised, later calls do nothing at all.
        changed.clear();
        waitForTask(provider.initialize());
        QCOMPARE(changed.size(), 0);
    }
};

// Runs the slots under a QCoreApplication, which supplies the event loop the tasks and signals
// need without a display. The moc include below is required because the Q_OBJECT class is defined
// in a source file.
QTEST_GUILESS_MAIN(TestPluginProvider)
#include "tst_plugin_provider.moc"
