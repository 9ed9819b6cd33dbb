/*
 * Exercises log storage from the entry's JSON form up to the list a provider shows. Every test
 * runs between init and cleanup, which open and shut down a BoxStore in a fresh temporary
 * directory, so no stored entry carries over. Most service tests write raw JSON text straight into
 * the "logs" box, then construct a LogService, wait for its initialize, and compare what it
 * returns with what the box still holds. The provider tests put a LogProvider on top of such a
 * service and drive it through the logAdded signal. The entry tests at the start need no box
 * contents at all.
 */
#include "base/support/box_store.h"
#include "base/support/iso_time.h"
#include "base/support/json_read.h"
#include "base/support/wait_for_task.h"
#include "debug_log_capture.h"
#include "models/log_entry.h"
#include "providers/log_provider.h"
#include "services/log_service.h"

#include <nlohmann/json.hpp>

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <memory>

using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;

namespace {

constexpr auto kDay = 24h;

// One stored value as another writer would leave it: the entry's JSON text under its id.
QString stored(const QString &id, LocalTime time, const QString &message = QStringLiteral("m"))
{
    Json json{{"id", id.toStdString()},
              {"timestamp", formatIso8601Local(time).toStdString()},
              {"level", "info"},
              {"category", "system"},
              {"message", message.toStdString()}};
    return QString::fromStdString(json.dump());
}

// Pads the age to six digits, so 42 gives "age-000042". Ids stay distinct per second of age, and
// up to 999999 their text order is also their age order.
QString idForAge(int seconds)
{
    return QStringLiteral("age-%1").arg(seconds, 6, 10, QLatin1Char('0'));
}

// Keeps the order of the entries, so comparing the result with an id list checks the sorting as
// well as the contents.
QStringList ids(const QList<LogEntry> &entries)
{
    QStringList result;
    for (const LogEntry &e : entries)
        result << e.id;
    return result;
}

// Returns the ordered JSON type, which keeps object keys in the order they are written; the
// metadata comparison in jsonFormKeepsKeyOrderAndNulls depends on that. Malformed text throws.
Json parse(const char *text)
{
    return Json::parse(text);
}

} // namespace

class TestLogService : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;

    // Gives the tests the box that LogService reads, so they can plant values before it starts and
    // count what is left afterwards. Call it only from within a test, because the store is
    // initialised in init and shut down in cleanup.
    static Box &logsBox() { return BoxStore::instance().openBox(QStringLiteral("logs")); }

