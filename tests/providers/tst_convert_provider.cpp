/*
 * Tests the conversion state object with the real services behind it, from its recipe and task
 * list to batches, retries and cancelling. A test builds a fresh Rig, sets a recipe, folder or
 * limit, adds tasks, starts them, and then compares task states, signals, process entries and
 * debug log lines. Runs that have to hang or fail get a fake tool, put in place after the tasks
 * are added so that the inputs have already been read. The three clips are made once and shared,
 * so tests that delete an input work on a copy of their own.
 */
#include "base/support/wait_for_task.h"
#include "debug_log_capture.h"
#include "engine/ffmpeg/ffmpeg_wrapper.h"
#include "engine/ffmpeg/ffprobe_wrapper.h"
#include "engine/process/process_manager.h"
#include "media_fixtures.h"
#include "models/convert_task.h"
#include "providers/convert_provider.h"
#include "services/convert_presets.h"
#include "services/convert_service.h"
#include "services/task_queue_service.h"
#include "tool_environment.h"

#include <nlohmann/json.hpp>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <functional>
#include <memory>

using TaskPtr = ConvertProvider::TaskPtr;
using Change = std::function<void(ConvertProvider &)>;

// Lets a test row carry a lambda as its data, so one test body can apply a different change for
// each row.
Q_DECLARE_METATYPE(Change)
Q_DECLARE_METATYPE(TaskStatus)

namespace {

// The services wired as the application wires them, and the state object under test.
struct Rig
{
    // The order of these members matters: each is built from ones above it and destroyed before
    // them. Conversions run in the wrapper's own process manager and probes in probeRunner, so
    // looking up a task id in the former finds conversions only.
    FFmpegWrapper ffmpeg;
    ProcessManager probeRunner;
    FFprobeWrapper ffprobe{probeRunner};
    ConvertService service{ffmpeg, ffprobe};
    TaskQueueService queue{service};
    ConvertProvider provider{service, queue};

    // Shortens the grace period to 200 ms, so cancelling a hanging run does not hold a test up for
    // long.
    Rig() { ffmpeg.processManager().setKillGracePeriod(std::chrono::milliseconds{200}); }
    // A failed check returns from the test at once, perhaps with a process still running. This
    // body runs before the members are destroyed, so the cancel and the last events still find
    // every object in place.
    ~Rig()
    {
        waitForTask(ffmpeg.cancelAll());
        QTest::qWait(50); // let killed runs deliver their end
    }
    Q_DISABLE_COPY_MOVE(Rig)

    bool processRuns(const QString &taskId)
    {
        // Asks the process manager rather than the task, since a task's status alone does not show
        // that its process is up. Events are handled while waiting, and the result is false if the
        // wait times out.
        return QTest::qWaitFor([&] {
            const auto entry = ffmpeg.processManager().getProcess(taskId);
            return entry && entry->state == ProcessState::running;
        });
    }
    bool listed(const TaskPtr &task) const { return provider.tasks().contains(task); }
};

// Hangs until killed.
const QString kHang = QStringLiteral("sleep:60000");
// Fails at once, as FFmpeg does on a bad option.
const QString kFail = QStringLiteral("err:Unrecognized option 'boom'\\n\nexit:1");

// Settings have no equality of their own; their JSON form covers every field.
QString recipe(const ConvertSettings &settings)
{
    // Comparing text also means that a mismatch is printed with both recipes.
    return QString::fromStdString(settings.toJson().dump());
}

// Counts by task status, so it also covers tasks whose status a test has set by hand.
int runningCount(const ConvertProvider &provider)
{
    int running = 0;
    for (const TaskPtr &task : provider.tasks())
        running += task->status == TaskStatus::running ? 1 : 0;
    return running;
}

} // namespace

