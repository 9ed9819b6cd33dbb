#include "base/platform/tool_search.h"
#include "base/support/fire_and_forget.h"
#include "convert_run_recorder.h"
#include "engine/ffmpeg/ffmpeg_exception.h"
#include "engine/ffmpeg/ffmpeg_wrapper.h"
#include "engine/ffmpeg/ffprobe_wrapper.h"
#include "engine/ffmpeg/hardware_acceleration.h"
#include "engine/process/platform_paths.h"
#include "engine/process/process_manager.h"
#include "file_digest.h"
#include "media_fixtures.h"
#include "models/convert_task.h"
#include "services/convert_presets.h"
#include "standin_tool.h"
#include "tool_environment.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>
#include <unistd.h>

// Qt Test calls the private slots by name through the meta-object, in the order they are declared.
// A slot ending in _data supplies rows for the slot of the same name without that ending, which
// then runs once per row.
class TestFFmpegWrapper : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Declared after m_dir, so it is destroyed first, while the folder it was given still exists.
    std::unique_ptr<MediaFixtures> m_media;
    QString m_video;
    // Probed once from m_video and handed to the tasks that task() builds, which saves those tests
    // a probe of their own.
    MediaInfo m_videoInfo;

    // Builds a task that converts m_video unless another input is given. The media info is that of
    // m_video in either case, so an input of different length or streams needs its own probe and a
    // ConvertTask made by hand, as the cancel tests do.
    std::shared_ptr<ConvertTask> task(const QString &output, const ConvertSettings &settings,
                                      const QString &input = {}) const
    {
        return std::make_shared<ConvertTask>(input.isEmpty() ? m_video : input, output, settings, m_videoInfo);
    }

    // Gives a path in the "out" subfolder, which initTestCase() creates. The folder must exist,
    // because a conversion into a missing folder fails, as unwritableOutputFolderFails() shows.
    QString out(const QString &name) const { return m_dir.filePath(QStringLiteral("out/") + name); }

