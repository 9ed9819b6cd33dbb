#include "base/platform/tool_search.h"
#include "base/support/wait_for_task.h"
#include "engine/ffmpeg/ffprobe_exception.h"
#include "engine/ffmpeg/ffprobe_wrapper.h"
#include "engine/process/platform_paths.h"
#include "engine/process/process_manager.h"
#include "media_fixtures.h"
#include "recording_ffprobe.h"
#include "standin_tool.h"
#include "tool_environment.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>

namespace {
// Blocks until the coroutine has finished, so tests read top to bottom. A failed probe comes out
// of this call as the exception that probeFailure catches.
MediaInfo probeNow(FFprobeWrapper &wrapper, const QString &path)
{
    return waitForTask(wrapper.probe(path));
}

// Runs the probe and returns the failure's text form, or "" if it did not fail.
QString probeFailure(FFprobeWrapper &wrapper, const QString &path)
{
    // Only FFprobeException becomes text. Any other exception type escapes and fails the test
    // instead of passing for an expected failure.
    try {
        probeNow(wrapper, path);
    } catch (const FFprobeException &error) {
        return error.toString();
    }
    // A null QString compares equal to "", so a row that expects "" means the probe must succeed.
    return {};
}
} // namespace

class TestFFprobeWrapper : public QObject
{
    Q_OBJECT

    QTemporaryDir m_mediaDir;
    // Declared after m_mediaDir, so it is destroyed before the folder it works in is removed. It
    // is a pointer because it is built only in initTestCase.
    std::unique_ptr<MediaFixtures> m_media;
    // Shared by the wrappers of all tests. What a wrapper remembers in memory stays separate,
    // since each test builds its own wrapper.
    ProcessManager m_runner;

private Q_SLOTS:
    void initTestCase()
    {
        m_media = std::make_unique<MediaFixtures>(m_mediaDir.path());
        // The returned path is dropped on purpose: the call is made so that video.mp4 exists in
        // m_mediaDir, where later tests find it by name.
        m_media->videoWithAudio();
        PlatformPaths::clearToolCache();
    }

    void probesRealFiles()
    {
        FFprobeWrapper wrapper(m_runner); // not initialised: ffprobe is located on the call

        const MediaInfo video = probeNow(wrapper, m_media->videoWithAudio());
        // QVERIFY leaves the test when the stream is absent, which keeps the dereferences below
        // from touching an empty optional.
        QVERIFY(video.video);
        QCOMPARE(video.video->codecName, QStringLiteral("h264"));
        QCOMPARE(video.video->resolution(), QStringLiteral("320x240"));
        QCOMPARE(video.video->frameRate, 10.0);
        QCOMPARE(video.audioStreams.size(), 1);
        QCOMPARE(video.audioStreams[0].sampleRate, 44100);
        // Durations count microseconds. The clip is nominally two seconds, but the encoded length
        // need not be exact, so less than a tenth of a second either way passes: 1,950,000 is off
        // by 50,000 and is accepted.
        QVERIFY(qAbs(video.duration.count() - 2'000'000) < 100'000);
        QCOMPARE(video.fileSize, QFileInfo(m_media->videoWithAudio()).size());
        QCOMPARE(video.fileName, QStringLiteral("video.mp4"));
        QCOMPARE(video.durationString(), QStringLiteral("00:02"));

        const MediaInfo audio = probeNow(wrapper, m_media->audioOnly());
        QVERIFY(!audio.video);
        QVERIFY(audio.hasAudio());

        const MediaInfo two = probeNow(wrapper, m_media->twoVideoStreams());
        // With two video streams in the file, the one at index 0 has to be reported, and the size
        // below must be its size.
        QCOMPARE(two.video->index, 0);
        QCOMPARE(two.video->resolution(), QStringLiteral("320x240"));

        const MediaInfo chapters = probeNow(wrapper, m_media->withChapters());
        QCOMPARE(chapters.chapters.size(), 3);
        // Chapters count from 0, so this is the second of three. It runs from 1 s to 2 s, written
        // in microseconds.
        QCOMPARE(chapters.chapters[1].start.count(), 1'000'000);
        QCOMPARE(chapters.chapters[1].end.count(), 2'000'000);
        QCOMPARE(chapters.chapters[1].title, std::optional<QString>(QStringLiteral("Second")));

        QCOMPARE(probeNow(wrapper, m_media->rotated()).video->rotation, 90);
    }

    void probesAwkwardNames()
    {
        FFprobeWrapper wrapper(m_runner);
        // Locates ffprobe up front, unlike the test above, which leaves that to the first probe.
        waitForTask(wrapper.initialize());
        for (const QString &name : MediaFixtures::awkwardNames()) {
            // One half-second clip is made per name. Name and path must come back exactly as
            // given, so any quoting or re-encoding on the way to the tool and back would show
            // here.
            const QString path = m_media->videoWithAudio(name, 0.5);
            const MediaInfo info = probeNow(wrapper, path);
            QCOMPARE(info.fileName, name);
            QCOMPARE(info.filePath, path);
            QVERIFY(info.video);
        }
    }

    void failures_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("expected");
        // The tool runs with "-v quiet" (see exactArguments) and so gives no reason of its own,
        // which leaves the exit code as the only detail to report.
        QTest::newRow("text file") << "text"
                                   << "FFprobeException: Failed to probe file\nExit code: 1";
        QTest::newRow("empty file") << "empty"
                                    << "FFprobeException: Failed to probe file\nExit code: 1";
        // The %1 stands for the path, which is known only once failures() has picked the file.
        QTest::newRow("missing file") << "missing"
                                      << "FFprobeException: File not found\n%1";
    }

