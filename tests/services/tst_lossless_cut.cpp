/*
 * Checks where a lossless trim really begins: at the last keyframe at or before the time asked
 * for, or at that time itself when there is only sound. Clips with known keyframe spacing are
 * generated once, and the tests share them through a map from short keys to paths. Predictions
 * from the service are compared with a table of expected times, then with a file that was really
 * trimmed, measured by running ffprobe and ffmpeg separately. The remaining tests cover reads that
 * replace or cancel one another, and the parsing of packet lines without any media.
 */
#include "base/support/wait_for_task.h"
#include "engine/ffmpeg/ffmpeg_wrapper.h"
#include "engine/ffmpeg/keyframe_reader.h"
#include "engine/process/platform_paths.h"
#include "media_fixtures.h"
#include "services/edit_service.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace std::chrono_literals;
using std::chrono::microseconds;

namespace {

// Gives empty output when the tool cannot be started, takes more than 60 seconds or exits with a
// non-zero code. The helpers below pass that on as 0.0 or an empty checksum, so callers have to
// tell failure from a result.
QByteArray runTool(const QString &tool, const QStringList &args)
{
    QProcess process;
    process.start(QStandardPaths::findExecutable(tool), args);
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return {};
    return process.readAllStandardOutput();
}

double videoDuration(const QString &path)
{
    return runTool(
               QStringLiteral("ffprobe"),
               {"-v", "error", "-select_streams", "v:0", "-show_entries", "stream=duration", "-of", "csv=p=0", path})
        .trimmed()
        .toDouble();
}

// The checksum of the first decoded picture at or after a time, as FFmpeg's framemd5 gives it.
QByteArray firstPicture(const QString &path, double at)
{
    // With -ss ahead of -i, FFmpeg seeks in the input and, because it decodes here, drops pictures
    // before the time asked for. The checksum is the last comma-separated field of the last line;
    // header lines come before it.
    const QByteArray lines = runTool(QStringLiteral("ffmpeg"),
                                     {"-v", "error", "-ss", QString::number(at), "-i", path, "-map", "0:v:0",
                                      "-frames:v", "1", "-f", "framemd5", "-"});
    const QList<QByteArray> fields = lines.trimmed().split('\n').last().split(',');
    return fields.isEmpty() ? QByteArray() : fields.last().trimmed();
}

} // namespace

// Qt Test runs initTestCase before the tests and cleanupTestCase after them, so every test sees
// the same clips and the same service. Members are destroyed in reverse order, which leaves the
// temporary directory until last.
class TestLosslessCut : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<MediaFixtures> m_media;
    // Keys are the values used in the "file" column of the data table; an unknown key would give
    // an empty path, not an error.
    QHash<QString, QString> m_files;
    std::unique_ptr<FFmpegWrapper> m_ffmpeg;
    std::unique_ptr<EditService> m_service;

