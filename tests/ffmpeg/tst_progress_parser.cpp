/*
 * Feeds FFmpeg output to a progress parser and checks the events it returns, and the debug traces
 * for fields that these tests read from the log. A line goes first to parseProgressLine, which
 * collects key=value pairs until a progress= line closes the block, and then, if no event came
 * back, to parseStderrLine, which reads one-line status reports. Both update the same latest time
 * and speed, so a value from one form serves the other and outlives blocks that lack it.
 * completed(), failed() and cancelled() build the final event from that state.
 */
#include "debug_log_capture.h"
#include "engine/ffmpeg/ffmpeg_progress_parser.h"

#include <QTest>

using namespace std::chrono_literals;
using std::chrono::microseconds;

// Lets a QVariant hold a TaskStatus, which the state column of the tables needs. The macro has to
// stand outside any namespace.
Q_DECLARE_METATYPE(TaskStatus)

namespace {
const QString kTraceStderr = QStringLiteral("[FFmpegProgressParser.parseStderrLine] ");

// What the FFmpeg wrapper does with every output line.
std::optional<ConvertProgress> feed(FFmpegProgressParser &parser, const QString &line)
{
    // A line can pass through both functions: "frame=240" is stored for the block here without an
    // event, and is then read once more as a status report, which does give one.
    if (auto progress = parser.parseProgressLine(line))
        return progress;
    return parser.parseStderrLine(line);
}

// Optional values as table cells: an invalid QVariant stands for "absent".
QVariant cell(const std::optional<microseconds> &value)
{
    // Stored as a qint64 count, the same type that us() produces, so the two compare by value.
    return value ? QVariant::fromValue<qint64>(value->count()) : QVariant();
}

QVariant cell(const std::optional<double> &value)
{
    return value ? QVariant(*value) : QVariant();
}

QVariant us(microseconds value)
{
    return QVariant::fromValue<qint64>(value.count());
}

// An invalid QVariant differs from one that holds 0, so a missing remaining time cannot pass for a
// remaining time of zero.
const QVariant kAbsent;

// One progress block on standard output, 60 s of input, as FFmpeg writes it.
const QStringList kWorkedBlock{
    QStringLiteral("frame=240"),
    QStringLiteral("fps=48.00"),
    QStringLiteral("bitrate=1638.4kbits/s"),
    QStringLiteral("total_size=2097152"),
    QStringLiteral("out_time_us=10000000"),
    QStringLiteral("out_time_ms=10000000"),
    QStringLiteral("out_time=00:00:10.000000"),
    QStringLiteral("speed=2.00x"),
    QStringLiteral("progress=continue"),
};

// Adds the five columns that checkEvent() fetches. Tables call it after adding their own columns,
// so these cells come last in a row, in this order.
void addEventColumns()
{
    QTest::addColumn<TaskStatus>("state");
    QTest::addColumn<double>("progress");
    QTest::addColumn<QVariant>("speed");
    QTest::addColumn<QVariant>("currentTime");
    QTest::addColumn<QVariant>("eta");
}

// QFETCH finds the cells of the current row by name, so it works in a helper as long as the table
// called addEventColumns(). A failing comparison marks the test as failed but returns from this
// helper only; the caller carries on.
void checkEvent(const ConvertProgress &event, microseconds total)
{
    QFETCH(TaskStatus, state);
    QFETCH(double, progress);
    QFETCH(QVariant, speed);
    QFETCH(QVariant, currentTime);
    QFETCH(QVariant, eta);

    QCOMPARE(event.state, state);
    if (progress == 0.0)
        QCOMPARE(event.progress, 0.0); // a fuzzy compare against 0 would accept anything tiny
    else
        QCOMPARE(event.progress, progress);
    QCOMPARE(cell(event.speed), speed);
    QCOMPARE(cell(event.currentTime), currentTime);
    QCOMPARE(event.totalDuration, total);
    // The remaining time is the rest of the input divided by the speed. At 10 s of 60 s and speed
    // 2 that is 50 / 2 = 25 s. Without a time or a speed it is absent.
    QCOMPARE(cell(event.eta()), eta);
}
} // namespace

