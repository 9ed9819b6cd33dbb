#include "engine/ffmpeg/frame_grabber.h"
#include "media_fixtures.h"
#include "standin_tool.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace std::chrono_literals;

Q_DECLARE_METATYPE(FrameRequest)

namespace {

// "WIDTHxHEIGHT" of a picture, as FFprobe reads it.
QString pictureSize(const QString &path)
{
    QProcess process;
    process.start(QStandardPaths::findExecutable(QStringLiteral("ffprobe")),
                  {"-v", "error", "-show_entries", "stream=width,height", "-of", "csv=p=0:s=x", path});
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

FrameRequest at(const QString &path, std::chrono::microseconds time)
{
    return FrameRequest{path, time, 160, 90};
}

} // namespace

class TestFrameGrabber : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<MediaFixtures> m_media;
    QString m_clip; // 320x240, two seconds

private Q_SLOTS:
    void initTestCase()
    {
        qRegisterMetaType<FrameRequest>();
        qputenv("XDG_CACHE_HOME", m_dir.filePath(QStringLiteral("cache")).toUtf8());
        m_media = std::make_unique<MediaFixtures>(m_dir.filePath(QStringLiteral("media")));
        m_clip = m_media->videoWithAudio(QStringLiteral("clip.mp4"), 2.0);
    }

    void aFrameIsMadeSmallOnceAndKept()
    {
        QString kept;
        {
            FrameGrabber grabber;
            QSignalSpy ready(&grabber, &FrameGrabber::frameReady);
            grabber.request(QStringLiteral("row"), at(m_clip, 500ms));
            QCOMPARE(ready.size(), 0); // never inside the call
            QTRY_COMPARE(ready.size(), 1);
            kept = ready.at(0).at(2).toString();
            QCOMPARE(ready.at(0).at(0).toString(), QStringLiteral("row"));
            QVERIFY(QFileInfo(kept).isFile());
            QCOMPARE(pictureSize(kept), QStringLiteral("120x90")); // 4:3 fitted into 160x90
            QCOMPARE(grabber.runsStarted(), 1);
        }
        // Another grabber (the next start of the program) finds it and starts no FFmpeg.
        FrameGrabber again;
        QSignalSpy ready(&again, &FrameGrabber::frameReady);
        again.request(QStringLiteral("row"), at(m_clip, 500ms));
        QTRY_COMPARE(ready.size(), 1);
        QCOMPARE(ready.at(0).at(2).toString(), kept);
        QCOMPARE(again.runsStarted(), 0);
        // Another time of the same file is another picture.
        again.request(QStringLiteral("row"), at(m_clip, 1500ms));
        QTRY_COMPARE(ready.size(), 2);
        QVERIFY(ready.at(1).at(2).toString() != kept);
        QCOMPARE(again.runsStarted(), 1);
    }

    void aChangedFileIsTakenAgain()
    {
        const QString clip = m_media->videoWithAudio(QStringLiteral("changing.mp4"), 1.0);
        FrameGrabber grabber;
        QSignalSpy ready(&grabber, &FrameGrabber::frameReady);
        grabber.request(QStringLiteral("row"), at(clip, 200ms));
        QTRY_COMPARE(ready.size(), 1);
        // The same name, other contents (and size and time): what was kept is not the file.
        QVERIFY(QFile::remove(clip));
        m_media->sizedClip(QStringLiteral("changing.mp4"), 1.0, QStringLiteral("640x360"), 25);
        grabber.request(QStringLiteral("row"), at(clip, 200ms));
        QTRY_COMPARE(ready.size(), 2);
        QCOMPARE(grabber.runsStarted(), 2);
        QCOMPARE(pictureSize(ready.at(1).at(2).toString()), QStringLiteral("160x90"));
    }