    void failures()
    {
        QFETCH(QString, kind);
        QFETCH(QString, expected);
        FFprobeWrapper wrapper(m_runner);
        QString path;
        if (kind == QLatin1String("text"))
            path = m_media->textAsMp4();
        else if (kind == QLatin1String("empty"))
            path = m_media->zeroByte();
        else
            path = m_mediaDir.filePath(QStringLiteral("nowhere.mp4"));
        // Only the "missing file" row has a %1 to fill. For the other rows arg() returns the text
        // unchanged, and Qt logs a warning about the missing place marker.
        QCOMPARE(probeFailure(wrapper, path), expected.arg(path));
    }

    // A stand-in ffprobe shows what the wrapper does with each kind of answer, and whether it
    // was started at all.
    void answersOfTheTool_data()
    {
        QTest::addColumn<QString>("script");
        // A text ending in a line break is only the required beginning, because the parser's own
        // message follows it. Any other text must match in full.
        QTest::addColumn<QString>("expected");
        QTest::newRow("error text wins over exit code") << "err:Invalid data found\nexit:1"
                                                        << "FFprobeException: Failed to probe file\nInvalid data found";
        QTest::newRow("crash") << "crash"
                               << "FFprobeException: Failed to probe file\nExit code: -9";
        QTest::newRow("not JSON") << "out:nonsense"
                                  << "FFprobeException: Failed to parse FFprobe output\n";
        QTest::newRow("JSON but not an object") << "out:[1,2]"
                                                << "FFprobeException: Failed to parse FFprobe output\n";
        // Well-formed JSON with a number where a string belongs. It has to fail like broken JSON,
        // not yield a half-filled result.
        QTest::newRow("wrong type inside") << "out:{\"format\":{\"format_name\":5}}"
                                           << "FFprobeException: Failed to parse FFprobe output\n";
        QTest::newRow("no streams is fine") << "out:{}"
                                            << "";
        // The parser recurses per level: 100,000 open brackets used to overflow the stack.
        QTest::newRow("nested beyond any real document")
            << QStringLiteral("out:") + QString(100'000, QLatin1Char('['))
            << "FFprobeException: Failed to parse FFprobe output\nthe JSON document is nested more than 64 levels deep";
    }

    void answersOfTheTool()
    {
        QFETCH(QString, script);
        QFETCH(QString, expected);
        QTemporaryDir bin;
        const QString fake = bin.filePath(platform::executableFileName(QStringLiteral("ffprobe")));
        QVERIFY(QFile::copy(standinPath(), fake));
        qputenv("STANDIN_SCRIPT", script.toUtf8());
        const QByteArray savedPath = qgetenv("PATH");
        qputenv("PATH", bin.path().toUtf8());
        PlatformPaths::clearToolCache();

        FFprobeWrapper wrapper(m_runner);
        waitForTask(wrapper.initialize());
        QCOMPARE(wrapper.ffprobePath(), std::optional<QString>(fake));
        const QString failure = probeFailure(wrapper, m_mediaDir.filePath(QStringLiteral("video.mp4")));

        qputenv("PATH", savedPath);
        qunsetenv("STANDIN_SCRIPT");
        PlatformPaths::clearToolCache();
        // For "not JSON" the failure must start with the expected two-part text and be longer than
        // it, so an empty parser message fails. The nesting row has no final line break and is
        // compared whole.
        if (expected.endsWith(QLatin1Char('\n')))
            QVERIFY2(failure.startsWith(expected) && failure.size() > expected.size(), qPrintable(failure));
        else
            QCOMPARE(failure, expected);
    }

    // Cover art is stored as a video stream marked as an attached picture; an MP3 with a
    // cover is still audio only.
    void coverArtIsNotTheVideo()
    {
        MediaFixtures media(m_mediaDir.path());
        // The temporary wrapper lives until the end of the full statement, so it is still there
        // while waitForTask runs. Storing the task and waiting in a later statement would let the
        // wrapper die first.
        const MediaInfo info = waitForTask(FFprobeWrapper(m_runner).probe(media.mp3WithCover()));
        QVERIFY(!info.video);
        QVERIFY(info.hasAudio());
    }

    // A file probed before is answered from memory while its size and time are unchanged; a
    // changed file is probed again.
    void unchangedFileIsNotProbedTwice()
    {
        QTemporaryDir work;
        // Works on a copy because the test changes the file's time, and video.mp4 is shared with
        // other tests.
        const QString clip = work.filePath(QStringLiteral("clip.mp4"));
        QVERIFY(QFile::copy(m_mediaDir.filePath(QStringLiteral("video.mp4")), clip));
        const QString ran = work.filePath(QStringLiteral("ran"));
        QTemporaryDir bin;
        QVERIFY(QFile::copy(standinPath(), bin.filePath(platform::executableFileName(QStringLiteral("ffprobe")))));
        qputenv("STANDIN_SCRIPT", QStringLiteral("argsfile:%1\nout:{}").arg(ran).toUtf8());
        const QByteArray savedPath = qgetenv("PATH");
        qputenv("PATH", bin.path().toUtf8());
        PlatformPaths::clearToolCache();

        FFprobeWrapper wrapper(m_runner);
        waitForTask(wrapper.initialize());
        waitForTask(wrapper.probe(clip));
        // Does two jobs: remove() returns true only if the file was there, and it clears the mark
        // so the second probe can be judged by itself.
        const bool firstRan = QFile::remove(ran);
        waitForTask(wrapper.probe(clip));
        const bool secondRan = QFile::exists(ran);
        QFile file(clip);
        QVERIFY(file.open(QIODevice::ReadWrite));
        // Size and contents stay the same, so only the time can reveal the change. A full minute
        // ahead differs clearly from the copy's own time, however coarse the file system's clock
        // is. setFileTime needs the file to be open.
        QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime));
        file.close();
        waitForTask(wrapper.probe(clip));
        const bool thirdRan = QFile::exists(ran);

        qputenv("PATH", savedPath);
        qunsetenv("STANDIN_SCRIPT");
        PlatformPaths::clearToolCache();
        QVERIFY(firstRan);
        QVERIFY2(!secondRan, "an unchanged file was probed again");
        QVERIFY2(thirdRan, "a changed file was answered from memory");
    }