class TestProgressParser : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Every line of the block is fed, in order, to one parser; each row checks one line.
    void workedExampleLineByLine_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("expectEvent");
        addEventColumns();

        const double sixth = 10.0 / 60.0;
        // The event comes from parseStderrLine, for which "frame=" is enough. No time is known
        // yet, so the fraction is 0.
        QTest::newRow("frame=240: a status report without a time yet")
            << 0 << true << TaskStatus::running << 0.0 << kAbsent << kAbsent << kAbsent;
        QTest::newRow("fps=48.00") << 1 << false << TaskStatus::running << 0.0 << kAbsent << kAbsent << kAbsent;
        QTest::newRow("bitrate=") << 2 << false << TaskStatus::running << 0.0 << kAbsent << kAbsent << kAbsent;
        QTest::newRow("total_size=") << 3 << false << TaskStatus::running << 0.0 << kAbsent << kAbsent << kAbsent;
        QTest::newRow("out_time_us= holds no 'time='")
            << 4 << false << TaskStatus::running << 0.0 << kAbsent << kAbsent << kAbsent;
        QTest::newRow("out_time_ms=") << 5 << false << TaskStatus::running << 0.0 << kAbsent << kAbsent << kAbsent;
        // "out_time=00:00:10.000000" contains "time=" with a clock value, so it gives an event
        // before the block is closed. The speed line has not been read yet, so there is no
        // remaining time either.
        QTest::newRow("out_time= reads as a status report")
            << 6 << true << TaskStatus::running << sixth << kAbsent << us(10s) << kAbsent;
        QTest::newRow("speed=2.00x") << 7 << false << TaskStatus::running << 0.0 << kAbsent << kAbsent << kAbsent;
        // Now the speed is known as well: 10 / 60 of the input is done and (60 - 10) / 2 = 25 s
        // remain.
        QTest::newRow("progress=continue closes the block")
            << 8 << true << TaskStatus::running << sixth << QVariant(2.0) << us(10s) << us(25s);
    }

    void workedExampleLineByLine()
    {
        QFETCH(int, index);
        QFETCH(bool, expectEvent);

        FFmpegProgressParser parser(QStringLiteral("task-1"), 60s);
        // The earlier lines are fed for the state they leave in the parser; their events are
        // ignored here.
        for (int i = 0; i < index; ++i)
            feed(parser, kWorkedBlock.at(i));

        const auto event = feed(parser, kWorkedBlock.at(index));
        QCOMPARE(event.has_value(), expectEvent);
        if (event)
            checkEvent(*event, 60s);
    }

    void workedExampleReadsTheWholeBlock()
    {
        DebugLogCapture log;
        FFmpegProgressParser parser(QStringLiteral("task-1"), 60s);
        for (const QString &line : kWorkedBlock)
            feed(parser, line);

        // Nine lines give one trace of this kind, written when progress= closes the block. The
        // prefix leaves out the traces of parseStderrLine, which the frame= and out_time= lines
        // also cause.
        const QStringList built = log.linesStartingWith(QStringLiteral("[FFmpegProgressParser.parseProgressLine] "));
        QCOMPARE(built.size(), 1);
        QVERIFY2(built.first().contains(QStringLiteral("frame: 240")), qPrintable(built.first()));
        // The comma shows where the number ends; without it "fps: 480" would match too.
        QVERIFY2(built.first().contains(QStringLiteral("fps: 48,")), qPrintable(built.first()));
        QVERIFY2(built.first().contains(QStringLiteral("bitrate: 1638.4kbits/s")), qPrintable(built.first()));
        QVERIFY2(built.first().contains(QStringLiteral("totalSize: 2097152")), qPrintable(built.first()));
    }

    void stderrStatusReport()
    {
        DebugLogCapture log;
        FFmpegProgressParser parser(QStringLiteral("task-1"), 60s);
        const QString report = QStringLiteral("frame=  240 fps= 48 q=28.0 size=    2048kB time=00:00:10.00 "
                                              "bitrate=1677.7kbits/s speed=2.00x");

        QVERIFY(!parser.parseProgressLine(report)); // stored under "frame", nothing more
        const auto event = parser.parseStderrLine(report);
        QVERIFY(event);
        QCOMPARE(event->state, TaskStatus::running);
        QCOMPARE(event->progress, 10.0 / 60.0);
        QCOMPARE(event->currentTime, std::optional<microseconds>(10s));
        QCOMPARE(event->speed, std::optional<double>(2.0));
        QCOMPARE(event->eta(), std::optional<microseconds>(25s));

        // Frame, fps, size and bitrate are checked through the trace. The size is converted to
        // bytes: 2048 kB x 1024 = 2097152.
        const QStringList traced = log.linesStartingWith(kTraceStderr);
        QCOMPARE(traced.size(), 1);
        for (const char *field : {"frame: 240,", "fps: 48,", "totalSize: 2097152", "bitrate: 1677.7kbits/s"})
            QVERIFY2(traced.first().contains(QLatin1String(field)), qPrintable(field + (" in " + traced.first())));
    }

    // Each row feeds its lines to a fresh parser; the last event must match.
    void progressBlocks_data()
    {
        QTest::addColumn<qint64>("totalUs");
        QTest::addColumn<QStringList>("lines");
        addEventColumns();

        // The second block holds N/A values only, so its event repeats the first block's 30 s and
        // speed 1.5: fraction 30 / 60 = 0.5 and 30 / 1.5 = 20 s left.
        QTest::newRow("N/A speed, bitrate and times keep the earlier values")
            << qint64(60'000'000)
            << QStringList{"out_time_us=30000000", "speed=1.50x", "progress=continue", "out_time_us=N/A",
                           "out_time_ms=N/A",      "speed=N/A",   "bitrate=N/A",       "progress=continue"}
            << TaskStatus::running << 0.5 << QVariant(1.5) << us(30s) << us(20s);
        QTest::newRow("out_time_ms is microseconds too when out_time_us is N/A")
            << qint64(60'000'000) << QStringList{"out_time_us=N/A", "out_time_ms=45000000", "progress=continue"}
            << TaskStatus::running << 0.75 << kAbsent << us(45s) << kAbsent;
        // out_time_ms comes first here, the reverse of FFmpeg's order in kWorkedBlock. The event
        // has 15 s, so the fraction is 15 / 60 = 0.25 and 45 s remain.
        QTest::newRow("out_time_us wins over out_time_ms")
            << qint64(60'000'000)
            << QStringList{"out_time_ms=45000000", "out_time_us=15000000", "speed=1x", "progress=continue"}
            << TaskStatus::running << 0.25 << QVariant(1.0) << us(15s) << us(45s);
        // A zero total gives a fraction of 0 instead of a division by zero. The remaining time has
        // no such special case: (0 - 10) / 2 = -5 s.
        QTest::newRow("zero total: fraction 0, remaining time still computed")
            << qint64(0) << QStringList{"out_time_us=10000000", "speed=2.00x", "progress=continue"}
            << TaskStatus::running << 0.0 << QVariant(2.0) << us(10s) << us(-5s);
        // The fraction is limited to 1, but the time stays at 90 s, so the remaining time is (60 -
        // 90) / 2 = -15 s.
        QTest::newRow("past the total: fraction 1, remaining time negative")
            << qint64(60'000'000) << QStringList{"out_time_us=90000000", "speed=2.00x", "progress=continue"}
            << TaskStatus::running << 1.0 << QVariant(2.0) << us(90s) << us(-15s);
        // Only the fraction is limited; the current time keeps its negative value of -23220
        // microseconds.
        QTest::newRow("negative start time clamps to 0")
            << qint64(60'000'000) << QStringList{"out_time_us=-23220", "progress=continue"} << TaskStatus::running
            << 0.0 << kAbsent << us(-23220us) << kAbsent;
        // progress=end sets the state but not the fraction. With no time read it stays at 0,
        // unlike completed(), which reports 1.
        QTest::newRow("end without a time: completed at 0")
            << qint64(60'000'000) << QStringList{"speed=1.00x", "progress=end"} << TaskStatus::completed << 0.0
            << QVariant(1.0) << kAbsent << kAbsent;
        QTest::newRow("end with a time: completed at that fraction")
            << qint64(60'000'000) << QStringList{"out_time_us=59000000", "progress=end"} << TaskStatus::completed
            << 59.0 / 60.0 << kAbsent << us(59s) << kAbsent;
        // Blank lines do not close the block, and spaces around a value are ignored: 6 s of 60 s
        // at speed 3 leaves 54 / 3 = 18 s.
        QTest::newRow("padded values and blank lines inside a block")
            << qint64(60'000'000)
            << QStringList{"  out_time_us=6000000  ", "", "   ", "speed=   3x", "progress=continue\r"}
            << TaskStatus::running << 0.1 << QVariant(3.0) << us(6s) << us(18s);
        // The value is compared with its case, so "End" closes the block as a running one.
        QTest::newRow("progress value other than end is running")
            << qint64(60'000'000) << QStringList{"out_time_us=6000000", "progress=End"} << TaskStatus::running << 0.1
            << kAbsent << us(6s) << kAbsent;
        // "speed=2" is not accepted, so the 4 from the first block stays: 54 / 4 = 13.5 s.
        QTest::newRow("speed without its x keeps the earlier speed")
            << qint64(60'000'000)
            << QStringList{"out_time_us=6000000", "speed=4x", "progress=continue", "speed=2", "progress=continue"}
            << TaskStatus::running << 0.1 << QVariant(4.0) << us(6s) << us(13'500'000us);
        // parseStderrLine stores 20 s and speed 4 from the report. The block after it has no
        // usable value of its own and closes with those: (60 - 20) / 4 = 10 s.
        QTest::newRow("a status report between blocks feeds the same values")
            << qint64(60'000'000)
            << QStringList{"frame=  480 fps= 48 size=    4096kB time=00:00:20.00 bitrate=1677.7kbits/s speed=4.00x",
                           "out_time_us=N/A", "speed=N/A", "progress=continue"}
            << TaskStatus::running << 20.0 / 60.0 << QVariant(4.0) << us(20s) << us(10s);
    }

    void progressBlocks()
    {
        QFETCH(qint64, totalUs);
        QFETCH(QStringList, lines);

        FFmpegProgressParser parser(QStringLiteral("task-1"), microseconds{totalUs});
        std::optional<ConvertProgress> last;
        for (const QString &line : lines) {
            if (auto event = feed(parser, line))
                last = event;
        }
        // Has to come before the event is dereferenced, since a row whose lines give no event
        // would leave it empty.
        QVERIFY(last);
        checkEvent(*last, microseconds{totalUs});
    }

    void linesWithoutEvents_data()
    {
        QTest::addColumn<QString>("line");
        QTest::newRow("empty") << "";
        QTest::newRow("blank") << "   \t ";
        QTest::newRow("carriage return only") << "\r";
        QTest::newRow("no equals sign") << "Press [q] to stop, [?] for help";
        // The value is kept for the block, but by itself it causes no event in either function.
        QTest::newRow("a key other than progress") << "fps=48.00";
        QTest::newRow("progress without a value separator") << "progress";
        QTest::newRow("stream header") << "Stream #0:0 -> #0:0 (h264 (native) -> h264 (libx264))";
    }

    void linesWithoutEvents()
    {
        QFETCH(QString, line);
        FFmpegProgressParser parser(QStringLiteral("task-1"), 60s);
        // Both functions are asked directly, so a failure shows which of them produced the
        // unwanted event.
        QVERIFY(!parser.parseProgressLine(line));
        QVERIFY(!parser.parseStderrLine(line));
    }

    // One status report to a fresh parser (60 s of input); the trace shows the fields only
    // the debug log sees.
    void stderrFields_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QVariant>("currentTime");
        QTest::addColumn<QVariant>("speed");
        QTest::addColumn<QString>("traced");

        // The digits after the dot are a decimal fraction, so .50 and .5 both add 500000
        // microseconds.
        QTest::newRow(".50 is half a second")
            << "frame=1 time=00:00:01.50" << us(1'500'000us) << kAbsent << "frame: 1,";
        QTest::newRow("one fraction digit") << "time=00:00:01.5" << us(1'500'000us) << kAbsent << "";
        QTest::newRow(".120000 is 120 ms") << "time=00:00:01.120000" << us(1'120'000us) << kAbsent << "";
        QTest::newRow("digits beyond the sixth are dropped, not rounded")
            << "time=00:00:01.1234569" << us(1'123'456us) << kAbsent << "";
        // 1 h, 2 min and 3 s are 3600 + 120 + 3 = 3723 s, and .04 adds 40000 microseconds.
        QTest::newRow("hours and minutes") << "time=01:02:03.04" << us(3'723'040'000us) << kAbsent << "";
        // The minutes field has no upper limit of 59: 75 x 60 = 4500 s.
        QTest::newRow("minutes past 59 still count") << "time=00:75:00.00" << us(4500s) << kAbsent << "";
        QTest::newRow("time N/A is not read")
            << "frame=    5 fps=0.0 q=0.0 size=       0kB time=N/A bitrate=N/A speed=N/A" << kAbsent << kAbsent
            << "totalSize: 0";
        QTest::newRow("negative time is not read") << "frame=1 time=-00:00:00.02" << kAbsent << kAbsent << "";
        QTest::newRow("time without a fraction is not read") << "frame=1 time=00:00:10" << kAbsent << kAbsent << "";
        // This number of hours does not fit into 64 bits. The line still gives an event, just
        // without a time.
        QTest::newRow("overflowing hours are not read")
            << "time=99999999999999999999:00:00.00" << kAbsent << kAbsent << "";
        // The hours fit into 64 bits here, but 9000000000 x 3600000000 microseconds does not, so
        // the product has to be checked and not just the number read.
        QTest::newRow("hours overflowing in microseconds are not read")
            << "time=9000000000:00:00.00" << kAbsent << kAbsent << "";
        QTest::newRow("size in kB is bytes x 1024")
            << "frame=1 size=     512kB time=00:00:01.00" << us(1s) << kAbsent << "totalSize: 524288";
        // The final report writes "Lsize=" where others write "size=". It is read the same way:
        // 1024 x 1024 = 1048576 bytes.
        QTest::newRow("Lsize= of the final report")
            << "frame=  300 fps= 50 q=-1.0 Lsize=    1024kB time=00:00:12.00 bitrate= 699.1kbits/s speed=2.01x"
            << us(12s) << QVariant(2.01) << "totalSize: 1048576";
        // An unread unit costs only that field; the time of the same line is still taken.
        QTest::newRow("size in KiB is not read")
            << "frame=1 size=    2048KiB time=00:00:01.00" << us(1s) << kAbsent << "totalSize: none";
        QTest::newRow("padded speed and bitrate")
            << "frame=1 bitrate= 947.2kbits/s speed= 1.5x" << kAbsent << QVariant(1.5) << "bitrate: 947.2kbits/s";
        QTest::newRow("bitrate in another unit is not read")
            << "frame=1 bitrate=1.2Mbits/s" << kAbsent << kAbsent << "bitrate: none";
    }

    void stderrFields()
    {
        QFETCH(QString, line);
        QFETCH(QVariant, currentTime);
        QFETCH(QVariant, speed);
        QFETCH(QString, traced);

        DebugLogCapture log;
        FFmpegProgressParser parser(QStringLiteral("task-1"), 60s);
        const auto event = parser.parseStderrLine(line);
        // Each row contains "frame=" or "time=", and that is enough for an event even when the
        // values behind it cannot be read.
        QVERIFY(event);
        QCOMPARE(event->state, TaskStatus::running);
        QCOMPARE(cell(event->currentTime), currentTime);
        QCOMPARE(cell(event->speed), speed);
        const QStringList lines = log.linesStartingWith(kTraceStderr);
        QVERIFY(!lines.isEmpty());
        // An empty cell is contained in every line, so rows that leave it empty check the event
        // alone.
        QVERIFY2(lines.last().contains(traced), qPrintable(lines.last()));
    }

    void stderrReportKeepsEarlierTimeWhenItHasNone()
    {
        FFmpegProgressParser parser(QStringLiteral("task-1"), 60s);
        // Sets 30 s and speed 3, which the next report must keep because both of its own values
        // are N/A.
        QVERIFY(parser.parseStderrLine(QStringLiteral("frame=10 time=00:00:30.00 speed=3.00x")));
        const auto event = parser.parseStderrLine(QStringLiteral("frame=11 time=N/A speed=N/A"));
        QVERIFY(event);
        QCOMPARE(event->currentTime, std::optional<microseconds>(30s));
        QCOMPARE(event->speed, std::optional<double>(3.0));
        QCOMPARE(event->progress, 0.5);
    }

    void terminalEvents_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<qint64>("totalUs");
        QTest::addColumn<QStringList>("lines");
        addEventColumns();

        // Leaves the parser at 30 s of 60 s with speed 2, so the unfinished endings have 30 / 2 =
        // 15 s left.
        const QStringList halfway{"out_time_us=30000000", "speed=2.00x", "progress=continue"};
        // completed() reports the total as the current time, not the 30 s last read, so the
        // remaining time is 0 / 2 = 0 s.
        QTest::newRow("completed: full, current time is the total")
            << "completed" << qint64(60'000'000) << halfway << TaskStatus::completed << 1.0 << QVariant(2.0) << us(60s)
            << us(0s);
        // Nothing is left to do, but with no speed read the remaining time is absent, not 0.
        QTest::newRow("completed with nothing read") << "completed" << qint64(60'000'000) << QStringList{}
                                                     << TaskStatus::completed << 1.0 << kAbsent << us(60s) << kAbsent;
        // The fraction is set to 1 outright. Derived from a zero total it would be 0, as in the
        // progressBlocks rows.
        QTest::newRow("completed with zero total")
            << "completed" << qint64(0) << halfway << TaskStatus::completed << 1.0 << QVariant(2.0) << us(0s) << us(0s);
        QTest::newRow("failed keeps the fraction reached")
            << "failed" << qint64(60'000'000) << halfway << TaskStatus::failed << 0.5 << QVariant(2.0) << us(30s)
            << us(15s);
        QTest::newRow("failed before any time: 0") << "failed" << qint64(60'000'000) << QStringList{}
                                                   << TaskStatus::failed << 0.0 << kAbsent << kAbsent << kAbsent;
        QTest::newRow("cancelled keeps the fraction reached")
            << "cancelled" << qint64(60'000'000) << halfway << TaskStatus::cancelled << 0.5 << QVariant(2.0) << us(30s)
            << us(15s);
        // 61 / 60 is limited to 1 while the time stays at 61 s.
        QTest::newRow("cancelled past the total: 1")
            << "cancelled" << qint64(60'000'000) << QStringList{"out_time_us=61000000", "progress=continue"}
            << TaskStatus::cancelled << 1.0 << kAbsent << us(61s) << kAbsent;
    }

    void terminalEvents()
    {
        QFETCH(QString, operation);
        QFETCH(qint64, totalUs);
        QFETCH(QStringList, lines);

        DebugLogCapture log;
        FFmpegProgressParser parser(QStringLiteral("task-1"), microseconds{totalUs});
        for (const QString &line : lines)
            feed(parser, line);

        // A word other than "completed" or "failed" ends up in cancelled(). The trace check below
        // builds its prefix from the same word, so a misspelt one fails there.
        const ConvertProgress event = operation == QLatin1String("completed") ? parser.completed()
            : operation == QLatin1String("failed")                            ? parser.failed()
                                                                              : parser.cancelled();
        checkEvent(event, microseconds{totalUs});
        QVERIFY(!log.linesStartingWith(QStringLiteral("[FFmpegProgressParser.%1] ").arg(operation)).isEmpty());
    }

    void buffersAreClearedAfterEachBlock()
    {
        DebugLogCapture log;
        FFmpegProgressParser parser(QStringLiteral("task-1"), 60s);
        // Calls parseProgressLine directly, because feed() would turn "frame=240" into a status
        // report with an event.
        for (const char *line : {"frame=240", "fps=48.00", "total_size=2097152", "out_time_us=1000000"})
            QVERIFY(!parser.parseProgressLine(QString::fromLatin1(line)));
        QVERIFY(parser.parseProgressLine(QStringLiteral("progress=continue")));
        // A block without those keys must not report the first block's values again.
        QVERIFY(parser.parseProgressLine(QStringLiteral("progress=continue")));

        // Frame, fps and size belong to one block and are dropped when it closes. The time and
        // speed are meant to last longer, as the N/A rows of progressBlocks show.
        const QStringList built = log.linesStartingWith(QStringLiteral("[FFmpegProgressParser.parseProgressLine] "));
        QCOMPARE(built.size(), 2);
        QVERIFY2(built[0].contains(QStringLiteral("frame: 240,")), qPrintable(built[0]));
        for (const char *field : {"frame: none,", "fps: none,", "totalSize: none"})
            QVERIFY2(built[1].contains(QLatin1String(field)), qPrintable(built[1]));
    }

    void cannotCalculateProgressNamesBothDurations_data()
    {
        QTest::addColumn<qint64>("totalUs");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("expected");

        // "frame=1" makes the line a status report, but no time has been read, so there is nothing
        // to divide.
        QTest::newRow("no current time")
            << qint64(60'000'000) << "frame=1"
            << "[FFmpegProgressParser.parseStderrLine] Cannot calculate progress: currentTime: none, "
               "totalDuration: 0:01:00.000000";
        QTest::newRow("zero total")
            << qint64(0) << "time=00:00:02.50"
            << "[FFmpegProgressParser.parseStderrLine] Cannot calculate progress: currentTime: 0:00:02.500000, "
               "totalDuration: 0:00:00.000000";
    }

    void cannotCalculateProgressNamesBothDurations()
    {
        QFETCH(qint64, totalUs);
        QFETCH(QString, line);
        QFETCH(QString, expected);

        DebugLogCapture log;
        FFmpegProgressParser parser(QStringLiteral("task-1"), microseconds{totalUs});
        QVERIFY(parser.parseStderrLine(line));
        // contains() on the list compares whole lines, so the wording and the six fraction digits
        // have to match exactly.
        QVERIFY2(log.lines().contains(expected), qPrintable(log.lines().join(QLatin1Char('\n'))));
    }

    void everyTraceCarriesThePrefix()
    {
        DebugLogCapture log;
        FFmpegProgressParser parser(QStringLiteral("task-1"), 60s);
        for (const QString &line : kWorkedBlock)
            feed(parser, line);
        // The three endings can be called one after the other on the same parser; here only their
        // traces matter.
        parser.completed();
        parser.failed();
        parser.cancelled();

        // Without a minimum number of lines an empty log would pass the loop below unnoticed.
        QVERIFY(log.lines().size() >= 5);
        for (const QString &line : log.lines())
            QVERIFY2(line.startsWith(QLatin1String("[FFmpegProgressParser.")), qPrintable(line));
    }
};

// Runs the tests with a QCoreApplication and no GUI. The include below brings in the moc output
// for the class declared in this source file.
QTEST_GUILESS_MAIN(TestProgressParser)
#include "tst_progress_parser.moc"