    void aReplacedRequestIsKilledAndNeverAnswered()
    {
        // An FFmpeg that takes twenty seconds over its picture.
        const QString slow = m_dir.filePath(QStringLiteral("slow/ffmpeg"));
        QDir().mkpath(QFileInfo(slow).path());
        QVERIFY(QFile::link(standinPath(), slow));
        qputenv("STANDIN_SCRIPT", "sleep:20000");
        FrameGrabber grabber;
        grabber.setFFmpegPath(slow);
        QSignalSpy ready(&grabber, &FrameGrabber::frameReady);
        QSignalSpy failed(&grabber, &FrameGrabber::frameFailed);
        QElapsedTimer clock;
        clock.start();
        const QString other = m_media->videoWithAudio(QStringLiteral("other.mp4"), 1.0);
        grabber.request(QStringLiteral("start"), at(other, 300ms));
        QTRY_COMPARE(grabber.runsStarted(), 1);
        QTest::qWait(100); // let it start
        // The page moves to another file: the slow one is stopped, the new one answered.
        grabber.setFFmpegPath(std::nullopt);
        grabber.request(QStringLiteral("start"), at(m_clip, 300ms));
        QTRY_COMPARE(ready.size(), 1);
        QCOMPARE(ready.at(0).at(1).value<FrameRequest>().path, m_clip);
        QTRY_COMPARE(grabber.runningCount(), 0);
        QVERIFY2(clock.elapsed() < 10000, "the replaced FFmpeg ran to its end");
        QCOMPARE(failed.size(), 0);
        // Cancelled outright: nothing comes.
        grabber.setFFmpegPath(slow);
        grabber.request(QStringLiteral("end"), at(other, 600ms));
        QTRY_COMPARE(grabber.runsStarted(), 3);
        grabber.cancel(QStringLiteral("end"));
        QTRY_COMPARE(grabber.runningCount(), 0);
        QTest::qWait(50);
        QCOMPARE(ready.size(), 1);
        QCOMPARE(failed.size(), 0);
        qunsetenv("STANDIN_SCRIPT");
    }

    void aFewRunAtOnceAndTheRestWait()
    {
        FrameGrabber grabber;
        grabber.setConcurrency(2);
        QSignalSpy ready(&grabber, &FrameGrabber::frameReady);
        for (int i = 0; i < 6; ++i)
            grabber.request(QStringLiteral("row %1").arg(i), at(m_clip, std::chrono::milliseconds{100 + 250 * i}));
        QCOMPARE(grabber.runningCount(), 2);
        QCOMPARE(grabber.waitingCount(), 4);
        QTRY_COMPARE(ready.size(), 6);
        QCOMPARE(grabber.runsStarted(), 6);
    }

    // Whether the failure is FFmpeg's verdict on the file (worth remembering while the file
    // stays as it is) or lay elsewhere (asked again later).
    void whatCannotBeTakenFailsQuietly_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("noFFmpeg");
        QTest::addColumn<bool>("fromTheFile");
        QTest::newRow("not media") << m_media->textAsMp4() << false << true;
        QTest::newRow("sound only") << m_media->audioOnly() << false << true;
        QTest::newRow("missing") << m_dir.filePath(QStringLiteral("gone.mp4")) << false << false;
        QTest::newRow("FFmpeg gone") << m_media->videoWithAudio(QStringLiteral("fine.mp4"), 1.0) << true << false;
    }

    void whatCannotBeTakenFailsQuietly()
    {
        QFETCH(QString, file);
        QFETCH(bool, noFFmpeg);
        QFETCH(bool, fromTheFile);
        FrameGrabber grabber;
        if (noFFmpeg)
            grabber.setFFmpegPath(m_dir.filePath(QStringLiteral("no-such-ffmpeg")));
        QSignalSpy ready(&grabber, &FrameGrabber::frameReady);
        QSignalSpy failed(&grabber, &FrameGrabber::frameFailed);
        grabber.request(QStringLiteral("row"), at(file, 0us));
        // Within QTRY's five seconds: a program that cannot be started used to hold its slot
        // for the thirty seconds QCoro's start() waits.
        QTRY_COMPARE(failed.size(), 1);
        QVERIFY(!failed.at(0).at(2).toString().isEmpty());
        QCOMPARE(failed.at(0).at(3).toBool(), fromTheFile);
        QCOMPARE(ready.size(), 0);
        // Nothing half-made is left in the cache.
        const QString folder = m_dir.filePath(QStringLiteral("cache/QuorvelPro/frames"));
        QVERIFY(QDir(folder).entryList({QStringLiteral("*.part")}, QDir::Files).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestFrameGrabber)
#include "tst_frame_grabber.moc"
