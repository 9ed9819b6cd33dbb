/*
 * Exercises BoxStore, the string key-value store kept in one SQLite file, through real files in a
 * throwaway folder per test. Most tests build a BoxStore on that folder, take Box references from
 * it and check what comes back, often after a second store opens the same file. Others plant
 * unreadable bytes before opening, or set up an old and a new folder and call moveBoxStore between
 * them. The last tests go through the process-wide instance, which must be initialized before use
 * and shut down before its folder is deleted.
 */
#include "base/platform/box_folder.h"
#include "base/support/box_store.h"
#include "base/support/box_store_move.h"
#include "base/support/quorvel_exception.h"
#include "base/support/wait_for_task.h"
#include "debug_log_capture.h"
#include "services/preset_service.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <stdexcept>

namespace {

// The expected file name is spelled out here, so a renamed store file fails these tests. Side
// files are looked for by adding to it: "-wal", ".damaged-*" and ".moving".
const QString kFileName = QStringLiteral("quorvel_boxes.sqlite");

// Gives empty bytes for a file that is missing or cannot be opened, so an empty result alone does
// not prove that the file exists.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Replaces whatever the file held. By default a failed check in here returns from this helper
// alone: the test is marked as failed, but its next lines still run.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

// Takes a copy, so the caller's list keeps its order. It lets the tests compare keys without
// relying on the order in which keys() returns them.
QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

// Not a database by any reading: SQLite's first page would start with "SQLite format 3".
QByteArray garbage()
{
    // The bytes follow a fixed formula, so two calls give equal arrays and a file can be compared
    // with a fresh call. They start 7, 138, 18 (for i = 2: 269 % 251), and the first already
    // differs from the "S" of SQLite's header.
    QByteArray bytes;
    for (int i = 0; i < 8192; ++i)
        bytes.append(char((i * 131 + 7) % 251));
    return bytes;
}

} // namespace

// Qt Test runs init and cleanup around every test function and every data row, so no row sees the
// files of another.
class TestBoxStore : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    QString folder() const { return m_dir->path(); }

    // Lists the damaged files that were set aside, by wildcard and sorted by name. The tests rely
    // on the prefix only, not on what follows "damaged-".
    QStringList asideFiles() const
    {
        return QDir(folder()).entryList({kFileName + QStringLiteral(".damaged-*")}, QDir::Files, QDir::Name);
    }