private Q_SLOTS:
    // Qt Test calls this before every test function and again before every data row, so each row
    // of pruning or undecodableValue starts with an empty box.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        BoxStore::initialize(m_dir->path());
    }

    void cleanup()
    {
        // The store is shut down before the directory goes, because resetting the pointer deletes
        // the directory the store was opened in.
        BoxStore::shutdown();
        m_dir.reset();
    }

    // ---- LogEntry forms ----

    void jsonFormKeepsKeyOrderAndNulls()
    {
        LogEntry entry;
        entry.id = QStringLiteral("e1");
        entry.timestamp = *parseIso8601(QStringLiteral("2024-05-01T14:03:07.250"));
        entry.level = LogLevel::warning;
        entry.category = LogCategory::ffmpeg;
        entry.message = QStringLiteral("disk nearly full");
        // Unset optional fields are written as null and not dropped, so all nine keys are present
        // in a fixed order.
        QCOMPARE(QString::fromStdString(entry.toJson().dump()),
                 QStringLiteral(R"({"id":"e1","timestamp":"2024-05-01T14:03:07.250","level":"warning",)"
                                R"("category":"ffmpeg","message":"disk nearly full","details":null,)"
                                R"("taskId":null,"filePath":null,"metadata":null})"));

        entry.details = QStringLiteral("only 3 GB");
        entry.taskId = QStringLiteral("task-7");
        entry.filePath = QStringLiteral("/videos/a.mp4");
        // The keys z, a, m are deliberately not alphabetical: a JSON type that sorts its keys
        // would write a, m, z and fail the comparison below.
        entry.metadata = parse(R"({"z":1,"a":[true,null],"m":{"k":"v"}})");
        const QString full = QString::fromStdString(entry.toJson().dump());
        QCOMPARE(full,
                 QStringLiteral(R"({"id":"e1","timestamp":"2024-05-01T14:03:07.250","level":"warning",)"
                                R"("category":"ffmpeg","message":"disk nearly full","details":"only 3 GB",)"
                                R"("taskId":"task-7","filePath":"/videos/a.mp4",)"
                                R"("metadata":{"z":1,"a":[true,null],"m":{"k":"v"}}})"));

        // Read back, every field is as it was, down to the microsecond.
        entry.timestamp += 123us;
        const LogEntry back = LogEntry::fromJson(entry.toJson());
        QCOMPARE(back.id, entry.id);
        QVERIFY(back.timestamp == entry.timestamp);
        QCOMPARE(back.level, entry.level);
        QCOMPARE(back.category, entry.category);
        QCOMPARE(back.message, entry.message);
        QCOMPARE(back.details, entry.details);
        QCOMPARE(back.taskId, entry.taskId);
        QCOMPARE(back.filePath, entry.filePath);
        QVERIFY(back.metadata == entry.metadata);
    }

    // The snake-case spellings other forms of the application use are not read here.
    void readsCamelCaseKeysOnly()
    {
        // Both spellings are present with different values, so a reader that accepted task_id or
        // file_path could be told apart by the result. An explicit null for details and an absent
        // metadata key both come back as nullopt.
        const LogEntry entry = LogEntry::fromJson(
            parse(R"({"id":"a","timestamp":"2024-05-01T10:00:00","level":"debug","category":"file","message":"m",)"
                  R"("task_id":"snake","file_path":"snake","taskId":"camel","filePath":"/camel","details":null})"));
        QCOMPARE(entry.taskId, QStringLiteral("camel"));
        QCOMPARE(entry.filePath, QStringLiteral("/camel"));
        QCOMPARE(entry.details, std::nullopt);
        QCOMPARE(entry.metadata, std::nullopt);
    }

    // The level travels through the table as an int, and textForm casts it back to LogLevel.
    void textForm_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("expected");
        QTest::newRow("info") << "e1" << int(LogLevel::info) << "hello"
                              << "LogEntry(id: e1, level: LogLevel.info, message: hello)";
        QTest::newRow("success") << "e2" << int(LogLevel::success) << "done, at last"
                                 << "LogEntry(id: e2, level: LogLevel.success, message: done, at last)";
        // Placeholders inside the texts stay as they are.
        QTest::newRow("percent signs") << "%2" << int(LogLevel::error) << "100% of %1"
                                       << "LogEntry(id: %2, level: LogLevel.error, message: 100% of %1)";
    }

    void textForm()
    {
        QFETCH(QString, id);
        QFETCH(int, level);
        QFETCH(QString, message);
        QFETCH(QString, expected);
        LogEntry entry;
        entry.id = id;
        entry.level = static_cast<LogLevel>(level);
        entry.message = message;
        // Details are set on every row but appear in none of the expected texts, so the text form
        // has to leave them out.
        entry.details = QStringLiteral("not shown");
        QCOMPARE(entry.toString(), expected);
    }

    void fromJsonRefuses_data()
    {
        QTest::addColumn<QString>("json");
        const QString valid
            = R"({"id":"a","timestamp":"2024-05-01T10:00:00","level":"info","category":"ui","message":"m"})";
        // Each row breaks the valid entry in one place.
        const auto broken = [&](const QString &from, const QString &to) {
            QString text = valid;
            return text.replace(from, to);
        };
        QTest::newRow("missing id") << broken(R"("id":"a",)", "");
        QTest::newRow("id not text") << broken(R"("id":"a")", R"("id":7)");
        QTest::newRow("id null") << broken(R"("id":"a")", R"("id":null)");
        QTest::newRow("missing timestamp") << broken(R"("timestamp":"2024-05-01T10:00:00",)", "");
        QTest::newRow("timestamp not a time") << broken("2024-05-01T10:00:00", "yesterday");
        QTest::newRow("timestamp month 13") << broken("2024-05-01T10:00:00", "2024-13-01T10:00:00");
        QTest::newRow("timestamp as number") << broken(R"("2024-05-01T10:00:00")", "1714557600");
        QTest::newRow("missing level") << broken(R"("level":"info",)", "");
        QTest::newRow("level unknown") << broken(R"("level":"info")", R"("level":"fatal")");
        QTest::newRow("level wrong case") << broken(R"("level":"info")", R"("level":"Info")");
        QTest::newRow("level as index") << broken(R"("level":"info")", R"("level":1)");
        QTest::newRow("missing category") << broken(R"("category":"ui",)", "");
        QTest::newRow("category unknown") << broken(R"("category":"ui")", R"("category":"video")");
        // Message is the last member, so the comma before it is removed with it; the other
        // "missing" rows remove the comma after the member. Either way the text remains valid JSON
        // and the refusal comes from fromJson.
        QTest::newRow("missing message") << broken(R"(,"message":"m")", "");
        QTest::newRow("message null") << broken(R"("message":"m")", R"("message":null)");
        QTest::newRow("not an object") << "[\"a\"]";
    }

    void fromJsonRefuses()
    {
        QFETCH(QString, json);
        // Parsed outside the check, so a syntax error in a row shows up as an unexpected exception
        // and can't pass for the JsonTypeError expected from fromJson.
        const Json parsed = Json::parse(json.toStdString());
        QVERIFY_THROWS_EXCEPTION(JsonTypeError, LogEntry::fromJson(parsed));
    }

    // ---- LogService ----

    // Young entries are one second apart, newest first by id; old ones are dated 29 or 31 days
    // back. After initialize the box holds exactly the expected entries: every young and
    // 29-day one when at most 10,000 remain, else the newest 5,000 of them.
    void pruning_data()
    {
        QTest::addColumn<int>("young");
        QTest::addColumn<int>("days29");
        QTest::addColumn<int>("days31");
        QTest::addColumn<int>("kept");

        QTest::newRow("12,000 young: newest 5,000") << 12'000 << 0 << 0 << 5'000;
        QTest::newRow("exactly 10,000: all") << 10'000 << 0 << 0 << 10'000;
        QTest::newRow("10,001: newest 5,000") << 10'001 << 0 << 0 << 5'000;
        QTest::newRow("31 days deleted, 29 days kept") << 3 << 1 << 1 << 4;
        // 9,999 young and one 29-day entry make exactly 10,000 once the 50 expired ones are gone,
        // so nothing more is cut. Counting before the expiry would give 10,050 and cut the box to
        // 5,000.
        QTest::newRow("expired ones do not count towards 10,000") << 9'999 << 1 << 50 << 10'000;
        // 10,003 entries remain after the two expired ones go, which is over the limit, so the
        // newest 5,000 stay. All of those are young, and the three 29-day entries disappear
        // although they have not expired.
        QTest::newRow("29-day ones are the first to go") << 10'000 << 3 << 2 << 5'000;
        QTest::newRow("empty box") << 0 << 0 << 0 << 0;
    }

    void pruning()
    {
        QFETCH(int, young);
        QFETCH(int, days29);
        QFETCH(int, days31);
        QFETCH(int, kept);

        // Read once, so all ages are measured from the same moment. The service reads its own
        // clock slightly later, which doesn't matter because the old entries lie a whole day
        // either side of 30 days.
        const LocalTime now = localNow();
        std::vector<std::pair<QString, QString>> values;
        QStringList survivorsNewestFirst;
        for (int age = 0; age < young; ++age) {
            values.emplace_back(idForAge(age), stored(idForAge(age), now - std::chrono::seconds(age)));
            survivorsNewestFirst << idForAge(age);
        }
        // Appended after the young entries, which keeps the survivor list newest first: even
        // 12,000 seconds is under four hours, far younger than 29 days.
        for (int i = 0; i < days29; ++i) {
            const QString id = QStringLiteral("d29-%1").arg(i);
            values.emplace_back(id, stored(id, now - 29 * kDay - std::chrono::seconds(i)));
            survivorsNewestFirst << id;
        }
        for (int i = 0; i < days31; ++i) {
            const QString id = QStringLiteral("d31-%1").arg(i);
            values.emplace_back(id, stored(id, now - 31 * kDay - std::chrono::seconds(i)));
        }
        logsBox().putAll(values);

        LogService service;
        QVERIFY(!service.isInitialized());
        waitForTask(service.initialize());
        QVERIFY(service.isInitialized());

        QCOMPARE(logsBox().size(), kept);
        const QStringList expected = survivorsNewestFirst.mid(0, kept);
        QCOMPARE(ids(service.getAllLogs()), expected);
        // Keys are sorted on both sides, so this checks which entries are left in the box and not
        // the order in which it lists them.
        QStringList keys = logsBox().keys();
        keys.sort();
        QStringList expectedKeys = expected;
        expectedKeys.sort();
        QCOMPARE(keys, expectedKeys);
    }

    // Pruning happens once per service: entries that arrive after the first initialize stay
    // through a second one, however old or many.
    void secondInitializeDoesNotPrune()
    {
        LogService service;
        // The box is still empty here, so this call uses up the one pruning without deleting
        // anything. The values planted next break both limits, with 10,001 young entries and one
        // 400 days old.
        waitForTask(service.initialize());
        const LocalTime now = localNow();
        std::vector<std::pair<QString, QString>> values;
        for (int age = 0; age < 10'001; ++age)
            values.emplace_back(idForAge(age), stored(idForAge(age), now - std::chrono::seconds(age)));
        values.emplace_back(QStringLiteral("ancient"), stored(QStringLiteral("ancient"), now - 400 * kDay));
        logsBox().putAll(values);

        waitForTask(service.initialize());
        QCOMPARE(logsBox().size(), 10'002);
        QCOMPARE(service.getAllLogs().size(), 10'002);
        QCOMPARE(service.getAllLogs().last().id, QStringLiteral("ancient"));
    }

    void neverInitialisedReadsNothing()
    {
        logsBox().put(QStringLiteral("a"), stored(QStringLiteral("a"), localNow()));
        LogService service;
        QVERIFY(!service.isInitialized());
        QVERIFY(service.getAllLogs().isEmpty());
        // The bound is an hour ahead of the stored entry, so the empty result comes from the
        // missing initialize and not from the time filter.
        QVERIFY(service.getLogs(localNow() + 1h).isEmpty());
    }

    // One value that does not decode fails every read and the start-up pruning, and nothing is
    // deleted on the way; the box stays open.
    void undecodableValue_data()
    {
        QTest::addColumn<QString>("value");
        QTest::newRow("level names no value")
            << R"({"id":"bad","timestamp":"2024-05-01T10:00:00","level":"fatal","category":"ui","message":"m"})";
        QTest::newRow("category names no value")
            << R"({"id":"bad","timestamp":"2024-05-01T10:00:00","level":"info","category":"gpu","message":"m"})";
        QTest::newRow("timestamp not ISO 8601")
            << R"({"id":"bad","timestamp":"01/05/2024","level":"info","category":"ui","message":"m"})";
        QTest::newRow("not JSON") << "{\"id\":";
        QTest::newRow("JSON but not an object") << "[1,2,3]";
    }

    void undecodableValue()
    {
        QFETCH(QString, value);
        const LocalTime now = localNow();
        // The 40-day entry would normally be pruned. Finding all three values afterwards shows
        // that decoding fails before the first deletion.
        logsBox().putAll({{QStringLiteral("old"), stored(QStringLiteral("old"), now - 40 * kDay)},
                          {QStringLiteral("new"), stored(QStringLiteral("new"), now)},
                          {QStringLiteral("bad"), value}});

        LogService service;
        QVERIFY_THROWS_EXCEPTION(std::exception, waitForTask(service.initialize()));
        QVERIFY(service.isInitialized());
        QCOMPARE(logsBox().size(), 3);
        QVERIFY_THROWS_EXCEPTION(std::exception, service.getAllLogs());
        QVERIFY_THROWS_EXCEPTION(std::exception, service.getLogs(now));

        // The provider over it keeps an empty list and says why in the debug log.
        DebugLogCapture log;
        LogProvider provider(service);
        QVERIFY(provider.logs().isEmpty());
        QCOMPARE(log.linesStartingWith(QStringLiteral("[LogProvider]")).size(), 1);
    }

    void getLogsIsStrictlyBefore()
    {
        const LocalTime t = *parseIso8601(QStringLiteral("2030-01-02T03:04:05.678901"));
        logsBox().putAll({{QStringLiteral("after"), stored(QStringLiteral("after"), t + 1us)},
                          {QStringLiteral("at"), stored(QStringLiteral("at"), t)},
                          {QStringLiteral("before2"), stored(QStringLiteral("before2"), t - 1s)},
                          {QStringLiteral("before1"), stored(QStringLiteral("before1"), t - 1us)}});
        LogService service;
        waitForTask(service.initialize());
        QCOMPARE(ids(service.getAllLogs()), QStringList({"after", "at", "before1", "before2"}));
        // The bound itself is excluded: "at" equals t and is left out, while "before1", one
        // microsecond earlier, is included. Moving the bound on by one microsecond lets "at" in
        // and still excludes "after".
        QCOMPARE(ids(service.getLogs(t)), QStringList({"before1", "before2"}));
        QCOMPARE(ids(service.getLogs(t + 1us)), QStringList({"at", "before1", "before2"}));
        QVERIFY(service.getLogs(t - 1s).isEmpty());
    }

    // Entries written with a zone are ordered by the moment they name, not by their text.
    void ordersByMomentAcrossZones()
    {
        // In UTC the three times are 01:00 for "later", 05:00 for "earlier" and 02:00 for
        // "middle", so newest first gives earlier, middle, later. Sorting by the text would put
        // "later" first because of its 10:00.
        logsBox().putAll(
            {{QStringLiteral("later"),
              R"({"id":"later","timestamp":"2030-01-01T10:00:00+09:00","level":"info","category":"ui","message":"m"})"},
             {QStringLiteral("earlier"),
              R"({"id":"earlier","timestamp":"2030-01-01T05:00:00+00:00","level":"info","category":"ui","message":"m"})"},
             {QStringLiteral("middle"),
              R"({"id":"middle","timestamp":"2030-01-01T02:00:00Z","level":"info","category":"ui","message":"m"})"}});
        LogService service;
        waitForTask(service.initialize());
        QCOMPARE(ids(service.getAllLogs()), QStringList({"earlier", "middle", "later"}));
    }

    // ---- LogProvider ----

    void providerLoadsNewestFirstAndPrepends()
    {
        const LocalTime now = localNow();
        // Stored in neither time order nor id order, so the provider's c, b, a can only come from
        // sorting by timestamp.
        logsBox().putAll({{QStringLiteral("b"), stored(QStringLiteral("b"), now - 2min)},
                          {QStringLiteral("c"), stored(QStringLiteral("c"), now - 1min)},
                          {QStringLiteral("a"), stored(QStringLiteral("a"), now - 3min)}});
        LogService service;
        waitForTask(service.initialize());

        LogProvider provider(service);
        QCOMPARE(ids(provider.logs()), QStringList({"c", "b", "a"}));

        QSignalSpy changed(&provider, &LogProvider::changed);
        LogEntry fresh;
        fresh.id = QStringLiteral("fresh");
        fresh.timestamp = now - 10 * kDay; // where it goes does not depend on its time
        fresh.message = QStringLiteral("new");
        // Emitted by hand, so only the provider's reaction is tested. The list and the signal
        // count are checked straight away, without running an event loop, so the provider has to
        // react within the emit.
        Q_EMIT service.logAdded(fresh);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(ids(provider.logs()), QStringList({"fresh", "c", "b", "a"}));
        QCOMPARE(provider.logs().first().message, QStringLiteral("new"));
        QCOMPARE(logsBox().size(), 3); // the broadcast is not a write

        // After dispose the provider no longer follows the service: the second emit neither raises
        // changed nor adds a fifth entry, while the four already loaded stay readable.
        provider.dispose();
        Q_EMIT service.logAdded(fresh);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(provider.logs().size(), 4);
    }

    void providerOverUninitialisedService()
    {
        logsBox().put(QStringLiteral("a"), stored(QStringLiteral("a"), localNow()));
        LogService service;
        LogProvider provider(service);
        QVERIFY(provider.logs().isEmpty());
    }
};

// Runs the tests under a QCoreApplication, without a GUI. The moc include after it is needed
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestLogService)
#include "tst_log_service.moc"