    // An FFprobe replaced at the same path (same size, its modification time put back) is
    // another program: neither the answers in memory nor those kept on disk are reused.
    void replacedFFprobeAnswersAnew()
    {
        QTemporaryDir work;
        const QString clip = work.filePath(QStringLiteral("clip.mp4"));
        QVERIFY(QFile::copy(m_mediaDir.filePath(QStringLiteral("video.mp4")), clip));
        const QString fake = work.filePath(platform::executableFileName(QStringLiteral("ffprobe")));
        // Puts a new script at the same path that prints the given duration whatever its
        // arguments. "1.0" and "7.0" are equally long, which is what keeps the two scripts the
        // same size; a value such as "10.0" would spoil the test.
        const auto install = [&fake](const QByteArray &seconds) {
            QFile::remove(fake);
            QFile script(fake);
            if (!script.open(QIODevice::WriteOnly))
                return false;
            // Works with PATH reduced to the work folder, because the shell is named by its full
            // path and echo is built into it.
            script.write("#!/bin/sh\necho '{\"format\":{\"duration\":\"" + seconds + "\"}}'\n");
            script.setFileTime(QDateTime::fromSecsSinceEpoch(1'700'000'000), QFileDevice::FileModificationTime);
            script.close();
            // A newly written file is not executable, and the script could not be started without
            // this.
            return script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
        };
        const QByteArray savedPath = qgetenv("PATH");
        const QByteArray savedAppData = qgetenv("APPDATA");
        qputenv("PATH", work.path().toUtf8());
        qputenv("APPDATA", work.filePath(QStringLiteral("appdata")).toUtf8());
        PlatformPaths::clearToolCache();

        QVERIFY(install("1.0"));
        FFprobeWrapper first(m_runner);
        const auto before = waitForTask(first.probe(clip)).duration;
        QTest::qWait(20); // the entry's change time must move
        QVERIFY(install("7.0"));
        // The same wrapper, which still holds the 1 s answer in memory.
        const auto fromMemory = waitForTask(first.probe(clip)).duration;
        // A new wrapper has nothing in memory, so an outdated 1 s answer could reach it only from
        // disk.
        const auto fromDisk = waitForTask(FFprobeWrapper(m_runner).probe(clip)).duration;

        qputenv("PATH", savedPath);
        qputenv("APPDATA", savedAppData);
        PlatformPaths::clearToolCache();
        QCOMPARE(before, std::chrono::microseconds{1'000'000});
        QCOMPARE(fromMemory, std::chrono::microseconds{7'000'000});
        QCOMPARE(fromDisk, std::chrono::microseconds{7'000'000});
    }

    // Probes asked for at once run side by side, as many as the limit and never more, started
    // in the order asked; each caller gets its own file's answer, and a file FFprobe cannot
    // read fails alone without holding up the ones after it.
    void probesOverlapUpToTheLimit_data()
    {
        QTest::addColumn<int>("limit");
        QTest::newRow("one") << 1;
        QTest::newRow("two") << 2;
        QTest::newRow("three") << 3;
    }

    void probesOverlapUpToTheLimit()
    {
        QFETCH(int, limit);
        QTemporaryDir work;
        QStringList files;
        // Each copy has its own path, so no probe can join another or be answered from memory, and
        // each one needs a run of its own.
        for (int i = 0; i < 6; ++i) {
            files << work.filePath(QStringLiteral("clip %1.mp4").arg(i));
            QVERIFY(QFile::copy(m_mediaDir.filePath(QStringLiteral("video.mp4")), files.last()));
        }
        const QString unreadable = m_media->textAsMp4();
        // Placed third of seven, so that probes both before and after the failing one are checked.
        files.insert(2, unreadable);
        RecordingFFprobe ffprobe(0.2);
        FFprobeWrapper wrapper(m_runner);
        wrapper.setMaxConcurrentProbes(limit);

        // All probes are asked for before the first is waited on; waiting inside the first loop
        // would run them one by one. Tasks can only be moved, hence std::move below.
        std::vector<QCoro::Task<MediaInfo>> probes;
        for (const QString &file : files)
            probes.push_back(wrapper.probe(file));
        for (size_t i = 0; i < probes.size(); ++i) {
            const QString &file = files[qsizetype(i)];
            if (file == unreadable) {
                QVERIFY_THROWS_EXCEPTION(FFprobeException, waitForTask(std::move(probes[i])));
                continue;
            }
            const MediaInfo info = waitForTask(std::move(probes[i]));
            QCOMPARE(info.filePath, file);
            QVERIFY(info.video);
        }
        // Started in the order asked; with more than one at once, scripts started together may
        // note their start in either order, so only the set is compared then.
        QStringList started = ffprobe.started();
        if (limit > 1) {
            started.sort();
            files.sort();
        }
        QCOMPARE(started, files);
        // Equality checks both sides: the limit is not exceeded, and it is really reached. Seven
        // files are enough to fill three places.
        QCOMPARE(ffprobe.mostAtOnce(), limit);
        // Finished probes must give their place back, and so must the one that failed.
        QCOMPARE(wrapper.runningProbes(), 0);
    }

    // A probe withdrawn while it waits for its turn is never started and fails as cancelled;
    // the one after it still runs. One withdrawn after its start ends as usual.
    void cancelledProbeIsNeverStarted()
    {
        QTemporaryDir work;
        QStringList files;
        for (const char *name : {"a.mp4", "b.mp4", "c.mp4"}) {
            files << work.filePath(QString::fromLatin1(name));
            QVERIFY(QFile::copy(m_mediaDir.filePath(QStringLiteral("video.mp4")), files.last()));
        }
        RecordingFFprobe ffprobe(0.1);
        FFprobeWrapper wrapper(m_runner);
        waitForTask(wrapper.initialize());
        // With a single place, b and c have to wait while a runs.
        wrapper.setMaxConcurrentProbes(1);
        ProbeCancellation first;
        ProbeCancellation second;
        auto a = wrapper.probe(files[0], first);
        auto b = wrapper.probe(files[1], second);
        auto c = wrapper.probe(files[2]);
        // Waits until a has really started, so the two cancellations below meet different states:
        // a is running, b is still waiting its turn.
        QTRY_COMPARE(ffprobe.started().size(), 1);
        first.cancel();
        second.cancel();

        QCOMPARE(waitForTask(std::move(a)).filePath, files[0]);
        QString failure;
        try {
            waitForTask(std::move(b));
        } catch (const FFprobeException &error) {
            failure = error.toString();
        }
        QCOMPARE(failure, QStringLiteral("FFprobeException: Probe cancelled\n") + files[1]);
        QCOMPARE(waitForTask(std::move(c)).filePath, files[2]);
        // b's path is absent, so it was dropped without a start, and c got its turn after a.
        QCOMPARE(ffprobe.started(), (QStringList{files[0], files[2]}));
    }

    // A file asked about again while its probe runs is probed once, and both askers get the
    // answer; when the first asker withdraws before its probe started, the second probes it.
    void sameFileAtOnceIsProbedOnce()
    {
        QTemporaryDir work;
        const QString busy = work.filePath(QStringLiteral("busy.mp4"));
        const QString clip = work.filePath(QStringLiteral("clip.mp4"));
        const QString other = work.filePath(QStringLiteral("other.mp4"));
        for (const QString &path : {busy, clip, other})
            QVERIFY(QFile::copy(m_mediaDir.filePath(QStringLiteral("video.mp4")), path));
        RecordingFFprobe ffprobe(0.1);
        FFprobeWrapper wrapper(m_runner);
        waitForTask(wrapper.initialize());

        auto first = wrapper.probe(clip);
        auto second = wrapper.probe(clip);
        // The second asker is awaited first, which shows that it gets its answer without the first
        // one having been collected.
        QCOMPARE(waitForTask(std::move(second)).filePath, clip);
        QCOMPARE(waitForTask(std::move(first)).video->resolution(), QStringLiteral("320x240"));
        QCOMPARE(ffprobe.started(), QStringList{clip});

        // busy takes the only place, so the probe of other is still waiting when its first asker
        // withdraws.
        wrapper.setMaxConcurrentProbes(1);
        ProbeCancellation withdrawn;
        auto occupying = wrapper.probe(busy);
        auto asker = wrapper.probe(other, withdrawn);
        auto joiner = wrapper.probe(other);
        withdrawn.cancel();
        QVERIFY_THROWS_EXCEPTION(FFprobeException, waitForTask(std::move(asker)));
        QCOMPARE(waitForTask(std::move(joiner)).filePath, other);
        waitForTask(std::move(occupying));
        // The recorder covers the whole test, so clip from the first half is listed too. The
        // single entry for other is the joiner's run.
        QCOMPARE(ffprobe.started(), (QStringList{clip, busy, other}));
    }

    void missingFileNeverStartsTheTool()
    {
        QTemporaryDir bin;
        const QString fake = bin.filePath(platform::executableFileName(QStringLiteral("ffprobe")));
        QVERIFY(QFile::copy(standinPath(), fake));
        const QString marker = bin.filePath(QStringLiteral("started"));
        qputenv("STANDIN_SCRIPT", ("argsfile:" + marker).toUtf8());
        const QByteArray savedPath = qgetenv("PATH");
        qputenv("PATH", bin.path().toUtf8());
        PlatformPaths::clearToolCache();

        FFprobeWrapper wrapper(m_runner);
        const QString failure = probeFailure(wrapper, bin.filePath(QStringLiteral("absent.mp4")));
        qputenv("PATH", savedPath);
        qunsetenv("STANDIN_SCRIPT");
        PlatformPaths::clearToolCache();
        QVERIFY(failure.startsWith(QStringLiteral("FFprobeException: File not found\n")));
        QVERIFY(!QFile::exists(marker));
    }

    void withoutFFprobe()
    {
        FFprobeWrapper wrapper(m_runner);
        QString initFailure;
        QString probeResult;
        {
            // Holds only inside this block. The results are kept in strings and compared after it,
            // once the tools are back.
            NoTools noTools;
            try {
                waitForTask(wrapper.initialize());
            } catch (const FFprobeException &error) {
                initFailure = error.toString();
            }
            // The video exists, so the failure is about the tool and not the file. It also shows
            // that a probe after a failed initialize() reports the same error.
            probeResult = probeFailure(wrapper, m_mediaDir.filePath(QStringLiteral("video.mp4")));
        }
        QCOMPARE(initFailure, QStringLiteral("FFprobeException: FFprobe not found"));
        QCOMPARE(probeResult, QStringLiteral("FFprobeException: FFprobe not found"));
        QVERIFY(!wrapper.ffprobePath());
    }

    void exactArguments()
    {
        // The path is a list entry of its own and comes last, so spaces or quotes in it need no
        // escaping. "-v quiet" also shapes the failure texts expected above.
        QCOMPARE(FFprobeWrapper::probeArguments(QStringLiteral("/media/a.mp4")),
                 (QStringList{"-v", "quiet", "-print_format", "json", "-show_format", "-show_streams", "-show_chapters",
                              "/media/a.mp4"}));
    }
};

// Supplies main() with a QCoreApplication, so the tests need no display. The .moc include below is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestFFprobeWrapper)
#include "tst_ffprobe_wrapper.moc"