private Q_SLOTS:
    void init() { m_dir = std::make_unique<QTemporaryDir>(); }
    // Runs after failed tests too. The shared store is closed while its folder still exists, and
    // the variable is cleared so that a later test does not inherit this one's folder. Tests that
    // never initialized the shared store pass through here as well.
    void cleanup()
    {
        BoxStore::shutdown();
        qunsetenv("QUORVEL_BOX_DIR");
        m_dir.reset();
    }

    void putGetRemove()
    {
        BoxStore store(folder());
        Box &box = store.openBox(QStringLiteral("things"));
        QCOMPARE(box.size(), 0);
        QCOMPARE(box.get(QStringLiteral("a")), std::nullopt);

        box.put(QStringLiteral("a"), QStringLiteral("1"));
        box.put(QStringLiteral("b"), QStringLiteral("{\"quote\": \"it's\", \"한글\": true}"));
        // Both kinds of quote in a key, and in the value above, would break an SQL statement that
        // had them pasted into its text.
        box.put(QStringLiteral("it's \"odd\""), QStringLiteral("key with quotes"));
        // The second put under "a" replaces the first, so four puts leave three entries.
        box.put(QStringLiteral("a"), QStringLiteral("replaced"));
        QCOMPARE(box.size(), 3);
        QCOMPARE(box.get(QStringLiteral("a")), QStringLiteral("replaced"));
        QCOMPARE(box.get(QStringLiteral("b")), QStringLiteral("{\"quote\": \"it's\", \"한글\": true}"));
        QCOMPARE(box.get(QStringLiteral("it's \"odd\"")), QStringLiteral("key with quotes"));
        QCOMPARE(sorted(box.keys()), QStringList({"a", "b", "it's \"odd\""}));

        box.remove(QStringLiteral("a"));
        // Removing a key that does not exist must neither throw nor disturb the others: the size
        // goes from 3 to 2, for "a" alone.
        box.remove(QStringLiteral("never there"));
        QCOMPARE(box.get(QStringLiteral("a")), std::nullopt);
        QCOMPARE(sorted(box.keys()), QStringList({"b", "it's \"odd\""}));
        QCOMPARE(box.size(), 2);
    }

    // An empty text is a value like any other, whether Qt holds it as empty or as null.
    void emptyValues()
    {
        BoxStore store(folder());
        Box &box = store.openBox(QStringLiteral("things"));
        box.put(QStringLiteral("empty"), QStringLiteral(""));
        box.put(QStringLiteral("null"), QString());
        // QString compares null and empty as equal, so these lines accept either form. What they
        // rule out is std::nullopt, which would mean that the key is absent.
        QCOMPARE(box.get(QStringLiteral("empty")), QString(""));
        QCOMPARE(box.get(QStringLiteral("null")), QString(""));
        QCOMPARE(box.size(), 2);
    }

    // Boxes are separate: the same key in two boxes holds two values, and a box opened twice is
    // the same object.
    void boxesAreSeparate()
    {
        BoxStore store(folder());
        Box &logs = store.openBox(QStringLiteral("logs"));
        Box &presets = store.openBox(QStringLiteral("presets"));
        // Compares addresses, not contents. The reference to logs is also used after other openBox
        // calls, so opening a box must not move the ones handed out earlier.
        QCOMPARE(&store.openBox(QStringLiteral("logs")), &logs);
        logs.put(QStringLiteral("k"), QStringLiteral("log"));
        presets.put(QStringLiteral("k"), QStringLiteral("preset"));
        QCOMPARE(logs.get(QStringLiteral("k")), QStringLiteral("log"));
        QCOMPARE(presets.get(QStringLiteral("k")), QStringLiteral("preset"));
        presets.remove(QStringLiteral("k"));
        QCOMPARE(logs.size(), 1);
    }

    void putAllAndRemoveAll()
    {
        BoxStore store(folder());
        Box &box = store.openBox(QStringLiteral("batch"));
        std::vector<std::pair<QString, QString>> pairs;
        for (int i = 0; i < 1000; ++i)
            pairs.emplace_back(QStringLiteral("k%1").arg(i), QStringLiteral("v%1").arg(i));
        // The list now has 1,001 pairs but 1,000 distinct keys. A repeated key in one batch must
        // not fail it, and the later pair wins.
        pairs.emplace_back(QStringLiteral("k0"), QStringLiteral("last write wins"));
        box.putAll(pairs);
        QCOMPARE(box.size(), 1000);
        QCOMPARE(box.get(QStringLiteral("k0")), QStringLiteral("last write wins"));
        QCOMPARE(box.get(QStringLiteral("k999")), QStringLiteral("v999"));

        // Dooms the 500 even keys plus one that does not exist, which leaves the 500 odd ones.
        QStringList doomed;
        for (int i = 0; i < 1000; i += 2)
            doomed << QStringLiteral("k%1").arg(i);
        doomed << QStringLiteral("missing");
        box.removeAll(doomed);
        QCOMPARE(box.size(), 500);
        QCOMPARE(box.get(QStringLiteral("k0")), std::nullopt);
        QCOMPARE(box.get(QStringLiteral("k1")), QStringLiteral("v1"));

        // Empty batches are allowed and change nothing.
        box.putAll({});
        box.removeAll({});
        QCOMPARE(box.size(), 500);
        const auto entries = box.entries();
        QCOMPARE(entries.size(), size_t(500));
        // Each value must still belong to its key, for example "k7" to "v7". This holds for all
        // that is left because k0, the one key with a different value, was removed above.
        for (const auto &[key, value] : entries)
            QCOMPARE(value, QStringLiteral("v") + key.mid(1));
    }

    // What one store wrote is there for the next one over the same folder (the next run), and
    // for a second store open at the same time (another process writing the same file).
    void valuesSurviveRestart()
    {
        {
            BoxStore first(folder());
            first.openBox(QStringLiteral("logs")).putAll({{"a", "1"}, {"b", "2"}});
            first.openBox(QStringLiteral("presets")).put(QStringLiteral("p"), QStringLiteral("x"));
            first.openBox(QStringLiteral("logs")).remove(QStringLiteral("b"));

            // Opened while the first store is still open. The reads below go both ways: this store
            // sees "a" from the first, and the first then sees "c" without being reopened.
            BoxStore beside(folder());
            QCOMPARE(beside.openBox(QStringLiteral("logs")).get(QStringLiteral("a")), QStringLiteral("1"));
            beside.openBox(QStringLiteral("logs")).put(QStringLiteral("c"), QStringLiteral("3"));
            QCOMPARE(first.openBox(QStringLiteral("logs")).get(QStringLiteral("c")), QStringLiteral("3"));
        }
        QVERIFY(QFile::exists(QDir(folder()).filePath(kFileName)));

        // Both earlier stores were closed at the end of the block, so these values come from the
        // file. "b" was removed before that and must not return.
        BoxStore second(folder());
        Box &logs = second.openBox(QStringLiteral("logs"));
        QCOMPARE(sorted(logs.keys()), QStringList({"a", "c"}));
        QCOMPARE(second.openBox(QStringLiteral("presets")).get(QStringLiteral("p")), QStringLiteral("x"));
        QCOMPARE(second.filePath(), QDir(folder()).filePath(kFileName));
        QVERIFY(asideFiles().isEmpty());

        // Asks over the store's own connection. The query is declared after the store and so is
        // destroyed before it, which releases the connection before the store closes.
        QSqlQuery mode(QSqlDatabase::database(second.connectionName()));
        QVERIFY(mode.exec(QStringLiteral("PRAGMA journal_mode")) && mode.next());
        QCOMPARE(mode.value(0).toString(), QStringLiteral("wal"));
    }

    void badBoxNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("empty") << "";
        QTest::newRow("space") << "my box";
        QTest::newRow("dash") << "my-box";
        QTest::newRow("dot") << "a.b";
        QTest::newRow("quote") << "a\"b";
        QTest::newRow("injection") << "x\"; DROP TABLE box_logs; --";
        QTest::newRow("non-ASCII") << QString::fromUtf8("로그");
        // One character over the longest name that goodBoxNames accepts, so the two tests together
        // pin the limit at 64.
        QTest::newRow("65 characters") << QString(65, QLatin1Char('a'));
    }

    void badBoxNames()
    {
        QFETCH(QString, name);
        BoxStore store(folder());
        store.openBox(QStringLiteral("logs")).put(QStringLiteral("k"), QStringLiteral("v"));
        // A bad name is refused with an exception rather than altered to fit. The value stored
        // beforehand must still be readable afterwards, so a name that reached the SQL and did
        // harm there would show.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, store.openBox(name));
        QCOMPARE(store.openBox(QStringLiteral("logs")).get(QStringLiteral("k")), QStringLiteral("v"));
    }

    void goodBoxNames()
    {
        BoxStore store(folder());
        // The edges of what is allowed: a single underscore, mixed case with a digit, and exactly
        // 64 characters.
        for (const QString &name : {QStringLiteral("_"), QStringLiteral("Box_2"), QString(64, QLatin1Char('z'))}) {
            store.openBox(name).put(QStringLiteral("k"), name);
            QCOMPARE(store.openBox(name).get(QStringLiteral("k")), name);
        }
    }

    // A file SQLite cannot read is kept aside, byte for byte, with one debug line naming where,
    // and the store starts empty and works from then on (also after a restart).
    void damagedFileIsMovedAside()
    {
        const QString file = QDir(folder()).filePath(kFileName);
        writeFile(file, garbage());
        // A write-ahead log left beside the damaged file must not get in the way of the new, empty
        // store.
        writeFile(file + QStringLiteral("-wal"), garbage());
        {
            // The capture has to start before the store is built, because the line it looks for is
            // written while the constructor deals with the damaged file.
            DebugLogCapture log;
            BoxStore store(folder());
            const QStringList aside = asideFiles();
            // The pattern would also match a log kept under the aside name with "-wal" added, so
            // one match means that only the main file is there under such a name.
            QCOMPARE(aside.size(), 1);
            QCOMPARE(readFile(QDir(folder()).filePath(aside.first())), garbage());
            const QStringList lines = log.linesStartingWith(QStringLiteral("[BoxStore]"));
            QCOMPARE(lines.size(), 1);
            QVERIFY2(lines.first().contains(aside.first()), qPrintable(lines.first()));
            Box &box = store.openBox(QStringLiteral("logs"));
            QCOMPARE(box.size(), 0);
            box.put(QStringLiteral("fresh"), QStringLiteral("yes"));
        }
        // A fresh capture for the second opening: a healthy file must open without any line from
        // the store and without another file set aside.
        DebugLogCapture log;
        BoxStore again(folder());
        QCOMPARE(again.openBox(QStringLiteral("logs")).get(QStringLiteral("fresh")), QStringLiteral("yes"));
        QCOMPARE(asideFiles().size(), 1);
        QVERIFY(log.linesStartingWith(QStringLiteral("[BoxStore]")).isEmpty());
    }

    // Two damaged files in a row, within the same second: the second is kept too, and the
    // store still opens.
    void damagedTwiceInARow()
    {
        const QString file = QDir(folder()).filePath(kFileName);
        for (int round = 1; round <= 2; ++round) {
            // The round number at the end makes the two files differ. The store of round 1 is
            // closed when its iteration ends, so round 2 overwrites a file that is no longer in
            // use.
            writeFile(file, garbage() + QByteArray::number(round));
            BoxStore store(folder());
            QCOMPARE(store.openBox(QStringLiteral("logs")).size(), 0);
        }
        const QStringList aside = asideFiles();
        QCOMPARE(aside.size(), 2);
        // A set compares the contents without assuming which name came first, and shows that the
        // second copy did not replace the first.
        QSet<QByteArray> contents;
        for (const QString &name : aside)
            contents.insert(readFile(QDir(folder()).filePath(name)));
        QCOMPARE(contents, QSet<QByteArray>({garbage() + "1", garbage() + "2"}));
    }

    void folderIsCreated()
    {
        // None of the three levels exists yet, so the store has to create the whole path.
        const QString nested = QDir(folder()).filePath(QStringLiteral("a/b/c"));
        BoxStore store(nested);
        store.openBox(QStringLiteral("logs")).put(QStringLiteral("k"), QStringLiteral("v"));
        QVERIFY(QFile::exists(QDir(nested).filePath(kFileName)));
    }

    void folderThatCannotBeMade()
    {
        const QString blocker = QDir(folder()).filePath(QStringLiteral("file"));
        writeFile(blocker, "not a folder");
        // The parent of the requested folder is a regular file, so no folder can be made below it.
        // The failure must reach the caller as an exception and leave that file as it was.
        QVERIFY_THROWS_EXCEPTION(FileSystemException, BoxStore(blocker + QStringLiteral("/boxes")));
        QCOMPARE(readFile(blocker), QByteArray("not a folder"));
    }

    void theStoreFolderFollowsThePlatform()
    {
        const QString chosen = QDir(folder()).filePath(QStringLiteral("chosen"));
        qputenv("QUORVEL_BOX_DIR", chosen.toUtf8());
        QCOMPARE(platform::boxStoreFolder(), chosen);
        QCOMPARE(platform::earlierBoxStoreFolder(), QString()); // the variable decides: nothing moves
        BoxStore::initialize(platform::boxStoreFolder());
        BoxStore::instance().openBox(QStringLiteral("logs")).put(QStringLiteral("k"), QStringLiteral("v"));
        QVERIFY(QFile::exists(QDir(chosen).filePath(kFileName)));

        qunsetenv("QUORVEL_BOX_DIR");
        // APPDATA is taken away so that the folder is worked out from XDG_DATA_HOME, and kept here
        // because the environment belongs to the whole process and is put back at the end.
        const QByteArray appData = qgetenv("APPDATA");
        qunsetenv("APPDATA");
        qputenv("XDG_DATA_HOME", QDir(folder()).filePath(QStringLiteral("data")).toUtf8());
        QCOMPARE(platform::boxStoreFolder(), QDir(folder()).filePath(QStringLiteral("data/QuorvelPro")));
        QCOMPARE(platform::earlierBoxStoreFolder(),
                 QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
        if (!appData.isEmpty())
            qputenv("APPDATA", appData);
    }

    // The store an earlier version kept in Documents moves to the data folder once, whole, and
    // a move that cannot be made loses nothing: the old store stays and is the one opened.
    void earlierStoreMovesOnce_data()
    {
        QTest::addColumn<QString>("old"); // "store", "garbage" or "" (none)
        QTest::addColumn<bool>("newExists");
        QTest::addColumn<bool>("newBlocked"); // a file where the new folder's parent should be
        QTest::addColumn<bool>("moved");
        QTest::newRow("moved") << "store" << false << false << true;
        QTest::newRow("nothing to move") << "" << false << false << false;
        QTest::newRow("the new place has one already") << "store" << true << false << false;
        QTest::newRow("the new folder cannot be made") << "store" << false << true << false;
        QTest::newRow("an unreadable old file stays") << "garbage" << false << false << false;
    }
    // Each row builds an old and a new place, calls moveBoxStore once and checks three things:
    // which folder it says to open, what is left in the old one, and what the new one holds.
    void earlierStoreMovesOnce()
    {
        QFETCH(QString, old);
        QFETCH(bool, newExists);
        QFETCH(bool, newBlocked);
        QFETCH(bool, moved);
        const QString from = QDir(folder()).filePath(QStringLiteral("Documents"));
        QString to = QDir(folder()).filePath(QStringLiteral("data/QuorvelPro"));
        QDir().mkpath(from);
        if (old == QLatin1String("store")) {
            // The block closes the store before the move, so the file is not in use when it is
            // moved and its bytes can be compared afterwards.
            BoxStore store(from);
            Box &logs = store.openBox(QStringLiteral("logs"));
            for (int i = 0; i < 50; ++i)
                logs.put(QStringLiteral("k%1").arg(i), QStringLiteral("값 %1").arg(i));
        } else if (old == QLatin1String("garbage")) {
            writeFile(QDir(from).filePath(kFileName), garbage());
        }
        if (newExists) {
            BoxStore store(to);
            store.openBox(QStringLiteral("logs")).put(QStringLiteral("new"), QStringLiteral("here"));
        }
        if (newBlocked) {
            // With a plain file named "blocked", the folder "blocked/QuorvelPro" cannot be
            // created.
            writeFile(QDir(folder()).filePath(QStringLiteral("blocked")), "a file");
            to = QDir(folder()).filePath(QStringLiteral("blocked/QuorvelPro"));
        }
        // Read after the stores above have closed. Where there is no old store this is empty and
        // is not used.
        const QByteArray before = readFile(QDir(from).filePath(kFileName));

        const QString opened = moveBoxStore(from, to);

        const bool hadStore = !old.isEmpty();
        // The old folder is the answer only when a store was there, did not move and nothing was
        // waiting in the new place. The blocked row gives true, so "from" is expected. The row
        // with a store already in the new place gives false, so "to" is expected although the old
        // file stays.
        const bool failed = hadStore && !moved && !newExists;
        QCOMPARE(opened, failed ? from : to);
        QCOMPARE(QFile::exists(QDir(from).filePath(kFileName)), hadStore && !moved);
        if (hadStore && !moved)
            QCOMPARE(readFile(QDir(from).filePath(kFileName)), before); // untouched
        // No half-made copy may remain in the new folder, whether the move succeeded or not.
        QVERIFY(!QFile::exists(QDir(to).filePath(kFileName + QStringLiteral(".moving"))));
        if (moved) {
            BoxStore store(to);
            Box &logs = store.openBox(QStringLiteral("logs"));
            QCOMPARE(logs.size(), 50);
            QCOMPARE(logs.get(QStringLiteral("k49")), std::optional<QString>(QStringLiteral("값 49")));
            // Checked on the old side: a log left there would belong to a database that has gone.
            QVERIFY(!QFile::exists(QDir(from).filePath(kFileName + QStringLiteral("-wal"))));
        }
        if (newExists) {
            BoxStore store(to);
            // An existing new store wins as it is: the 50 old entries are not merged into it.
            QCOMPARE(store.openBox(QStringLiteral("logs")).keys(), QStringList{QStringLiteral("new")});
        }
    }

    void processWideStore()
    {
        // Holds only because cleanup shuts the shared store down after each test.
        QVERIFY(!BoxStore::isInitialized());
        QVERIFY_THROWS_EXCEPTION(std::logic_error, BoxStore::instance());
        BoxStore::initialize(folder());
        QVERIFY(BoxStore::isInitialized());
        BoxStore::instance().openBox(QStringLiteral("logs")).put(QStringLiteral("k"), QStringLiteral("v"));
        BoxStore::shutdown();
        QVERIFY(!BoxStore::isInitialized());
        QVERIFY_THROWS_EXCEPTION(std::logic_error, BoxStore::instance());
        // Initializing again after a shutdown is allowed, and the same folder brings the earlier
        // value back.
        BoxStore::initialize(folder());
        QCOMPARE(BoxStore::instance().openBox(QStringLiteral("logs")).get(QStringLiteral("k")), QStringLiteral("v"));
    }

    // The preset store opens its box once; a second init keeps the same box.
    void presetServiceOpensItsBoxOnce()
    {
        BoxStore::initialize(folder());
        PresetService &presets = PresetService::instance();
        // PresetService is a single object for the whole process, so this holds only while nothing
        // has called its init before this test.
        QCOMPARE(presets.box(), nullptr);
        // init hands back a task, and the box can be relied on only after that task has finished.
        waitForTask(presets.init());
        Box *box = presets.box();
        QVERIFY(box);
        QCOMPARE(box->name(), QStringLiteral("presets"));
        // The service must hold the shared store's own box, not a second object over the same
        // data.
        QCOMPARE(box, &BoxStore::instance().openBox(QStringLiteral("presets")));
        waitForTask(presets.init());
        QCOMPARE(presets.box(), box);
    }
};

// Supplies a main without a GUI application, so the tests need no display. The moc file is
// included below because the class with Q_OBJECT is defined in this source file, not in a header.
QTEST_GUILESS_MAIN(TestBoxStore)
#include "tst_box_store.moc"
