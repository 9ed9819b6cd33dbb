/*
 * Checks a conversion task's life cycle, its text and JSON forms, the local-time formatter and the
 * remaining-time estimate of ConvertProgress. Most slots build a fresh task with makeTask, drive
 * it through state changes and compare its public fields afterwards. A slot with a _data partner
 * runs once per row of that table and reads the columns by name with QFETCH, so the column names
 * in both must agree. Timestamps set by the task are checked against clock readings taken around
 * the call. The test class has no members, so a slot does not depend on another having run first.
 */
#include "base/support/iso_time.h"
#include "models/convert_task.h"
#include "models/enum_attributes.h"

#include <nlohmann/json.hpp>

#include <QDateTime>
#include <QRegularExpression>
#include <QTest>
#include <QUuid>

#include <cmath>

using namespace std::chrono;

// QTest hands column values over through Qt's metatype system, so the optional types used as
// columns are declared to it. The declarations stand outside the anonymous namespace and ahead of
// the first addColumn that names them.
Q_DECLARE_METATYPE(std::optional<double>)
Q_DECLARE_METATYPE(std::optional<qint64>)

namespace {

// Builds a new task on each call, so two calls give tasks with their own id and creation time. The
// paths and the 90 second duration are literals that creation() and jsonFormOfNewTask() compare
// against, so a change here must be made there too.
ConvertTask makeTask()
{
    ConvertSettings settings;
    settings.outputFormat = ContainerFormat::mp3;
    settings.audioSettings = AudioSettings{}.copyWith({.codec = AudioCodec::mp3, .bitrate = 320'000});
    MediaInfo media;
    media.filePath = QStringLiteral("/in/a.mp4");
    media.fileName = QStringLiteral("a.mp4");
    media.duration = seconds(90);
    return ConvertTask(QStringLiteral("/in/a.mp4"), QStringLiteral("/out/a.mp3"), settings, media);
}

// A time point for a wall-clock time in the local zone, so the expected text does not
// depend on where the test runs.
LocalTime localTime(QDate date, QTime time, int extraMicros = 0)
{
    // QDateTime resolves no finer than a millisecond, so the microseconds are added after the
    // conversion: 250 ms with 123 extra gives a fraction of .250123.
    const QDateTime local(date, time, Qt::LocalTime);
    return LocalTime(milliseconds(local.toMSecsSinceEpoch())) + microseconds(extraMicros);
}

// ordered_json iterates in insertion order, so the list shows the order in which toJson wrote the
// members. A plain nlohmann::json would sort them and hide a change of order.
QStringList keys(const nlohmann::ordered_json &json)
{
    QStringList list;
    for (auto it = json.begin(); it != json.end(); ++it)
        list << QString::fromStdString(it.key());
    return list;
}

} // namespace

class TestConvertTask : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void creation()
    {
        // The creation time is not known in advance, so it is bracketed by two clock readings. The
        // comparison includes both ends because the clock may not advance between the calls.
        const LocalTime before = localNow();
        const ConvertTask task = makeTask();
        const LocalTime after = localNow();

        QCOMPARE(task.inputPath, "/in/a.mp4");
        QCOMPARE(task.outputPath, "/out/a.mp3");
        QCOMPARE(task.settings.outputFormat, ContainerFormat::mp3);
        QCOMPARE(task.mediaInfo.duration, seconds(90));
        QCOMPARE(task.status, TaskStatus::pending);
        QCOMPARE(task.progress, 0.0);
        QVERIFY(!task.eta);
        QVERIFY(!task.errorMessage);
        QVERIFY(!task.startedAt);
        QVERIFY(!task.completedAt);
        QVERIFY(before <= task.createdAt && task.createdAt <= after);
    }

    void idsAreRandomUuids()
    {
        // The 4 that opens the third group is the UUID version, and the 8, 9, a or b that opens
        // the fourth is its variant. The pattern also demands lower case and no braces, which
        // QUuid's default text form would add.
        static const QRegularExpression v4(
            QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
        const ConvertTask first = makeTask();
        const ConvertTask second = makeTask();
        QVERIFY(first.id != second.id);
        for (const QString &id : {first.id, second.id}) {
            // 32 hex digits and 4 hyphens. The length check also rules out a trailing newline,
            // which the $ of the pattern would accept.
            QCOMPARE(id.size(), 36);
            QVERIFY2(v4.match(id).hasMatch(), qPrintable(id));
            QCOMPARE(QUuid::fromString(id).version(), QUuid::Random);
        }
    }

    void updateProgressClamps_data()
    {
        QTest::addColumn<double>("given");
        QTest::addColumn<double>("stored");
        QTest::newRow("past the end") << 1.7 << 1.0;
        QTest::newRow("below zero") << -0.2 << 0.0;
        QTest::newRow("inside") << 0.4 << 0.4;
        QTest::newRow("exactly one") << 1.0 << 1.0;
        // NaN compares false with both limits, so a clamp made of two plain comparisons would let
        // it through. The row demands 0 instead.
        QTest::newRow("not a number") << qQNaN() << 0.0;
    }

    void updateProgressClamps()
    {
        QFETCH(double, given);
        QFETCH(double, stored);
        ConvertTask task = makeTask();
        task.updateProgress(given, seconds(12));
        // QCOMPARE on doubles allows a relative error, which shrinks to nothing at zero, so the
        // rows that expect 0.0 need an exact zero.
        QCOMPARE(task.progress, stored);
        QCOMPARE(task.eta, seconds(12));
        // The remaining time is replaced, even by nothing.
        task.updateProgress(given, std::nullopt);
        QVERIFY(!task.eta);
    }

    void progressPercent_data()
    {
        QTest::addColumn<double>("progress");
        QTest::addColumn<int>("percent");
        // 0.125 is exact in binary and gives exactly 12.5 percent, so the row tells rounding half
        // up (13) from rounding half to even (12).
        QTest::newRow("half a percent rounds up") << 0.125 << 13;
        QTest::newRow("under half a percent") << 0.004 << 0;
        QTest::newRow("exactly half a percent") << 0.005 << 1;
        QTest::newRow("half") << 0.5 << 50;
        QTest::newRow("nothing") << 0.0 << 0;
        QTest::newRow("all") << 1.0 << 100;
        // 99.6 rounds to 100, so the percentage can read 100 before the task has completed. The
        // status, not the percentage, tells whether it is done.
        QTest::newRow("almost all") << 0.996 << 100;
    }

    void progressPercent()
    {
        QFETCH(double, progress);
        QFETCH(int, percent);
        ConvertTask task = makeTask();
        task.updateProgress(progress, std::nullopt);
        QCOMPARE(task.progressPercent(), percent);
    }

    // A failed task can be started again. Progress and an error message are set first so that
    // there is something for start() to clear.
    void startResetsTheRun()
    {
        ConvertTask task = makeTask();
        task.updateProgress(0.6, seconds(3));
        task.fail(QStringLiteral("disk full"));
        QVERIFY(task.completedAt);

        // Read after fail() and before start(), so a start time at or after it must come from this
        // start.
        const LocalTime before = localNow();
        task.start();
        QCOMPARE(task.status, TaskStatus::running);
        QCOMPARE(task.progress, 0.0);
        QVERIFY(!task.errorMessage);
        // The optional is tested before it is dereferenced, so a missing start time is reported as
        // a failed check.
        QVERIFY(task.startedAt && *task.startedAt >= before);
    }

    // Failing drops the remaining time but keeps the progress reached and the start time, so how
    // far the run got can still be shown.
    void failKeepsProgress()
    {
        ConvertTask task = makeTask();
        task.start();
        task.updateProgress(0.4, seconds(30));
        const LocalTime before = localNow();
        task.fail(QStringLiteral("Conversion failed"));
        QCOMPARE(task.status, TaskStatus::failed);
        QCOMPARE(task.progress, 0.4);
        QCOMPARE(task.progressPercent(), 40);
        QVERIFY(!task.eta);
        QCOMPARE(task.errorMessage, QStringLiteral("Conversion failed"));
        QVERIFY(task.completedAt && *task.completedAt >= before);
        QVERIFY(task.startedAt);
    }

    // Cancelling ends the run as fail() does, with a completion time and no remaining time, but
    // leaves no error message behind.
    void cancelKeepsProgress()
    {
        ConvertTask task = makeTask();
        task.start();
        task.updateProgress(0.25, seconds(30));
        task.cancel();
        QCOMPARE(task.status, TaskStatus::cancelled);
        QCOMPARE(task.progress, 0.25);
        QVERIFY(!task.eta);
        QVERIFY(task.completedAt);
        QVERIFY(!task.errorMessage);
    }

    void completeFillsTheBar()
    {
        ConvertTask task = makeTask();
        task.start();
        // Progress stops short of the end here, so the 1.0 checked below must come from complete()
        // and not from the last update.
        task.updateProgress(0.97, seconds(1));
        task.complete();
        QCOMPARE(task.status, TaskStatus::completed);
        QCOMPARE(task.progress, 1.0);
        QVERIFY(!task.eta);
        QVERIFY(task.completedAt);
    }

    void pauseAndResume_data()
    {
        QTest::addColumn<TaskStatus>("from");
        QTest::addColumn<TaskStatus>("afterPause");
        QTest::addColumn<TaskStatus>("afterResume");
        // The rows come from the enum itself, so a status added later gets a row that expects both
        // calls to leave it alone. Pausing changes running to paused, resuming changes paused to
        // running, and the other statuses stay as they are.
        for (TaskStatus status : enumValues<TaskStatus>()) {
            QTest::newRow(qPrintable(enumName(status)))
                << status << (status == TaskStatus::running ? TaskStatus::paused : status)
                << (status == TaskStatus::paused ? TaskStatus::running : status);
        }
    }

    void pauseAndResume()
    {
        QFETCH(TaskStatus, from);
        QFETCH(TaskStatus, afterPause);
        QFETCH(TaskStatus, afterResume);
        // Two separate tasks are used, so resume() is judged from the same starting status as
        // pause() and not from what pause() left.
        ConvertTask paused = makeTask();
        // The status is written directly, which reaches each value without going through the
        // methods that normally lead there.
        paused.status = from;
        paused.pause();
        QCOMPARE(paused.status, afterPause);
        ConvertTask resumed = makeTask();
        resumed.status = from;
        resumed.resume();
        QCOMPARE(resumed.status, afterResume);
    }

    // Unlike start(), which sets progress back to 0, resuming carries on with the progress and
    // remaining time held before the pause.
    void pauseResumeRoundTrip()
    {
        ConvertTask task = makeTask();
        task.start();
        task.updateProgress(0.3, seconds(20));
        task.pause();
        task.resume();
        QCOMPARE(task.status, TaskStatus::running);
        QCOMPARE(task.progress, 0.3);
        QCOMPARE(task.eta, seconds(20));
    }

    void textForm()
    {
        ConvertTask task = makeTask();
        // The id is put into the first piece before the others are appended, so arg() does not see
        // the status text or the percent sign. The status appears as its Korean label, whereas the
        // JSON form uses the enum's English name.
        QCOMPARE(task.toString(),
                 QStringLiteral("ConvertTask(id: %1, status: ").arg(task.id) + QString::fromUtf8("대기 중")
                     + QStringLiteral(", progress: 0%)"));
        task.start();
        task.updateProgress(0.4, std::nullopt);
        QCOMPARE(task.toString(),
                 QStringLiteral("ConvertTask(id: %1, status: ").arg(task.id) + QString::fromUtf8("진행 중")
                     + QStringLiteral(", progress: 40%)"));
    }

    void jsonFormOfNewTask()
    {
        const ConvertTask task = makeTask();
        const nlohmann::ordered_json json = task.toJson();
        QCOMPARE(keys(json),
                 (QStringList{"id", "input_path", "output_path", "settings", "media_info", "status", "progress",
                              "eta_ms", "error_message", "created_at", "started_at", "completed_at"}));
        // One arg() call fills all four places at once, so a percent sign inside an inserted text
        // is not taken for a placeholder. The settings and media info come from their own
        // toJson(), so this slot checks how they are embedded and not what they contain.
        QCOMPARE(QString::fromStdString(json.dump()),
                 QStringLiteral(R"({"id":"%1","input_path":"/in/a.mp4","output_path":"/out/a.mp3","settings":%2,)"
                                R"("media_info":%3,"status":"pending","progress":0.0,"eta_ms":null,)"
                                R"("error_message":null,"created_at":"%4","started_at":null,"completed_at":null})")
                     .arg(task.id, QString::fromStdString(task.settings.toJson().dump()),
                          QString::fromStdString(task.mediaInfo.toJson().dump()), formatIso8601Local(task.createdAt)));
    }

    void jsonFormOfFinishedTask()
    {
        ConvertTask task = makeTask();
        task.start();
        // A remaining time is set so that the null eta_ms below shows that fail() cleared it.
        task.updateProgress(0.4, seconds(5));
        task.fail(QStringLiteral("Invalid data found when processing input"));
        const nlohmann::ordered_json json = task.toJson();
        // On a const json, operator[] requires the key to exist. The key list checked in
        // jsonFormOfNewTask() covers the names used here.
        QCOMPARE(json["status"].get<std::string>(), "failed");
        QCOMPARE(json["progress"].get<double>(), 0.4);
        QVERIFY(json["eta_ms"].is_null());
        QCOMPARE(json["error_message"].get<std::string>(), "Invalid data found when processing input");
        QCOMPARE(QString::fromStdString(json["started_at"].get<std::string>()), formatIso8601Local(*task.startedAt));
        QCOMPARE(QString::fromStdString(json["completed_at"].get<std::string>()),
                 formatIso8601Local(*task.completedAt));
    }

    void jsonEtaInWholeMilliseconds_data()
    {
        QTest::addColumn<std::optional<qint64>>("etaUs");
        QTest::addColumn<QString>("etaMs");
        // 2,999,999 microseconds are 2999.999 ms and are written as 2999; rounding would give
        // 3000.
        QTest::newRow("truncated, not rounded") << std::optional<qint64>(2'999'999) << "2999";
        QTest::newRow("under a millisecond") << std::optional<qint64>(999) << "0";
        // -1.5 ms becomes -1, where rounding down would give -2.
        QTest::newRow("negative truncates towards zero") << std::optional<qint64>(-1'500) << "-1";
        QTest::newRow("absent") << std::optional<qint64>() << "null";
    }

    void jsonEtaInWholeMilliseconds()
    {
        QFETCH(std::optional<qint64>, etaUs);
        QFETCH(QString, etaMs);
        ConvertTask task = makeTask();
        task.updateProgress(0.5, etaUs ? std::optional(microseconds(*etaUs)) : std::nullopt);
        // Comparing the dumped text lets a number and null share one column.
        QCOMPARE(QString::fromStdString(task.toJson()["eta_ms"].dump()), etaMs);
    }

    void iso8601Local_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QTime>("time");
        QTest::addColumn<int>("extraMicros");
        QTest::addColumn<QString>("text");

        // The fraction has three digits when there are no spare microseconds and six when there
        // are, as the next row shows.
        QTest::newRow("milliseconds only")
            << QDate(2024, 5, 1) << QTime(14, 3, 7, 250) << 0 << "2024-05-01T14:03:07.250";
        QTest::newRow("with microseconds")
            << QDate(2024, 5, 1) << QTime(14, 3, 7, 250) << 123 << "2024-05-01T14:03:07.250123";
        QTest::newRow("microseconds keep their zeros")
            << QDate(2024, 12, 31) << QTime(23, 59, 59, 999) << 5 << "2024-12-31T23:59:59.999005";
        QTest::newRow("midnight") << QDate(2024, 1, 2) << QTime(0, 0) << 0 << "2024-01-02T00:00:00.000";
        // The count since the epoch is negative here, but the fraction must still run forward from
        // the whole second: 1 ms and 500 microseconds give .001500.
        QTest::newRow("before 1970") << QDate(1969, 7, 20) << QTime(20, 17, 40, 1) << 500
                                     << "1969-07-20T20:17:40.001500";
    }

    void iso8601Local()
    {
        QFETCH(QDate, date);
        QFETCH(QTime, time);
        QFETCH(int, extraMicros);
        QFETCH(QString, text);
        QCOMPARE(formatIso8601Local(localTime(date, time, extraMicros)), text);
    }

    // The estimate is the media time left divided by the speed, so the first row gives (90 - 30) /
    // 2 = 30 seconds.
    void eta_data()
    {
        QTest::addColumn<std::optional<double>>("speed");
        QTest::addColumn<std::optional<qint64>>("currentUs");
        QTest::addColumn<qint64>("totalUs");
        QTest::addColumn<std::optional<qint64>>("etaUs");

        using Speed = std::optional<double>;
        using Micros = std::optional<qint64>;
        QTest::newRow("twice real time") << Speed(2.0) << Micros(30'000'000) << qint64(90'000'000)
                                         << Micros(30'000'000);
        QTest::newRow("slower than real time")
            << Speed(0.5) << Micros(60'000'000) << qint64(90'000'000) << Micros(60'000'000);
        QTest::newRow("rounds to the nearest microsecond") << Speed(3.0) << Micros(0) << qint64(2) << Micros(1);
        // 10 / 4 = 2.5 becomes 3, where rounding to even would give 2.
        QTest::newRow("half a microsecond rounds up") << Speed(4.0) << Micros(0) << qint64(10) << Micros(3);
        QTest::newRow("at the end") << Speed(1.5) << Micros(90'000'000) << qint64(90'000'000) << Micros(0);
        // (90 - 100) / 2 = -5 seconds: the result is not clamped at zero, so a caller that shows
        // it must expect a negative value.
        QTest::newRow("past the end is negative")
            << Speed(2.0) << Micros(100'000'000) << qint64(90'000'000) << Micros(-5'000'000);
        // Without a speed above zero, or without a current time, there is no estimate at all,
        // which differs from the zero given at the end.
        QTest::newRow("speed zero") << Speed(0.0) << Micros(30'000'000) << qint64(90'000'000) << Micros();
        QTest::newRow("negative speed") << Speed(-1.0) << Micros(30'000'000) << qint64(90'000'000) << Micros();
        QTest::newRow("no speed") << Speed() << Micros(30'000'000) << qint64(90'000'000) << Micros();
        QTest::newRow("no current time") << Speed(2.0) << Micros() << qint64(90'000'000) << Micros();
    }

    void eta()
    {
        QFETCH(std::optional<double>, speed);
        QFETCH(std::optional<qint64>, currentUs);
        QFETCH(qint64, totalUs);
        QFETCH(std::optional<qint64>, etaUs);

        ConvertProgress progress;
        // The estimates in the table follow from speed and times alone; this fraction stays the
        // same through all rows.
        progress.progress = 0.3;
        progress.speed = speed;
        // When the row has no current time the field is left as constructed, and the "no current
        // time" row relies on that being empty.
        if (currentUs)
            progress.currentTime = microseconds(*currentUs);
        progress.totalDuration = microseconds(totalUs);
        const auto eta = progress.eta();
        // QCOMPARE leaves the slot on a mismatch, so past this line both optionals are filled or
        // both are empty and the dereference below is valid.
        QCOMPARE(eta.has_value(), etaUs.has_value());
        if (eta)
            QCOMPARE(eta->count(), *etaUs);
    }
};

// Runs the slots under a QCoreApplication, so no display is needed. The .moc include after it is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestConvertTask)
#include "tst_convert_task.moc"