private Q_SLOTS:
    void initTestCase()
    {
        m_media = std::make_unique<MediaFixtures>(m_dir.filePath(QStringLiteral("media")));
        // A keyframe every two seconds (50 frames at 25 fps).
        m_files.insert(QStringLiteral("mp4"), m_media->keyframeClip(QStringLiteral("gop.mp4"), 10.0, 50));
        // MPEG-TS starts its clock at 1.4 s: the times asked for are from the file's start.
        m_files.insert(QStringLiteral("ts"), m_media->keyframeClip(QStringLiteral("gop.ts"), 10.0, 50));
        // One keyframe, at the start: longer than the window the reader looks at first.
        m_files.insert(QStringLiteral("one key"), m_media->keyframeClip(QStringLiteral("long.mp4"), 30.0, 1000));
        m_files.insert(QStringLiteral("audio"), m_media->audioOnly(QStringLiteral("audio.m4a"), 10.0));
        m_ffmpeg = std::make_unique<FFmpegWrapper>();
        m_service = std::make_unique<EditService>(*m_ffmpeg);
    }

    void cleanupTestCase()
    {
        // The service was built on a reference to the wrapper, so it goes first.
        m_service.reset();
        m_ffmpeg.reset();
    }

    // The expected length runs from the keyframe, not from the requested start: asking for 3000 to
    // 7000 with a keyframe at 2000 gives 5000. An end past the file stops at the file's end, so
    // 9000 to 20000 in a 10 s clip gives 10000 - 8000 = 2000.
    void theCutStartsAtTheKeyframeAtOrBeforeTheStart_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<qint64>("startMs");
        QTest::addColumn<qint64>("endMs");
        QTest::addColumn<qint64>("keyframeMs");
        QTest::addColumn<qint64>("nextMs"); // -1: none
        QTest::addColumn<qint64>("lengthMs");
        QTest::addColumn<double>("slackMs"); // of the keyframe times
        QTest::newRow("between keyframes")
            << "mp4" << qint64(3000) << qint64(7000) << qint64(2000) << qint64(4000) << qint64(5000) << 2.0;
        // A start exactly on a keyframe uses that keyframe, and the next one must be strictly
        // later: 6000, not 4000.
        QTest::newRow("on a keyframe") << "mp4" << qint64(4000) << qint64(7000) << qint64(4000) << qint64(6000)
                                       << qint64(3000) << 2.0;
        QTest::newRow("in the first group")
            << "mp4" << qint64(500) << qint64(1500) << qint64(0) << qint64(2000) << qint64(1500) << 2.0;
        QTest::newRow("in the last group, end past the file")
            << "mp4" << qint64(9000) << qint64(20000) << qint64(8000) << qint64(-1) << qint64(2000) << 2.0;
        // Its picture starts some 20 ms after its sound, and FFmpeg counts from the sound.
        QTest::newRow("a clock that starts late")
            << "ts" << qint64(3000) << qint64(7000) << qint64(2000) << qint64(4000) << qint64(5000) << 40.0;
        QTest::newRow("a group longer than the window")
            << "one key" << qint64(25000) << qint64(27000) << qint64(0) << qint64(-1) << qint64(27000) << 2.0;
        QTest::newRow("sound alone cuts where asked")
            << "audio" << qint64(3000) << qint64(7000) << qint64(3000) << qint64(-1) << qint64(4000) << 2.0;
    }

    void theCutStartsAtTheKeyframeAtOrBeforeTheStart()
    {
        QFETCH(QString, file);
        QFETCH(qint64, startMs);
        QFETCH(qint64, endMs);
        QFETCH(qint64, keyframeMs);
        QFETCH(qint64, nextMs);
        QFETCH(qint64, lengthMs);
        QFETCH(double, slackMs);
        // Dividing as double keeps the fraction of a millisecond, which a cast to whole
        // milliseconds would drop before the comparison with the slack.
        const auto ms = [](microseconds time) { return double(time.count()) / 1000.0; };
        const LosslessCut cut = waitForTask(m_service->losslessCut(
            m_files.value(file), std::chrono::milliseconds{startMs}, std::chrono::milliseconds{endMs}));
        QCOMPARE(cut.requestedStart, std::chrono::milliseconds{startMs});
        QVERIFY2(std::abs(ms(cut.start) - double(keyframeMs)) < slackMs, qPrintable(QString::number(ms(cut.start))));
        // Checked without slack, so a start on a keyframe, or in a file with sound alone, must not
        // be reported as early.
        QCOMPARE(cut.startsEarly(), keyframeMs < startMs);
        // The sound of the fixtures ends a frame's time after the picture; lengths within 50 ms.
        QVERIFY2(std::abs(ms(cut.length) - double(lengthMs)) < 50.0 + slackMs,
                 qPrintable(QString::number(ms(cut.length))));
        QCOMPARE(cut.nextKeyframe.has_value(), nextMs >= 0);
        QCOMPARE(cut.hasKeyframes, file != QLatin1String("audio")); // what the trim page says of it
        if (cut.nextKeyframe)
            QVERIFY2(std::abs(ms(*cut.nextKeyframe) - double(nextMs)) < slackMs,
                     qPrintable(QString::number(ms(*cut.nextKeyframe))));
    }

    void theLosslessOutputReallyStartsAtTheKeyframe()
    {
        const QString in = m_files.value(QStringLiteral("mp4"));
        const LosslessCut cut = waitForTask(m_service->losslessCut(in, 3s, 7s));
        const QString out = m_dir.filePath(QStringLiteral("cut.mp4"));
        const auto task = waitForTask(m_service->trim(in, out, 3s, 7s, TrimMode::lossless));
        QVERIFY2(task->succeeded, qPrintable(task->error.value_or(QString())));
        // What was said is what came out: five seconds, not four, and from the keyframe at 2 s.
        const double length = videoDuration(task->outputPath);
        // The tolerance of 0.15 s is far below the one second between the predicted 5 s and the
        // requested 4 s, so a cut at 3 s would fail here.
        QVERIFY2(std::abs(length - double(cut.length.count()) / 1e6) < 0.15, qPrintable(QString::number(length)));
        const QByteArray first = firstPicture(task->outputPath, 0.0);
        // Two failed tool runs would both give an empty checksum and compare equal, so emptiness
        // is ruled out first.
        QVERIFY(!first.isEmpty());
        QCOMPARE(first, firstPicture(in, 2.0));
        // Shows that the pictures at 2 s and 3 s differ; otherwise the match above would prove
        // nothing about where the cut starts.
        QVERIFY(first != firstPicture(in, 3.0));
    }

    void aNewerReadStopsTheEarlierOne()
    {
        const QString in = m_files.value(QStringLiteral("mp4"));
        // The last argument groups reads: a new one ends an unfinished one with the same name and
        // leaves other names alone. All three are started before any is waited for, since waiting
        // for the first at once would let it finish. The starts at 7 s and 5 s then fall back to
        // the keyframes at 6 s and 4 s.
        auto earlier = m_service->losslessCut(in, 3s, 7s, QStringLiteral("preview"));
        auto other = m_service->losslessCut(in, 5s, 7s, QStringLiteral("another page"));
        auto later = m_service->losslessCut(in, 7s, 9s, QStringLiteral("preview"));
        QVERIFY_THROWS_EXCEPTION(std::exception, waitForTask(std::move(earlier)));
        QCOMPARE(waitForTask(std::move(later)).start, 6s);
        QCOMPARE(waitForTask(std::move(other)).start, 4s);

        auto cancelled = m_service->losslessCut(in, 3s, 7s, QStringLiteral("preview"));
        m_service->cancelLosslessCut(QStringLiteral("preview"));
        // A cancelled read ends in an exception, just as a replaced one does, so whoever waits for
        // it must be ready to catch.
        QVERIFY_THROWS_EXCEPTION(std::exception, waitForTask(std::move(cancelled)));
    }

    void keyframeLinesAreReadInTimeOrder()
    {
        // B-frames put packets out of time order; flags other than K, and N/A times, are not
        // keyframes.
        const auto packets = KeyframeReader::parse(QStringLiteral("packet|pts_time=4.000000|flags=K_\n"
                                                                  "packet|pts_time=2.080000|flags=__\n"
                                                                  "packet|pts_time=2.000000|flags=K_\n"
                                                                  "packet|pts_time=N/A|flags=K_\n"
                                                                  "packet|pts_time=6.000000|flags=_D\n"
                                                                  "format|start_time=1.400000\n"));
        // The file's start time is returned beside the keyframes and not subtracted from them: 2 s
        // stays 2 s although the start is 1.4 s.
        QCOMPARE(packets.keyframes, (std::vector<microseconds>{2s, 4s}));
        QCOMPARE(packets.startTime, 1400ms);
        const KeyframesNear near = KeyframeReader::pick(packets.keyframes, 3s);
        QCOMPARE(near.atOrBefore, std::optional<microseconds>(2s));
        QCOMPARE(near.next, std::optional<microseconds>(4s));
        // Before the first keyframe there is nothing to fall back to, so the optional is empty and
        // must be tested before use.
        QVERIFY(!KeyframeReader::pick(packets.keyframes, 1s).atOrBefore);
    }
};

// Runs without a GUI application, so no display is needed. The class is declared in a .cpp file
// with Q_OBJECT, which is why its moc output has to be included below.
QTEST_GUILESS_MAIN(TestLosslessCut)
#include "tst_lossless_cut.moc"