class TestConvertProvider : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Tests pick clips by position and expect tasks in this order.
    QStringList m_inputs; // three one-second clips

    // Only builds the path and creates nothing. Giving each test a folder name of its own keeps
    // its outputs apart from the others'.
    QString outputFolder(const char *name) const { return m_dir.filePath(QLatin1String(name)); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Made once for the whole class, since each clip has to be encoded. The length of one
        // second is what realBatchTwoAtOnce later measures its outputs against.
        MediaFixtures media(m_dir.filePath(QStringLiteral("media")));
        for (const char *name : {"one.mp4", "two.mp4", "three.mp4"})
            m_inputs << media.videoWithAudio(QLatin1String(name), 1.0);
    }

    // Other tests lean on these defaults: they modify the video settings without checking that
    // they are present, and expect MP4 where no format was chosen.
    void newStateHasDefaultRecipe()
    {
        Rig rig;
        const ConvertProvider &provider = rig.provider;
        QVERIFY(provider.tasks().isEmpty());
        QVERIFY(!provider.isConverting());
        QVERIFY(!provider.currentTask());
        QVERIFY(!provider.outputDirectory());
        QVERIFY(!provider.selectedPreset());

        const ConvertSettings &settings = provider.settings();
        QCOMPARE(settings.outputFormat, ContainerFormat::mp4);
        // Stops the test before the dereference below if the recipe has no video part.
        QVERIFY(settings.videoSettings);
        const VideoSettings &video = *settings.videoSettings;
        QCOMPARE(video.codec, VideoCodec::h264);
        QCOMPARE(video.qualityMode, QualityMode::crf);
        QCOMPARE(video.crf, 23);
        QCOMPARE(video.preset, EncodingPreset::medium);
        QCOMPARE(video.hwAccel, HardwareAccel::none);
        QVERIFY(!video.twoPass);
        QVERIFY(video.fastStart);
        QVERIFY(!video.copyStream);
        QCOMPARE(video.rotate, RotateAngle::none);
        QCOMPARE(video.flip, FlipDirection::none);
        const AudioSettings &audio = settings.audioSettings;
        QCOMPARE(audio.codec, AudioCodec::aac);
        QCOMPARE(audio.bitrate, 128000);
        QVERIFY(!audio.normalize);
        QVERIFY(!audio.copyStream);
        QVERIFY(!audio.removeAudio);
        QVERIFY(!audio.sampleRate);
        QVERIFY(!audio.channels);
    }

    // After a preset, each kind of change either drops the preset (a manual recipe change)
    // or keeps it (the output folder), and leaves the rest of the preset's recipe alone.
    void changeAfterPreset_data()
    {
        QTest::addColumn<Change>("change");
        QTest::addColumn<bool>("keepsPreset");
        QTest::addColumn<ContainerFormat>("format");
        QTest::addColumn<int>("crf");
        QTest::addColumn<qint64>("audioBitrate");

        // The messenger preset: MP4, CRF 28 at 720x480, AAC at 96 kbps.
        QTest::newRow("output format") << Change([](ConvertProvider &p) { p.setOutputFormat(ContainerFormat::mkv); })
                                       << false << ContainerFormat::mkv << 28 << qint64(96000);
        // copyWith replaces only the named field, so CRF goes from 28 to 30 while the preset's
        // size and speed have to survive.
        QTest::newRow("video") << Change(
            [](ConvertProvider &p) { p.setVideoSettings(p.settings().videoSettings->copyWith({.crf = 30})); })
                               << false << ContainerFormat::mp4 << 30 << qint64(96000);
        QTest::newRow("audio") << Change(
            [](ConvertProvider &p) { p.setAudioSettings(p.settings().audioSettings.copyWith({.bitrate = 64000})); })
                               << false << ContainerFormat::mp4 << 28 << qint64(64000);
        // Hands over a full copy that differs from the preset only in its audio bitrate, 64000
        // instead of 96000. Even so small a difference has to drop the preset.
        QTest::newRow("whole recipe") << Change([](ConvertProvider &p) {
            ConvertSettings settings = p.settings();
            settings.audioSettings.bitrate = 64000;
            p.applySettings(settings);
        }) << false << ContainerFormat::mp4
                                      << 28 << qint64(64000);
        // The one row that keeps the preset, because the folder is not part of the recipe. Nothing
        // is converted, so the path need not exist.
        QTest::newRow("output folder") << Change(
            [](ConvertProvider &p) { p.setOutputDirectory(QStringLiteral("/tmp/elsewhere")); })
                                       << true << ContainerFormat::mp4 << 28 << qint64(96000);
    }
    void changeAfterPreset()
    {
        QFETCH(Change, change);
        QFETCH(bool, keepsPreset);
        QFETCH(ContainerFormat, format);
        QFETCH(int, crf);
        QFETCH(qint64, audioBitrate);

        Rig rig;
        rig.provider.applyPreset(ConvertPreset::messenger);
        QCOMPARE(rig.provider.selectedPreset(), ConvertPreset::messenger);
        // Attached after the preset is applied, so the signal from applyPreset is not counted.
        QSignalSpy changed(&rig.provider, &ConvertProvider::changed);
        change(rig.provider);

        // One change gives one signal, even when it also drops the preset.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(rig.provider.selectedPreset().has_value(), keepsPreset);
        const ConvertSettings &settings = rig.provider.settings();
        QCOMPARE(settings.outputFormat, format);
        QVERIFY(settings.videoSettings);
        QCOMPARE(settings.videoSettings->crf, crf);
        // No row touches the size or the speed, so both must still be the preset's. The extra
        // parentheses keep the comma inside the braces from splitting the macro's arguments.
        QCOMPARE(settings.videoSettings->resolution, (Resolution{720, 480}));
        QCOMPARE(settings.videoSettings->preset, EncodingPreset::fast);
        QCOMPARE(settings.audioSettings.bitrate, audioBitrate);
    }

    void presetReplacesRecipeButNotFolder()
    {
        Rig rig;
        rig.provider.setOutputDirectory(QStringLiteral("/tmp/out"));
        // A CRF of 40 differs from the default of 23, so a preset that merged with the old recipe
        // instead of replacing it could be told apart.
        rig.provider.setVideoSettings(rig.provider.settings().videoSettings->copyWith({.crf = 40}));
        rig.provider.applyPreset(ConvertPreset::mp3Extract);
        QCOMPARE(rig.provider.outputDirectory(), QStringLiteral("/tmp/out"));
        QCOMPARE(rig.provider.selectedPreset(), ConvertPreset::mp3Extract);
        QCOMPARE(recipe(rig.provider.settings()), recipe(toSettings(ConvertPreset::mp3Extract)));
    }

    void outputPath_data()
    {
        // An empty optional means no folder was chosen, and the output then goes beside its input.
        QTest::addColumn<std::optional<QString>>("folder");
        QTest::addColumn<QString>("expectedFolder");
        QTest::newRow("beside the input") << std::optional<QString>() << QStringLiteral("/media/clips");
        QTest::newRow("output folder") << std::optional<QString>(QStringLiteral("/srv/out"))
                                       << QStringLiteral("/srv/out");
    }
    void outputPath()
    {
        QFETCH(std::optional<QString>, folder);
        QFETCH(QString, expectedFolder);

        Rig rig;
        rig.provider.setOutputFormat(ContainerFormat::webm);
        rig.provider.setOutputDirectory(folder);
        // The time is taken on both sides of the call, because the file name carries a time stamp
        // whose exact value the test cannot know.
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        // Only the last extension is replaced: a.b.mkv becomes a.b_converted_, the stamp, and
        // .webm. Neither folder has to exist, as only a path is built.
        const QString path = rig.provider.buildOutputPath(QStringLiteral("/media/clips/a.b.mkv"));
        const qint64 after = QDateTime::currentMSecsSinceEpoch();

        const QFileInfo output(path);
        QCOMPARE(output.path(), expectedFolder);
        const auto match
            = QRegularExpression(QStringLiteral("^a\\.b_converted_(\\d{13})\\.webm$")).match(output.fileName());
        QVERIFY2(match.hasMatch(), qPrintable(path));
        // Thirteen digits are milliseconds since 1970, so the captured number compares directly
        // with the two times taken around the call.
        const qint64 stamp = match.captured(1).toLongLong();
        QVERIFY(stamp >= before && stamp <= after);
    }

    void addTasksStopsAtFirstFailure()
    {
        // Copies in a folder of the test's own, so that one can be deleted without harming the
        // shared clips.
        QTemporaryDir folder;
        QStringList paths;
        for (int i = 0; i < 3; ++i) {
            paths << folder.filePath(QStringLiteral("in%1.mp4").arg(i));
            QVERIFY(QFile::copy(m_inputs.at(0), paths.last()));
        }
        // The middle file goes missing, which leaves one good file before the failure and one
        // after it.
        QVERIFY(QFile::remove(paths.at(1)));

        Rig rig;
        // Differs from the default MP4, so the surviving task shows that it took over the recipe
        // in force when it was added.
        rig.provider.setOutputFormat(ContainerFormat::mkv);
        DebugLogCapture log;
        QVERIFY_THROWS_EXCEPTION(ConvertServiceException, waitForTask(rig.provider.addTasks(paths)));

        // A failure does not undo earlier work: the first file's task stays in the provider's list
        // and in the service, pending and ready to start.
        const QList<TaskPtr> tasks = rig.provider.tasks();
        QCOMPARE(tasks.size(), 1);
        QCOMPARE(tasks.first()->inputPath, paths.at(0));
        QCOMPARE(tasks.first()->status, TaskStatus::pending);
        QCOMPARE(tasks.first()->settings.outputFormat, ContainerFormat::mkv);
        QVERIFY(tasks.first()->outputPath.endsWith(QStringLiteral(".mkv")));
        QCOMPARE(rig.service.tasks().size(), 1);
        // The third input was never handed to the service.
        const QStringList asked = log.linesStartingWith(QStringLiteral("[ConvertService.createTask] input: "));
        // Two requests, one for the good first file and one for the missing second. A third would
        // mean that adding went on after the failure.
        QCOMPARE(asked.size(), 2);
        QVERIFY(!asked.join(QLatin1Char('\n')).contains(paths.at(2)));
    }

    void batchRunsTasksOneAfterAnother()
    {
        Rig rig;
        rig.provider.setOutputDirectory(outputFolder("batch"));
        const QList<TaskPtr> tasks = waitForTask(rig.provider.addTasks(m_inputs));
        // addTasks returns the same task objects the provider lists, in input order. The checks
        // below watch those objects change.
        QCOMPARE(rig.provider.tasks(), tasks);

        int notifications = 0;
        int mostRunning = 0;
        // Samples the number of running tasks at every signal, so the peak covers each state the
        // provider announces.
        connect(&rig.provider, &ConvertProvider::changed, this, [&] {
            ++notifications;
            mostRunning = std::max(mostRunning, runningCount(rig.provider));
        });
        DebugLogCapture log;
        waitForTask(rig.provider.startAllPendingTasks());

        // No limit is set in this test, so this also fixes the default at one task at a time.
        QCOMPARE(mostRunning, 1);
        for (const TaskPtr &task : tasks) {
            QCOMPARE(task->status, TaskStatus::completed);
            QVERIFY(QFileInfo::exists(task->outputPath));
        }
        QVERIFY(!rig.provider.isConverting());
        QCOMPARE(rig.provider.currentTask(), tasks.last()); // stays after the task has ended

        // Taking the text after the first ": " leaves just the task id, so the list gives the
        // order in which tasks were started.
        QStringList started;
        for (const QString &line : log.linesStartingWith(QStringLiteral("[ConvertProvider] Starting task: ")))
            started << line.section(QStringLiteral(": "), 1);
        QCOMPARE(started, (QStringList{tasks[0]->id, tasks[1]->id, tasks[2]->id}));
        QCOMPARE(log.linesStartingWith(QStringLiteral("[ConvertProvider] Input: ")).first(),
                 QStringLiteral("[ConvertProvider] Input: ") + tasks[0]->inputPath);
        QCOMPARE(log.linesStartingWith(QStringLiteral("[ConvertProvider] Output: ")).first(),
                 QStringLiteral("[ConvertProvider] Output: ") + tasks[0]->outputPath);

        const QStringList progress = log.linesStartingWith(QStringLiteral("[ConvertProvider] Progress: "));
        QVERIFY(!progress.isEmpty());
        const QRegularExpression progressLine(
            QStringLiteral("^\\[ConvertProvider\\] Progress: \\d+\\.\\d% \\(TaskStatus\\.(running|completed)\\)$"));
        for (const QString &line : progress)
            QVERIFY2(progressLine.match(line).hasMatch(), qPrintable(line));
        // At least one line has to come from the middle of a run; lines written only at completion
        // would not show progress being followed.
        QVERIFY(progress.filter(QStringLiteral("% (TaskStatus.running)")).size() > 0);
        QCOMPARE(log.linesStartingWith(QStringLiteral("[ConvertProvider] Task completed: ")),
                 QStringList(3, QStringLiteral("[ConvertProvider] Task completed: TaskStatus.completed")));
        // At least one notification when each task starts, one per progress record, one when
        // it ends.
        QVERIFY(notifications >= 3 + progress.size() + 3);
    }

    void overlappingBatchesRunEachTaskOnce()
    {
        Rig rig;
        rig.provider.setOutputDirectory(outputFolder("overlap"));
        const QList<TaskPtr> tasks = waitForTask(rig.provider.addTasks(m_inputs));
        DebugLogCapture log;
        // Both starts are made before either is waited for, so the second call meets a batch that
        // is already under way.
        auto first = rig.provider.startAllPendingTasks();
        auto second = rig.provider.startAllPendingTasks();
        waitForTask(std::move(first));
        waitForTask(std::move(second));

        const QStringList started = log.linesStartingWith(QStringLiteral("[ConvertProvider] Starting task: "));
        QCOMPARE(started.size(), tasks.size());
        for (const TaskPtr &task : tasks) {
            // Counting log lines by id catches a task that was started twice, which its final
            // status would hide.
            QCOMPARE(started.filter(task->id).size(), 1);
            QCOMPARE(task->status, TaskStatus::completed);
        }
    }

    // Up to the limit run at once and the rest wait; a cancelled task makes room for the next
    // in list order; stopping everything ends the batch as stopped by the user.
    void batchRunsUpToTheLimit_data()
    {
        // Against three tasks, the limits cover less than, nearly and more than the number of
        // tasks.
        QTest::addColumn<int>("limit");
        QTest::newRow("one at a time") << 1;
        QTest::newRow("two at once") << 2;
        QTest::newRow("more places than tasks") << 5;
    }
    void batchRunsUpToTheLimit()
    {
        QFETCH(int, limit);
        Rig rig;
        rig.provider.setMaxConcurrentTasks(limit);
        rig.provider.setOutputDirectory(outputFolder("limit"));
        const QList<TaskPtr> tasks = waitForTask(rig.provider.addTasks(m_inputs));
        FakeTool fake(kHang);
        DebugLogCapture log;
        QList<BatchOutcome> ended;
        connect(&rig.provider, &ConvertProvider::batchEnded, this, [&](const BatchOutcome &o) { ended << o; });
        int mostRunning = 0;
        connect(&rig.provider, &ConvertProvider::changed, this,
                [&] { mostRunning = std::max(mostRunning, runningCount(rig.provider)); });

        auto batch = rig.provider.startAllPendingTasks();
        // A limit of 5 with three tasks fills only three places, so the checks below use places
        // rather than the limit.
        const int places = std::min(limit, 3);
        for (int i = 0; i < places; ++i)
            QVERIFY(rig.processRuns(tasks[i]->id));
        // Gives a start beyond the limit time to happen before the count is taken.
        QTest::qWait(200);
        QCOMPARE(runningCount(rig.provider), places);
        for (int i = places; i < 3; ++i) {
            // Tasks that wait for a place are queued rather than pending, and have no process
            // entry yet.
            QCOMPARE(tasks[i]->status, TaskStatus::queued);
            QVERIFY(!rig.ffmpeg.processManager().getProcess(tasks[i]->id));
        }

        // Frees one place. With limit 1 the second task moves up, with limit 2 the third does, and
        // with limit 5 nobody is left waiting.
        waitForTask(rig.provider.cancelTask(tasks[0]));
        if (places < 3)
            QVERIFY(rig.processRuns(tasks[places]->id));
        // Two tasks remain, so min(places, 2) run: 1 for limit 1, 2 for limit 2, and 2 for limit
        // 5, where three ran before the cancel.
        QTRY_COMPARE(runningCount(rig.provider), std::min(places, 2));
        // The peak must not rise while one task leaves and the next moves in.
        QCOMPARE(mostRunning, places);
        // Cancelling a single task does not end the batch.
        QVERIFY(ended.isEmpty());

        waitForTask(rig.provider.cancelAllTasks());
        waitForTask(std::move(batch));
        // The cancelled task made room for one more; stopping everything started no other.
        QStringList started;
        for (const QString &line : log.linesStartingWith(QStringLiteral("[ConvertProvider] Starting task: ")))
            started << line.section(QStringLiteral(": "), 1);
        // The places filled at first plus one successor: two starts for limit 1, and all three for
        // limits 2 and 5.
        QStringList expected;
        for (int i = 0; i < std::min(places + 1, 3); ++i)
            expected << tasks[i]->id;
        QCOMPARE(started, expected);
        QCOMPARE(ended.size(), 1);
        // Counts the task cancelled on its own, those stopped while running and, with limit 1, the
        // one that never started.
        QCOMPARE(ended.first().cancelled, 3);
        QVERIFY(ended.first().stoppedByUser);
    }

    // Two at once through the real FFmpeg: every output is a whole conversion of its own input,
    // and the batch's outcome counts them.
    void realBatchTwoAtOnce()
    {
        Rig rig;
        rig.provider.setMaxConcurrentTasks(2);
        rig.provider.setOutputDirectory(outputFolder("two_at_once"));
        const QList<TaskPtr> tasks = waitForTask(rig.provider.addTasks(m_inputs));
        QList<BatchOutcome> ended;
        connect(&rig.provider, &ConvertProvider::batchEnded, this, [&](const BatchOutcome &o) { ended << o; });
        int mostRunning = 0;
        connect(&rig.provider, &ConvertProvider::changed, this,
                [&] { mostRunning = std::max(mostRunning, runningCount(rig.provider)); });

        waitForTask(rig.provider.startAllPendingTasks());

        // Has to be exactly 2: a peak of 1 would mean the limit was ignored and the tasks ran in
        // turn.
        QCOMPARE(mostRunning, 2);
        QStringList outputs;
        for (const TaskPtr &task : tasks) {
            QCOMPARE(task->status, TaskStatus::completed);
            QCOMPARE(task->progress, 1.0);
            // Reads each output back, so a file that is cut short or lacks a stream fails here
            // even though its task says completed.
            const MediaInfo info = waitForTask(rig.ffprobe.probe(task->outputPath));
            QVERIFY(info.video.has_value());
            QVERIFY(info.hasAudio());
            // Encoded length need not match the source to the millisecond, so 150 ms either way is
            // accepted.
            QVERIFY2(std::chrono::abs(info.duration - std::chrono::seconds{1}) < std::chrono::milliseconds{150},
                     qPrintable(task->outputPath));
            outputs << task->outputPath;
        }
        // A set drops duplicates, so equal sizes mean that no two tasks wrote to the same path.
        QCOMPARE(outputs.size(), static_cast<qsizetype>(QSet<QString>(outputs.cbegin(), outputs.cend()).size()));
        QCOMPARE(ended.size(), 1);
        QCOMPARE(ended.first().completed, 3);
        QCOMPARE(ended.first().failed, 0);
        QVERIFY(!ended.first().stoppedByUser);
        // The paths come in list order, even though two runs at once may finish in either order.
        QCOMPARE(ended.first().outputPaths, outputs);
    }

    void retryIgnoresUnfinishedTasks_data()
    {
        QTest::addColumn<TaskStatus>("status");
        QTest::newRow("pending") << TaskStatus::pending;
        QTest::newRow("running") << TaskStatus::running;
        QTest::newRow("completed") << TaskStatus::completed;
    }
    void retryIgnoresUnfinishedTasks()
    {
        QFETCH(TaskStatus, status);
        Rig rig;
        rig.provider.setOutputDirectory(outputFolder("retry_ignored"));
        const TaskPtr task = waitForTask(rig.provider.addTask(m_inputs.at(0)));

        // Filled only for the row that needs a hanging run. Being declared before run, the fake
        // tool is still there when the run is destroyed.
        std::optional<FakeTool> fake;
        std::optional<QCoro::Task<>> run;
        if (status == TaskStatus::running) {
            fake.emplace(kHang);
            run.emplace(rig.provider.startTask(task));
            QVERIFY(rig.processRuns(task->id));
        } else if (status == TaskStatus::completed) {
            waitForTask(rig.provider.startTask(task));
        }
        // Confirms the setup, so the checks below really test a retry in the state the row names.
        QCOMPARE(task->status, status);

        DebugLogCapture log;
        // Attached after the setup, so the count of 0 below concerns the retry alone: an ignored
        // retry does not even signal a change.
        QSignalSpy changed(&rig.provider, &ConvertProvider::changed);
        waitForTask(rig.provider.retryTask(task));
        QCOMPARE(rig.provider.tasks(), QList<TaskPtr>{task});
        QCOMPARE(rig.service.tasks().size(), 1);
        QCOMPARE(task->status, status);
        QVERIFY(log.linesStartingWith(QStringLiteral("[ConvertProvider] Starting task: ")).isEmpty());
        QCOMPARE(changed.count(), 0);

        // The hanging run has to be cancelled before it is waited for; otherwise the wait would
        // last as long as the fake tool sleeps.
        if (run) {
            waitForTask(rig.provider.cancelTask(task));
            waitForTask(std::move(*run));
        }
    }

    // The earlier run fails under a stand-in; the retry runs with the real FFmpeg and must
    // write the very file the first task was meant to write.
    void retryRunsAgainAsNewTask_data()
    {
        QTest::addColumn<TaskStatus>("outcome");
        QTest::newRow("failed") << TaskStatus::failed;
        QTest::newRow("cancelled") << TaskStatus::cancelled;
    }
    void retryRunsAgainAsNewTask()
    {
        QFETCH(TaskStatus, outcome);
        Rig rig;
        rig.provider.setOutputDirectory(outputFolder("retry"));
        const TaskPtr old = waitForTask(rig.provider.addTask(m_inputs.at(0)));
        // A second, untouched task makes the list order visible and must still be pending at the
        // end.
        const TaskPtr other = waitForTask(rig.provider.addTask(m_inputs.at(1)));
        {
            // Lives only in this block, so the fake tool is gone before the retry, which needs the
            // real one. A failing tool ends by itself; the hanging one is cancelled once its
            // process is up.
            FakeTool fake(outcome == TaskStatus::failed ? kFail : kHang);
            auto run = rig.provider.startTask(old);
            if (outcome == TaskStatus::cancelled) {
                QVERIFY(rig.processRuns(old->id));
                QVERIFY(waitForTask(rig.provider.cancelTask(old)));
            }
            waitForTask(std::move(run));
        }
        QCOMPARE(old->status, outcome);

        // Moving the setting on must not leak into the retry: it reuses the old recipe.
        rig.provider.setOutputFormat(ContainerFormat::webm);
        DebugLogCapture log;
        waitForTask(rig.provider.retryTask(old));

        // The list goes from old, other to other, fresh: the retry drops the old task and appends
        // its replacement at the end.
        const QList<TaskPtr> tasks = rig.provider.tasks();
        QCOMPARE(tasks.size(), 2);
        QCOMPARE(tasks.first(), other);
        const TaskPtr fresh = tasks.last();
        QVERIFY(fresh != old);
        QVERIFY(fresh->id != old->id);
        QVERIFY(!rig.service.tasks().contains(old->id));
        QCOMPARE(fresh->inputPath, old->inputPath);
        // buildOutputPath would put a new time stamp in the name, so an equal path shows that the
        // old one was carried over.
        QCOMPARE(fresh->outputPath, old->outputPath);
        QCOMPARE(recipe(fresh->settings), recipe(old->settings));
        QCOMPARE(fresh->status, TaskStatus::completed);
        QVERIFY(QFileInfo::exists(old->outputPath));
        QCOMPARE(rig.provider.currentTask(), fresh);
        // One start line with the new id: the retry runs its own task and leaves the pending one
        // alone.
        QCOMPARE(log.linesStartingWith(QStringLiteral("[ConvertProvider] Starting task: ")),
                 QStringList{QStringLiteral("[ConvertProvider] Starting task: ") + fresh->id});
        QCOMPARE(other->status, TaskStatus::pending);
    }

    void retryKeepsOldTaskWhenCreationFails()
    {
        QTemporaryDir folder;
        const QString input = folder.filePath(QStringLiteral("gone.mp4"));
        // A copy, because the input has to disappear after its first run.
        QVERIFY(QFile::copy(m_inputs.at(0), input));
        Rig rig;
        rig.provider.setOutputDirectory(outputFolder("retry_gone"));
        const TaskPtr old = waitForTask(rig.provider.addTask(input));
        {
            FakeTool fake(kFail);
            waitForTask(rig.provider.startTask(old));
        }
        QCOMPARE(old->status, TaskStatus::failed);
        // Removed between the failed run and the retry, so it is the creation of the new task that
        // fails.
        QVERIFY(QFile::remove(input));

        QVERIFY_THROWS_EXCEPTION(ConvertServiceException, waitForTask(rig.provider.retryTask(old)));
        // The old task may leave the list only after its replacement exists; in the other order a
        // failed retry would lose the entry altogether.
        QCOMPARE(rig.provider.tasks(), QList<TaskPtr>{old});
    }

    // Stop means stop: one press ends the running task and every waiting one, starts nothing,
    // and the batch ends as stopped by the user.
    void cancelAllStopsTheWholeBatch_data()
    {
        QTest::addColumn<int>("limit");
        QTest::newRow("one at a time") << 1;
        QTest::newRow("two at once") << 2;
    }
    void cancelAllStopsTheWholeBatch()
    {
        QFETCH(int, limit);
        Rig rig;
        rig.provider.setMaxConcurrentTasks(limit);
        rig.provider.setOutputDirectory(outputFolder("cancel_all"));
        const QList<TaskPtr> tasks = waitForTask(rig.provider.addTasks(m_inputs));
        FakeTool fake(kHang);
        QList<BatchOutcome> ended;
        connect(&rig.provider, &ConvertProvider::batchEnded, this, [&](const BatchOutcome &o) { ended << o; });
        auto batch = rig.provider.startAllPendingTasks();
        // Waits until every place holds a live process, so the cancel meets running and waiting
        // tasks together: one and two for limit 1, two and one for limit 2.
        for (int i = 0; i < limit; ++i)
            QVERIFY(rig.processRuns(tasks[i]->id));
        QVERIFY(rig.provider.isConverting());

        waitForTask(rig.provider.cancelAllTasks());
        waitForTask(std::move(batch));
        // Leaves time for a wrongly started successor to appear after the cancel.
        QTest::qWait(200);
        for (const TaskPtr &task : tasks)
            QCOMPARE(task->status, TaskStatus::cancelled);
        // The tasks past the limit were cancelled while they waited, so no process was ever
        // entered for them.
        for (int i = limit; i < 3; ++i)
            QVERIFY(!rig.ffmpeg.processManager().getProcess(tasks[i]->id));
        QVERIFY(!rig.provider.isConverting());
        QCOMPARE(ended.size(), 1);
        // All three count as cancelled, whether they were running or still waiting.
        QCOMPARE(ended.first().cancelled, 3);
        QVERIFY(ended.first().stoppedByUser);
    }

    // One unreadable file among good ones: the good ones run to the end, the bad one is a
    // failed task with a reason a person reads, and the start says which file it was.
    void startConversionReportsUnusableFiles()
    {
        QTemporaryDir folder;
        const QString broken = MediaFixtures(folder.path()).noise();
        // Only a path; the file is never created.
        const QString gone = folder.filePath(QStringLiteral("gone.mp4"));
        Rig rig;
        rig.provider.setOutputDirectory(outputFolder("start_report"));
        QList<BatchOutcome> ended;
        connect(&rig.provider, &ConvertProvider::batchEnded, this, [&](const BatchOutcome &o) { ended << o; });
        QList<StartReport> started;
        connect(&rig.provider, &ConvertProvider::conversionStarted, this,
                [&](const StartReport &report) { started << report; });

        // The unusable files sit between two good ones, so the last file shows that reading goes
        // on after a refusal. The wait lasts until the batch has run, as the completed states
        // below require.
        const StartReport report = waitForTask(
            rig.provider.startConversion({m_inputs.at(0), broken, gone, m_inputs.at(1)}));

        QCOMPARE(report.queued, 2);
        QVERIFY(!report.ffmpegMissing);
        QCOMPARE(report.refused.size(), 2);
        QCOMPARE(report.refused.at(0).path, broken);
        // Only the opening sentence is fixed, so further detail may follow it.
        QVERIFY2(report.refused.at(0).reason.startsWith(QStringLiteral("미디어 파일로 읽을 수 없습니다.")),
                 qPrintable(report.refused.at(0).reason));
        QCOMPARE(report.refused.at(1).path, gone);
        QVERIFY2(report.refused.at(1).reason.startsWith(QStringLiteral("파일을 찾을 수 없습니다.")),
                 qPrintable(report.refused.at(1).reason));
        QCOMPARE(started.size(), 1);
        QVERIFY(rig.provider.lastStart().has_value());

        // Refused files keep their place in the list: good at 0, unreadable at 1, missing at 2,
        // good at 3.
        const QList<TaskPtr> tasks = rig.provider.tasks();
        QCOMPARE(tasks.size(), 4);
        QCOMPARE(tasks[0]->status, TaskStatus::completed);
        QCOMPARE(tasks[3]->status, TaskStatus::completed);
        for (const TaskPtr &refused : {tasks[1], tasks[2]}) {
            QCOMPARE(refused->status, TaskStatus::failed);
            // The message is optional, so an absent one is read as empty. Names of exception types
            // must not reach the user.
            const QString error = refused->errorMessage.value_or(QString());
            QVERIFY2(!error.contains(QStringLiteral("Exception")), qPrintable(error));
        }
        // Files refused before the start still count as failed, which gives two completed and two
        // failed.
        QCOMPARE(ended.size(), 1);
        QCOMPARE(ended.first().completed, 2);
        QCOMPARE(ended.first().failed, 2);

        // A retry of a refused file tries it again under a fresh output name.
        rig.provider.dismissStartReport();
        QVERIFY(!rig.provider.lastStart());
        // The file is still missing, so trying it again throws instead of starting a run.
        QVERIFY_THROWS_EXCEPTION(std::exception, waitForTask(rig.provider.retryTask(tasks[2])));
    }

    // Files are probed one by one; a recipe changed meanwhile belongs to the next start, not to
    // the files of this one still being read.
    void startConversionKeepsTheRecipeOfItsPress()
    {
        Rig rig;
        rig.provider.setOutputDirectory(outputFolder("recipe_of_the_press"));
        // The call returns at its first wait, with the start still under way. The two changes that
        // follow are therefore made before the event loop lets it go on.
        auto started = rig.provider.startConversion(m_inputs);
        rig.provider.setOutputFormat(ContainerFormat::mkv);
        rig.provider.setOutputDirectory(outputFolder("elsewhere"));
        waitForTask(std::move(started));
        const QList<TaskPtr> tasks = rig.provider.tasks();
        QCOMPARE(tasks.size(), m_inputs.size());
        // Format and folder must both be those of the moment of the start: MP4 rather than MKV,
        // and the first folder rather than the second.
        for (const TaskPtr &task : tasks) {
            QCOMPARE(task->status, TaskStatus::completed);
            QCOMPARE(task->settings.outputFormat, ContainerFormat::mp4);
            QVERIFY2(task->outputPath.startsWith(outputFolder("recipe_of_the_press"))
                         && task->outputPath.endsWith(QStringLiteral(".mp4")),
                     qPrintable(task->outputPath));
        }
    }

    void startConversionWithoutFFmpegStartsNothing()
    {
        Rig rig;
        // Created after the rig and gone at the end of the test, so the tools are out of reach
        // only while this start is tried.
        NoTools none;
        const StartReport report = waitForTask(rig.provider.startConversion(m_inputs));
        QVERIFY(report.ffmpegMissing);
        QCOMPARE(report.queued, 0);
        QVERIFY(rig.provider.tasks().isEmpty());
        // The report is kept in the provider as well as returned, so a view can show it later. No
        // task is listed, even though three files were given.
        QVERIFY(rig.provider.lastStart() && rig.provider.lastStart()->ffmpegMissing);
        QVERIFY(!rig.provider.isConverting());
    }

    // The rule the toolbar and the page's button read: files selected and a recipe that fits.
    void startRule_data()
    {
        QTest::addColumn<int>("selected");
        QTest::addColumn<bool>("fits");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("label");
        // With nothing selected the label is the general one; otherwise it carries the count, even
        // when the button is disabled.
        QTest::newRow("nothing selected") << 0 << true << false << QStringLiteral("변환 시작");
        QTest::newRow("two selected") << 2 << true << true << QStringLiteral("2개 변환");
        QTest::newRow("recipe does not fit") << 2 << false << false << QStringLiteral("2개 변환");
    }
    void startRule()
    {
        QFETCH(int, selected);
        QFETCH(bool, fits);
        QFETCH(bool, enabled);
        QFETCH(QString, label);
        Rig rig;
        // AVI with H.265 is the combination that the rule has to refuse; the default recipe serves
        // the rows that fit.
        if (!fits) {
            rig.provider.setOutputFormat(ContainerFormat::avi);
            rig.provider.setVideoSettings(rig.provider.settings().videoSettings->copyWith({.codec = VideoCodec::h265}));
        }
        const StartRule rule = rig.provider.startRule(selected);
        QCOMPARE(rule.enabled, enabled);
        QCOMPARE(rule.label, label);
        // A reason is given exactly when the start is disabled, so an empty selection needs one
        // too.
        QCOMPARE(rule.reason.isEmpty(), enabled);
    }

    void removeRunningTaskLeavesItsProcessRunning()
    {
        Rig rig;
        rig.provider.setOutputDirectory(outputFolder("remove"));
        const QList<TaskPtr> tasks = waitForTask(rig.provider.addTasks(m_inputs.mid(0, 2)));
        const TaskPtr running = tasks[0];
        FakeTool fake(kHang);
        auto run = rig.provider.startTask(running);
        QVERIFY(rig.processRuns(running->id));
        QCOMPARE(rig.provider.currentTask(), running);

        QSignalSpy changed(&rig.provider, &ConvertProvider::changed);
        // Takes the task out of the provider and the service but does not cancel it. The current
        // task is cleared as well, because it was the one removed.
        rig.provider.removeTask(running);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(rig.provider.tasks(), QList<TaskPtr>{tasks[1]});
        QVERIFY(!rig.provider.currentTask());
        QVERIFY(!rig.provider.isConverting());
        QVERIFY(!rig.service.tasks().contains(running->id));

        // Longer than the 200 ms grace period, so a process that the removal had told to stop
        // would be gone by now.
        QTest::qWait(300);
        const auto entry = rig.ffmpeg.processManager().getProcess(running->id);
        QVERIFY(entry && entry->state == ProcessState::running);
        QCOMPARE(running->status, TaskStatus::running);

        // The service has forgotten the task, so only a cancel of everything reaches it.
        waitForTask(rig.service.cancelAllTasks());
        waitForTask(std::move(run));
        // The end of the run must neither bring the removed task back into the list nor make it
        // current again.
        QCOMPARE(rig.provider.tasks(), QList<TaskPtr>{tasks[1]});
        QVERIFY(!rig.provider.currentTask());
    }

    void removeOtherTaskKeepsCurrentTask()
    {
        Rig rig;
        rig.provider.setOutputDirectory(outputFolder("remove_other"));
        const QList<TaskPtr> tasks = waitForTask(rig.provider.addTasks(m_inputs.mid(0, 2)));
        {
            // The failing tool ends the first task at once, and it stays the current task after
            // its end. Removing the other one must not disturb that.
            FakeTool fake(kFail);
            waitForTask(rig.provider.startTask(tasks[0]));
        }
        rig.provider.removeTask(tasks[1]);
        QCOMPARE(rig.provider.currentTask(), tasks[0]);
        QCOMPARE(rig.provider.tasks(), QList<TaskPtr>{tasks[0]});
    }

    void clearCompletedKeepsPendingAndRunning()
    {
        Rig rig;
        const QList<TaskStatus> statuses{TaskStatus::completed, TaskStatus::pending, TaskStatus::failed,
                                         TaskStatus::running, TaskStatus::cancelled};
        QStringList inputs;
        // The same clip may be added several times; each addition gets a task of its own.
        for (qsizetype i = 0; i < statuses.size(); ++i)
            inputs << m_inputs.at(0);
        const QList<TaskPtr> tasks = waitForTask(rig.provider.addTasks(inputs));
        // Set by hand, so all five states stand in one list without a single process being
        // started.
        for (qsizetype i = 0; i < statuses.size(); ++i)
            tasks[i]->status = statuses[i];

        QSignalSpy changed(&rig.provider, &ConvertProvider::changed);
        rig.provider.clearCompletedTasks();
        QCOMPARE(changed.count(), 1);
        // Failed and cancelled tasks are cleared along with completed ones. Positions 1 and 3,
        // pending and running, remain in their order.
        QCOMPARE(rig.provider.tasks(), (QList<TaskPtr>{tasks[1], tasks[3]}));
        // The service has to forget the same tasks, or the two lists would drift apart.
        QCOMPARE(rig.service.tasks().size(), 2);
        QVERIFY(rig.service.tasks().contains(tasks[1]->id));
        QVERIFY(rig.service.tasks().contains(tasks[3]->id));
        // No process is running here, so the answer has to come from the status of the task that
        // was kept.
        QVERIFY(rig.provider.isConverting());
    }
};

// Runs on a core application without a GUI: the event loop the waits need is there, and no display
// is required.
QTEST_GUILESS_MAIN(TestConvertProvider)
#include "tst_convert_provider.moc"