private Q_SLOTS:
    void initTestCase()
    {
        m_media = std::make_unique<MediaFixtures>(m_dir.path());
        m_video = m_media->videoWithAudio(QStringLiteral("video.mp4"), 1.0);
        QDir().mkpath(m_dir.filePath(QStringLiteral("out")));
        // The probe wrapper works through this process manager, so it is declared first and
        // outlives the probe.
        ProcessManager runner;
        FFprobeWrapper probe(runner);
        m_videoInfo = waitForTask(probe.probe(m_video));
    }

    void init() { PlatformPaths::clearToolCache(); }

    void successCompletesOnce()
    {
        FFmpegWrapper wrapper;
        auto job = task(out(QStringLiteral("ok.mp4")), toSettings(ConvertPreset::smartphone));
        auto run = wrapper.convert(job);
        ConvertRunRecorder recorder(*run);
        QVERIFY(recorder.runToEnd());
        QCOMPARE(recorder.error(), QString());
        QCOMPARE(job->status, TaskStatus::completed);
        QCOMPARE(job->progress, 1.0);
        QVERIFY(job->startedAt && job->completedAt);
        // A finished task has no remaining time, so the estimate must be cleared and not left at
        // its last value.
        QVERIFY(!job->eta);
        // Only the exit and the checked output complete the task: FFmpeg writes its closing
        // "progress=end" block also when it is stopped, so that block decides nothing.
        QCOMPARE(recorder.count(TaskStatus::completed), 1);
        QCOMPARE(recorder.states().back(), QStringLiteral("completed"));
        QVERIFY(recorder.count(TaskStatus::running) >= 1);
        QCOMPARE(recorder.events().back().progress, 1.0);
        // A size limit, not mere existence, so that an empty or header-only file does not pass as
        // a result.
        QVERIFY(QFileInfo(job->outputPath).size() > 1000);
    }

    // Asks for a codec whose encoder the tested FFmpeg is expected to lack. The refusal arrives as
    // a failed state with a message, not as a stream error, and it is the one state recorded: the
    // run does not pass through running.
    void encoderThisFFmpegLacksIsRefusedBeforeItStarts()
    {
        FFmpegWrapper wrapper;
        ConvertSettings settings = toSettings(ConvertPreset::smartphone);
        settings.videoSettings->codec = VideoCodec::h266;
        const QString output = out(QStringLiteral("vvc.mp4"));
        // A file already stands at the output path, so the test can tell a refusal that leaves the
        // folder alone from one that first truncates or removes the target.
        QFile existing(output);
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.write("precious");
        existing.close();

        auto job = task(output, settings);
        auto run = wrapper.convert(job);
        ConvertRunRecorder recorder(*run);
        QVERIFY(recorder.runToEnd());
        QCOMPARE(job->status, TaskStatus::failed);
        QCOMPARE(job->errorMessage, std::optional<QString>(QStringLiteral("This FFmpeg has no encoder 'libvvc'")));
        QCOMPARE(recorder.states(), QStringList{"failed"});
        QVERIFY(!job->startedAt); // FFmpeg never ran
        // A file that was there before the run is never touched.
        QFile kept(output);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("precious"));
    }

    // The wrapper goes while a conversion waits for FFmpeg's encoder list (the first
    // conversion of a fresh data folder): when the list arrives, the conversion ends without
    // touching the wrapper. (A use after free here shows under the sanitizers.)
    void wrapperGoneWhileTheEncoderListIsReadEndsQuietly()
    {
        QTemporaryDir appData;
        const QByteArray savedAppData = qgetenv("APPDATA");
        // An empty data folder holds no encoder list from an earlier run, so the conversion has to
        // ask FFmpeg for it.
        qputenv("APPDATA", appData.path().toUtf8());
        const QString listing = appData.filePath(QStringLiteral("listing"));
        FakeFFmpeg slow(QStringLiteral("ifarg:-encoders:argsfile:%1\nifarg:-encoders:sleep:400\n"
                                       "ifarg:-encoders:exit:1\nifarg:-version:exit:0\nsleep:60000")
                            .arg(listing));
        auto wrapper = std::make_unique<FFmpegWrapper>();
        auto job = task(out(QStringLiteral("gone.mp4")), toSettings(ConvertPreset::smartphone));
        auto run = wrapper->convert(job);
        run->start();
        // The listing file appears once the encoder query is under way, so the wrapper is
        // destroyed during the 400 ms sleep and not before the query began.
        QTRY_VERIFY(QFile::exists(listing));
        wrapper.reset();
        // Keeps the event loop turning for longer than the 400 ms sleep, so the answer arrives
        // while the wrapper is already gone.
        QTest::qWait(1000);
        qputenv("APPDATA", savedAppData);
        QVERIFY(job->status != TaskStatus::running && job->status != TaskStatus::completed);
        QVERIFY(!QFileInfo::exists(job->outputPath));
    }

    void missingPiecesEndTheStreamWithAnError_data()
    {
        QTest::addColumn<bool>("withoutFFmpeg");
        QTest::addColumn<QString>("error");
        // The %1 stands for the input path, filled in by the test. The other row has no
        // placeholder, so arg() leaves its text unchanged.
        QTest::newRow("no input") << false << "FFmpegException: Input file not found\n%1";
        QTest::newRow("no ffmpeg") << true << "FFmpegException: FFmpeg not found";
    }

    // These two cases end the stream with an error before the task is touched: no event is
    // recorded and the status stays pending. That differs from a refused encoder or output, where
    // the task itself becomes failed.
    void missingPiecesEndTheStreamWithAnError()
    {
        QFETCH(bool, withoutFFmpeg);
        QFETCH(QString, error);
        const QString input = withoutFFmpeg ? m_video : m_dir.filePath(QStringLiteral("gone.mp4"));
        FFmpegWrapper wrapper;
        auto job = task(out(QStringLiteral("never.mp4")), toSettings(ConvertPreset::smartphone), input);
        auto run = wrapper.convert(job);
        ConvertRunRecorder recorder(*run);
        bool ended = false;
        {
            // The tools are hidden just for the run. The result leaves the block in a variable, so
            // the checks happen after the environment is restored.
            std::optional<NoTools> noTools;
            if (withoutFFmpeg)
                noTools.emplace();
            ended = recorder.runToEnd();
        }
        QVERIFY(ended);
        QCOMPARE(recorder.error(), error.arg(input));
        QVERIFY(recorder.events().empty());
        QCOMPARE(job->status, TaskStatus::pending);
    }

    void outputThatIsTheInputIsRefused_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("dot path") << "dot";
        QTest::newRow("hard link") << "link";
        QTest::newRow("symbolic link") << "symlink";
    }

    // Each row names the input file in a way that a plain comparison of path strings would miss.
    // The digest taken before and after proves that the input's bytes survived the attempt.
    void outputThatIsTheInputIsRefused()
    {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        const QString input = dir.filePath(QStringLiteral("a.mp4"));
        QVERIFY(QFile::copy(m_video, input));
        const QByteArray before = fileDigest(input);
        QString output;
        if (kind == QLatin1String("dot")) {
            // The same file with a redundant "." in its path, which differs as text but is equal
            // once cleaned.
            output = dir.path() + QStringLiteral("/./a.mp4");
        } else if (kind == QLatin1String("link")) {
            output = dir.filePath(QStringLiteral("b.mp4"));
            // A hard link is a second, equal name for the same data, so resolving paths does not
            // reveal it; the file identity has to be compared. Both names lie in one temporary
            // folder because hard links cannot cross file systems.
            QVERIFY(::link(QFile::encodeName(input).constData(), QFile::encodeName(output).constData()) == 0);
        } else {
            output = dir.filePath(QStringLiteral("c.mp4"));
            // Creates a symbolic link at the output path that points to the input. Writing through
            // it would overwrite the original.
            QVERIFY(QFile::link(input, output));
        }
        FFmpegWrapper wrapper;
        auto job = task(output, toSettings(ConvertPreset::smartphone), input);
        auto run = wrapper.convert(job);
        ConvertRunRecorder recorder(*run);
        QVERIFY(recorder.runToEnd());
        QCOMPARE(job->status, TaskStatus::failed);
        QCOMPARE(job->errorMessage,
                 std::optional<QString>(QStringLiteral("결과 파일이 원본 파일과 같습니다. 다른 이름이나 위치를 "
                                                       "고르세요.\nOutput file is the same as the input file")));
        QCOMPARE(recorder.states(), QStringList{"failed"});
        QCOMPARE(fileDigest(input), before);
    }

    void cancelStopsAndRemovesThePartialOutput()
    {
        // The input must take long enough to encode that the cancel lands in the middle of the
        // run.
        const QString longInput = m_media->slowToEncode(QStringLiteral("long.mp4"));
        ProcessManager probeRunner;
        FFprobeWrapper probe(probeRunner);
        const MediaInfo info = waitForTask(probe.probe(longInput));
        FFmpegWrapper wrapper;
        // Far below the standard five seconds, so the test does not wait long for an FFmpeg that
        // is slow to stop.
        wrapper.processManager().setKillGracePeriod(std::chrono::milliseconds{300});
        ConvertSettings settings = toSettings(ConvertPreset::youtube);
        auto job = std::make_shared<ConvertTask>(longInput, out(QStringLiteral("cancelled.mp4")), settings, info);
        auto run = wrapper.convert(job);
        ConvertRunRecorder recorder(*run);
        bool cancelled = false;
        connect(run.get(), &ConvertRun::progressed, this, [&](const ConvertProgress &progress) {
            // Cancels once, and not before the output file exists. Without that condition the run
            // could stop before anything was written, and the later check for a removed partial
            // file would prove nothing.
            if (progress.state == TaskStatus::running && !cancelled && QFile::exists(job->outputPath)) {
                cancelled = true;
                [[maybe_unused]] auto stopping = wrapper.cancel(job->id);
            }
        });
        QVERIFY(recorder.runToEnd());
        QVERIFY(cancelled);
        QCOMPARE(job->status, TaskStatus::cancelled);
        QCOMPARE(recorder.states().back(), QStringLiteral("cancelled"));
        QVERIFY(job->progress < 1.0);
        QVERIFY2(!QFile::exists(job->outputPath), "a cancelled run leaves no partial output");
        // The task has ended, so a second cancel finds nothing to stop and answers false.
        QVERIFY(!waitForTask(wrapper.cancel(job->id)));
    }

    // FFmpeg writes a final "progress=end" block when it is stopped; with the normal grace the
    // cancel used to pass through "completed" at 100 % first.
    void cancelWithTheNormalGraceNeverCompletes()
    {
        const QString longInput = m_media->slowToEncode(QStringLiteral("long-normal-grace.mp4"));
        ProcessManager probeRunner;
        FFprobeWrapper probe(probeRunner);
        const MediaInfo info = waitForTask(probe.probe(longInput));
        FFmpegWrapper wrapper; // the standard 5-second grace
        auto job = std::make_shared<ConvertTask>(longInput, out(QStringLiteral("normal-grace.mp4")),
                                                 toSettings(ConvertPreset::youtube), info);
        auto run = wrapper.convert(job);
        ConvertRunRecorder recorder(*run);
        bool cancelled = false;
        // Starts at a value no real progress has, so the final comparison fails if no running
        // event was seen.
        double lastRunning = -1.0;
        connect(run.get(), &ConvertRun::progressed, this, [&](const ConvertProgress &progress) {
            if (progress.state == TaskStatus::running)
                lastRunning = job->progress;
            // Waits for progress above zero, so that the value kept after the cancel is a real one
            // and not just the initial zero.
            if (progress.state == TaskStatus::running && progress.progress > 0.0 && !cancelled) {
                cancelled = true;
                fireAndForget(wrapper.cancel(job->id), "test");
            }
        });
        QVERIFY(recorder.runToEnd());
        QVERIFY(cancelled);
        QCOMPARE(recorder.count(TaskStatus::completed), 0);
        QCOMPARE(job->status, TaskStatus::cancelled);
        QVERIFY(job->progress < 1.0);
        // The cancelled task keeps the progress of its last running event: it neither jumps to 1.0
        // nor falls back to zero.
        QCOMPARE(job->progress, lastRunning);
        QVERIFY(!QFile::exists(job->outputPath));
    }

    // An input whose index promises more than its data holds converts to a short file; that
    // must not pass for a finished conversion, and the file is kept for the user to judge.
    void outputFarShorterThanTheInputFails()
    {
        const QString input = m_media->cutShort(QStringLiteral("interrupted.mp4"));
        ProcessManager probeRunner;
        FFprobeWrapper probe(probeRunner);
        const MediaInfo info = waitForTask(probe.probe(input));
        // Checks the fixture first: the probe must report the long promised duration, or there
        // would be no gap between input and output to detect.
        QVERIFY(info.duration > std::chrono::seconds{5});
        FFmpegWrapper wrapper;
        auto job = std::make_shared<ConvertTask>(input, out(QStringLiteral("from-interrupted.mp4")),
                                                 toSettings(ConvertPreset::smartphone), info);
        auto run = wrapper.convert(job);
        ConvertRunRecorder recorder(*run);
        QVERIFY(recorder.runToEnd());
        QCOMPARE(job->status, TaskStatus::failed);
        QVERIFY2(job->errorMessage
                     && job->errorMessage->startsWith(QStringLiteral("결과 파일의 길이가 원본과 다릅니다."))
                     && job->errorMessage->contains(QStringLiteral("\nThe output lasts")),
                 qPrintable(job->errorMessage.value_or(QString())));
        // The message closes with the path of the kept file, so the user can find it.
        QVERIFY(job->errorMessage->endsWith(job->outputPath));
        QVERIFY(QFileInfo(job->outputPath).size() > 0);
        QCOMPARE(recorder.count(TaskStatus::completed), 0);
    }

    // Outputs are claimed before FFmpeg starts: runs that ask for one name at once get their
    // own files, and none overwrites another.
    void runsAskingForOneNameGetTheirOwn()
    {
        const QString output = out(QStringLiteral("same-name.mp3"));
        FFmpegWrapper wrapper;
        std::vector<std::shared_ptr<ConvertTask>> jobs;
        std::vector<std::unique_ptr<ConvertRun>> runs;
        // Recorders refer to their runs, and both are held through unique_ptr, so growing the
        // vectors moves the pointers but leaves the objects where they are.
        std::vector<std::unique_ptr<ConvertRunRecorder>> recorders;
        for (int i = 0; i < 4; ++i) {
            jobs.push_back(task(output, toSettings(ConvertPreset::mp3Extract)));
            runs.push_back(wrapper.convert(jobs.back()));
            recorders.push_back(std::make_unique<ConvertRunRecorder>(*runs.back()));
        }
        // All four are started before the first is waited for. Waiting inside this loop would run
        // them one after another, and they would not compete for the name.
        for (auto &run : runs)
            run->start();
        for (auto &recorder : recorders)
            QVERIFY(recorder->runToEnd());
        // A set drops duplicates, so four entries mean four different paths. The paths are read
        // from the tasks after the runs, because a run that finds the name taken changes its
        // task's outputPath.
        QSet<QString> outputs;
        for (const auto &job : jobs) {
            QCOMPARE(job->status, TaskStatus::completed);
            QVERIFY(QFileInfo(job->outputPath).size() > 1000);
            outputs.insert(job->outputPath);
        }
        QCOMPARE(outputs.size(), 4);
        // One of the four still gets exactly the name that was asked for.
        QVERIFY(outputs.contains(output));
    }

    void killedFromOutsideFails()
    {
        const QString longInput = m_dir.filePath(QStringLiteral("long.mp4"));
        // cancelStopsAndRemovesThePartialOutput() makes the same file, so a full run reuses it.
        // The test creates it itself when it is run alone.
        if (!QFile::exists(longInput))
            m_media->slowToEncode(QStringLiteral("long.mp4"));
        ProcessManager probeRunner;
        FFprobeWrapper probe(probeRunner);
        const MediaInfo info = waitForTask(probe.probe(longInput));
        FFmpegWrapper wrapper;
        auto job = std::make_shared<ConvertTask>(longInput, out(QStringLiteral("killed.mp4")),
                                                 toSettings(ConvertPreset::youtube), info);
        auto run = wrapper.convert(job);
        ConvertRunRecorder recorder(*run);
        bool killed = false;
        connect(run.get(), &ConvertRun::progressed, this, [&](const ConvertProgress &) {
            // The process is registered under the task's id, which is how the test finds the
            // process id to kill.
            const auto entry = wrapper.processManager().getProcess(job->id);
            // The process must be known and the output begun, so the kill hits a conversion that
            // is already writing. SIGKILL cannot be caught, so FFmpeg gets no chance to close the
            // file or explain itself.
            if (!killed && entry && entry->process && QFile::exists(job->outputPath)) {
                killed = true;
                ::kill(static_cast<pid_t>(entry->process->processId()), SIGKILL);
            }
        });
        QVERIFY(recorder.runToEnd());
        QVERIFY(killed);
        QCOMPARE(job->status, TaskStatus::failed);
        // Killed mid-run: nothing after the last status line explains it.
        QCOMPARE(job->errorMessage,
                 std::optional<QString>(
                     QStringLiteral("FFmpeg가 작업을 마치지 못했습니다. 아래 FFmpeg의 설명을 확인하세요.\n"
                                    "Conversion failed")));
        // The partial file is removed after a crash as well as after a cancel.
        QVERIFY(!QFile::exists(job->outputPath));
    }

    void unwritableOutputFolderFails()
    {
        FFmpegWrapper wrapper;
        // The parent folder does not exist, so the output file cannot be created.
        auto job = task(m_dir.filePath(QStringLiteral("missing-folder/x.mp4")), toSettings(ConvertPreset::smartphone));
        auto run = wrapper.convert(job);
        ConvertRunRecorder recorder(*run);
        QVERIFY(recorder.runToEnd());
        QCOMPARE(job->status, TaskStatus::failed);
        QVERIFY2(
            job->errorMessage
                && job->errorMessage->startsWith(QStringLiteral("FileSystemException: Cannot create the output file")),
            qPrintable(job->errorMessage.value_or(QString())));
        QVERIFY(!job->startedAt); // refused before FFmpeg started
    }

    // A stand-in ffmpeg plays the outcomes real ffmpeg gives only rarely.
    void outcomesOfTheTool_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("message");
        QTest::newRow("exit 0 without output") << "out:progress=end\\n"
                                               << "failed"
                                               << "Output file was not created";
        QTest::newRow("exit 0 without output, with an error line") << "err:Error while opening encoder\\n\nexit:0"
                                                                   << "failed"
                                                                   << "Error while opening encoder";
        // The byte E9 followed by "t" is not valid UTF-8. The step after it copies the sample
        // video to the output, so there is a proper result and the odd line must not spoil it.
        QTest::newRow("undecodable line does not fail a good run")
            << "err:title \\xE9t\\xE9\\n\ncopy:%2|%1\nout:progress=end\\n"
            << "completed"
            << "";
        // With no known error phrase in the output, the last line FFmpeg printed is added under
        // the general message.
        QTest::newRow("non-zero exit without a phrase: what FFmpeg said last") << "err:something odd\\n\nexit:3"
                                                                               << "failed"
                                                                               << "Conversion failed\nsomething odd";
        QTest::newRow("exit 0 with a file that is no media")
            << "argsfile:%1\nout:progress=end\\n"
            << "failed"
            << "The output cannot be read back (FFprobeException: Failed to probe file";
    }

    void outcomesOfTheTool()
    {
        QFETCH(QString, script);
        QFETCH(QString, status);
        QFETCH(QString, message);
        // Each row gets its own file, named after its tag with spaces made underscores, for
        // example fake-exit_0_without_output.mp4, so one row's output cannot satisfy another.
        const QString output = out(
            QStringLiteral("fake-%1.mp4").arg(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_')));
        // Both values are filled in by one arg() call, so a percent sign in the first path is not
        // taken for a placeholder of the second.
        FakeFFmpeg fake(script.arg(output, m_video));
        FFmpegWrapper wrapper;
        auto job = task(output, toSettings(ConvertPreset::smartphone));
        auto run = wrapper.convert(job);
        ConvertRunRecorder recorder(*run);
        QVERIFY(recorder.runToEnd());
        QCOMPARE(enumName(job->status), status);
        if (message.isEmpty())
            QVERIFY2(!job->errorMessage, qPrintable(job->errorMessage.value_or(QString())));
        else
            // The first line is for people, in Korean; what was expected follows somewhere under it.
            QVERIFY2(job->errorMessage && job->errorMessage->contains(message)
                         && !job->errorMessage->section(QLatin1Char('\n'), 0, 0).contains(QLatin1String("failed")),
                     qPrintable(job->errorMessage.value_or(QString())));
    }

    void versionIsRead()
    {
        FFmpegWrapper wrapper;
        const FFmpegVersion real = waitForTask(wrapper.getVersion());
        QVERIFY(real.version.startsWith(QLatin1Char('5')) || real.version.contains(QLatin1Char('.')));
        {
            FakeFFmpeg fake(QStringLiteral("out:ffmpeg version n1-first Copyright\\n  configuration: --x\\n"
                                           "ffmpeg version n2-second\\n"));
            FFmpegWrapper other;
            QCOMPARE(waitForTask(other.getVersion()).toString(), QStringLiteral("FFmpeg n2-second"));
        }
        {
            // Output without a version line is no error: the version reads as "unknown".
            FakeFFmpeg fake(QStringLiteral("out:no version here\\n"));
            FFmpegWrapper other;
            QCOMPARE(waitForTask(other.getVersion()).version, QStringLiteral("unknown"));
        }
        {
            FakeFFmpeg fake(QStringLiteral("err:broken build\nexit:1"));
            FFmpegWrapper other;
            // Stays empty if nothing is thrown, and then the comparison below fails.
            QString failure;
            try {
                waitForTask(other.getVersion());
            } catch (const FFmpegException &error) {
                failure = error.toString();
            }
            // What the tool printed on its error output follows the general message on a line of
            // its own.
            QCOMPARE(failure, QStringLiteral("FFmpegException: Failed to get FFmpeg version\nbroken build"));
        }
    }

    void initializeNeedsBothTools()
    {
        FFmpegWrapper wrapper;
        waitForTask(wrapper.initialize());
        QVERIFY(wrapper.ffmpegPath());
        QVERIFY(wrapper.hardwareDetector().capabilities());
    }

    void estimateFileSize()
    {
        using namespace std::chrono;
        // The length counts in whole seconds: 60.9 s becomes 60, and 60 × 5,128,000 bits are
        // 38,460,000 bytes, or about 36.678 when divided by 1024 twice. Times 100 and rounded,
        // that is 3668; with the fraction kept it would be 3723.
        QCOMPARE(qRound(FFmpegWrapper::estimateFileSize(microseconds(60'900'000), 128'000, 5'000'000) * 100), 3668);
        // One microsecond short of a second counts as zero seconds, so the estimate is exactly
        // zero.
        QCOMPARE(FFmpegWrapper::estimateFileSize(microseconds(999'999), 128'000, 5'000'000), 0.0);
    }
};

// Provides main() with a QCoreApplication, which gives the processes and signals an event loop
// without needing a display. The moc output is included below because the Q_OBJECT class is
// defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TestFFmpegWrapper)
#include "tst_ffmpeg_wrapper.moc"
