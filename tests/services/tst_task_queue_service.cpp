/*
 * Tests a queue of conversion tasks: start order, the concurrency limit, cancel, retry, reorder,
 * pause and the announcements that go with them. Each test builds its own QueueRig, enqueues tasks
 * from newTask() and checks three things: the queue's lists and counts, the process registered
 * under a task's id, and the reports and updates the rig recorded. FakeFFmpeg scripts hold runs
 * open or make them fail on demand; the batch test and the "completed" retry row install no fake
 * and do a real conversion. The probed input clip and the output counter are shared by the tests,
 * so initTestCase() must succeed first.
 */
#include "media_fixtures.h"
#include "queue_test_rig.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <optional>

using namespace std::chrono_literals;
using TaskPtr = std::shared_ptr<ConvertTask>;

namespace {

// A task missing from `names` has index -1 and shows up as '@', the character before 'A', so a
// stray task breaks the comparison instead of being skipped. Lists passed from allTasks() read as
// waiting, then running, then finished tasks: "CAB" can mean C waits, A runs and B is done.
QString ids(const QList<TaskPtr> &tasks, const QList<TaskPtr> &names)
{
    // Letters by position in `names`, so orders read as "BCAD".
    QString text;
    for (const auto &task : tasks)
        text += QChar(static_cast<char16_t>(u'A' + names.indexOf(task)));
    return text;
}

} // namespace

// Qt Test runs all the slots on one instance, so the members below carry over from test to test.
// Slots ending in _data feed rows to the slot of the same name.
class TestTaskQueueService : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Held by pointer because it needs a path inside m_dir, which is checked for validity only in
    // initTestCase(). Being declared after m_dir, it is also destroyed before the directory goes
    // away.
    std::unique_ptr<MediaFixtures> m_media;
    QString m_input;
    MediaInfo m_info;
    // Never reset, so no two tasks of the whole run share an output path. A file left by one test
    // can't satisfy or spoil an existence check in another.
    int m_outputs = 0;

    // An empty `input` means the shared clip. m_info always describes that clip, even when another
    // path is passed, so a task for a missing file can still be built and only fails once it runs.
    TaskPtr newTask(const QString &input = {})
    {
        const QString output = m_dir.filePath(QStringLiteral("out/%1.mp4").arg(++m_outputs));
        return std::make_shared<ConvertTask>(input.isEmpty() ? m_input : input, output,
                                             toSettings(ConvertPreset::smartphone), m_info);
    }

private Q_SLOTS:
    // Qt Test calls this once before the other slots, and skips them if a check here fails.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_media = std::make_unique<MediaFixtures>(m_dir.filePath(QStringLiteral("media")));
        m_input = m_media->videoWithAudio(QStringLiteral("input.mp4"), 1.0);
        // Declared before the probe that is built on it, so it is destroyed after it.
        ProcessManager runner;
        FFprobeWrapper probe(runner);
        m_info = waitForTask(probe.probe(m_input));
    }

    void newQueueIsEmpty()
    {
        QueueRig rig;
        QVERIFY(rig.queue.allTasks().isEmpty());
        QVERIFY(rig.queue.runningTasks().isEmpty());
        QCOMPARE(rig.queue.status(), QueueStatus{});
        QCOMPARE(rig.queue.maxConcurrentTasks(), 1);
        QCOMPARE(QueueStatus{}.toString(),
                 QStringLiteral("QueueStatus(pending: 0, running: 0, completed: 0, failed: 0, total: 0)"));
        // The cancelled count is in the total but not in the text.
        QCOMPARE((QueueStatus{1, 2, 3, 4, 5, 15}).toString(),
                 QStringLiteral("QueueStatus(pending: 1, running: 2, completed: 3, failed: 4, total: 15)"));
    }

    void runsOneAtATimeInQueueOrder()
    {
        // The scripted run doesn't end by itself, so the first task holds the only place for the
        // whole test. The fake is declared before the rig, here and in the other tests, so that it
        // outlives the rig's queue.
        FakeFFmpeg fake(queue_scripts::hang());
        QueueRig rig;
        const QList<TaskPtr> tasks{newTask(), newTask(), newTask()};
        for (const auto &task : tasks)
            rig.enqueue(task);
        QVERIFY(rig.processRuns(tasks[0]->id));
        // Leaves time for a second task to start wrongly; without the pause the checks below could
        // pass too early.
        QTest::qWait(200);
        QCOMPARE(ids(rig.queue.runningTasks(), tasks), QStringLiteral("A"));
        // Waiting first, then running.
        QCOMPARE(ids(rig.queue.allTasks(), tasks), QStringLiteral("BCA"));
        QCOMPARE(tasks[1]->status, TaskStatus::queued);
        // The fields are pending, running, completed, failed, cancelled, total: here B and C wait
        // and A runs, 3 in all.
        QCOMPARE(rig.queue.status(), (QueueStatus{2, 1, 0, 0, 0, 3}));
        QVERIFY(!rig.ffmpeg.processManager().getProcess(tasks[1]->id));
        // Looks at every recorded report, so a brief overshoot of the limit fails too, even if the
        // final state is right.
        for (const auto &report : std::as_const(rig.reports))
            QVERIFY(report.running <= 1);
    }

    void cancelWaitingTaskTouchesNothingElse()
    {
        FakeFFmpeg fake(queue_scripts::hang());
        QueueRig rig;
        const QList<TaskPtr> tasks{newTask(), newTask(), newTask()};
        for (const auto &task : tasks)
            rig.enqueue(task);
        QVERIFY(rig.processRuns(tasks[0]->id));
        // Enqueuing and starting leave records of their own; dropping them lets the checks below
        // count exactly what the cancels announce.
        rig.clearRecords();

        waitForTask(rig.queue.cancelTask(QStringLiteral("no-such-id")));
        QVERIFY(rig.reports.isEmpty());

        waitForTask(rig.queue.cancelTask(tasks[1]->id));
        QCOMPARE(tasks[1]->status, TaskStatus::cancelled);
        QVERIFY(tasks[1]->completedAt.has_value());
        QCOMPARE(ids(rig.queue.allTasks(), tasks), QStringLiteral("CAB"));
        // One report for the cancel: C pending, A running, B cancelled, total 3. A second report
        // or an intermediate count would fail the comparison.
        QCOMPARE(rig.reports, (QList<QueueStatus>{{1, 1, 0, 0, 1, 3}}));
        QCOMPARE(rig.updates, QList<TaskPtr>{tasks[1]});
        // The running one still runs, the last one still waits.
        QCOMPARE(tasks[0]->status, TaskStatus::running);
        QCOMPARE(rig.ffmpeg.processManager().getProcess(tasks[0]->id)->state, ProcessState::running);
        QCOMPARE(tasks[2]->status, TaskStatus::queued);
    }

    // One cancel, or two overlapping ones: the running task is stopped and filed once, and the
    // next waiting task is started once.
    void cancelRunningTaskStartsNext_data()
    {
        QTest::addColumn<int>("cancels");
        QTest::newRow("one cancel") << 1;
        QTest::newRow("two overlapping cancels") << 2;
    }
    void cancelRunningTaskStartsNext()
    {
        QFETCH(int, cancels);
        FakeFFmpeg fake(queue_scripts::hang());
        QueueRig rig;
        const QList<TaskPtr> tasks{newTask(), newTask(), newTask()};
        for (const auto &task : tasks)
            rig.enqueue(task);
        QVERIFY(rig.processRuns(tasks[0]->id));

        // QCoro tasks start running when they are called, so with two cancels both are under way
        // before the first is waited for. Awaiting each one inside the loop would remove the
        // overlap this row is about.
        std::vector<QCoro::Task<>> pending;
        for (int i = 0; i < cancels; ++i)
            pending.push_back(rig.queue.cancelTask(tasks[0]->id));
        for (auto &cancel : pending)
            waitForTask(std::move(cancel));
        QVERIFY(rig.processRuns(tasks[1]->id));
        QTest::qWait(300); // any late end of the killed run arrives

        QCOMPARE(tasks[0]->status, TaskStatus::cancelled);
        QCOMPARE(rig.ffmpeg.processManager().getProcess(tasks[0]->id)->state, ProcessState::cancelled);
        QCOMPARE(ids(rig.queue.allTasks(), tasks), QStringLiteral("CBA"));
        // C waits, B runs, A is cancelled. If the second cancel had filed A again or freed another
        // place, the cancelled or running count would be 2.
        QCOMPARE(rig.queue.status(), (QueueStatus{1, 1, 0, 0, 1, 3}));
        QCOMPARE(tasks[1]->status, TaskStatus::running);
        QVERIFY(!rig.ffmpeg.processManager().getProcess(tasks[2]->id));
    }

    // Cancelled before its FFmpeg has even started: the late process must not go on to write
    // the output and turn the cancelled task into a completed one.
    void cancelBeforeFFmpegStartsStopsItLater()
    {
        const TaskPtr task = newTask();
        // The script names the task's output path as its pid file, after a sleep of 1500 ms. The
        // output therefore appears only if the process survives the sleep, which makes it the sign
        // of a run that was not stopped.
        FakeFFmpeg fake(QStringLiteral("sleep:1500\npidfile:%1\nexit:0").arg(task->outputPath));
        // With no directory the file could not be written at all, and the check that it is absent
        // would prove nothing.
        QDir().mkpath(QFileInfo(task->outputPath).absolutePath());
        QueueRig rig;
        rig.enqueue(task);
        const TaskPtr next = newTask();
        rig.enqueue(next);
        // Deliberately not preceded by processRuns(), since the cancel has to arrive before the
        // process is up.
        waitForTask(rig.queue.cancelTask(task->id));
        QCOMPARE(task->status, TaskStatus::cancelled);

        // Changes the script for the next task, so that it is still running when the counts are
        // checked at the end.
        FakeFFmpeg::setScript(queue_scripts::hang());
        QVERIFY(rig.processRuns(next->id));
        // Longer than the script's 1500 ms sleep by 300 ms, so a surviving process would have
        // written its file by now.
        QTest::qWait(1800);
        QCOMPARE(task->status, TaskStatus::cancelled);
        QVERIFY(!QFileInfo::exists(task->outputPath));
        QCOMPARE(rig.queue.status(), (QueueStatus{0, 1, 0, 0, 1, 2}));
    }

    void retryTask_data()
    {
        // Also compared with enumName() of the status, so the text in each row must match a status
        // name exactly.
        QTest::addColumn<QString>("outcome"); // how the first run ends
        QTest::addColumn<bool>("knownId");
        QTest::addColumn<bool>("requeued");
        QTest::newRow("failed") << "failed" << true << true;
        QTest::newRow("cancelled") << "cancelled" << true << true;
        QTest::newRow("completed") << "completed" << true << false;
        QTest::newRow("unknown id") << "failed" << false << false;
    }
    void retryTask()
    {
        QFETCH(QString, outcome);
        QFETCH(bool, knownId);
        QFETCH(bool, requeued);
        // Stays empty for "completed", which needs a real conversion. The "unknown id" row fails
        // its first run like the "failed" row, so only the id differs.
        std::optional<FakeFFmpeg> fake;
        if (outcome == QLatin1String("failed"))
            fake.emplace(queue_scripts::fail());
        else if (outcome == QLatin1String("cancelled"))
            fake.emplace(queue_scripts::hang());
        QueueRig rig;
        const TaskPtr task = newTask();
        rig.enqueue(task);
        if (outcome == QLatin1String("cancelled")) {
            QVERIFY(rig.processRuns(task->id));
            waitForTask(rig.queue.cancelTask(task->id));
        }
        // The long limit is for the row that runs a real conversion; the wait ends as soon as
        // nothing is running.
        QVERIFY(QTest::qWaitFor([&] { return rig.queue.runningTasks().isEmpty(); }, 60000));
        QCOMPARE(enumName(task->status), outcome);
        if (outcome == QLatin1String("failed"))
            QVERIFY(task->errorMessage.has_value());
        const QString firstId = task->id;
        const QueueStatus before = rig.queue.status();
        // Makes the retried run hang so it can be observed as running. The row without a fake
        // expects its retry to be refused, so it needs no script.
        if (fake)
            FakeFFmpeg::setScript(queue_scripts::hang());
        rig.clearRecords();

        rig.queue.retryTask(knownId ? task->id : QStringLiteral("no-such-id"));

        // A refused retry must be silent as well as harmless: no report, the same counts and the
        // same status.
        if (!requeued) {
            QVERIFY(rig.reports.isEmpty());
            QCOMPARE(rig.queue.status(), before);
            QCOMPARE(enumName(task->status), outcome);
            return;
        }
        // The same record runs again at once, since nothing else runs.
        QCOMPARE(task->id, firstId);
        // Nothing has waited since retryTask(), so the task must have been moved to the running
        // list within that call.
        QCOMPARE(rig.queue.runningTasks(), QList<TaskPtr>{task});
        QCOMPARE(rig.queue.allTasks(), QList<TaskPtr>{task});
        QCOMPARE(task->status, TaskStatus::running);
        QVERIFY(!task->errorMessage);
        // The retry passes through the waiting list: first 1 pending, then 1 running. The failed
        // and cancelled counts are 0 in both, so the task has left the finished ones before the
        // first report.
        QCOMPARE(rig.reports.first(), (QueueStatus{1, 0, 0, 0, 0, 1}));
        QCOMPARE(rig.reports.last(), (QueueStatus{0, 1, 0, 0, 0, 1}));
        QVERIFY(rig.processRuns(task->id));
    }

    void retryWhileBusyQueuesAtTheEndOnce()
    {
        FakeFFmpeg fake(queue_scripts::hang());
        QueueRig rig;
        const QList<TaskPtr> tasks{newTask(), newTask(), newTask()};
        for (const auto &task : tasks)
            rig.enqueue(task);
        waitForTask(rig.queue.cancelTask(tasks[1]->id));
        // Planted by hand so that the later check shows the retry clears an old message, whether
        // or not the cancel set one.
        tasks[1]->errorMessage = QStringLiteral("stale");
        rig.queue.retryTask(tasks[1]->id);
        rig.queue.retryTask(tasks[1]->id); // no longer finished: nothing
        // After the cancel the order was "CAB"; the retry puts B behind C in the waiting part,
        // with A still running. A second requeue would list B twice and raise the pending count to
        // 3.
        QCOMPARE(ids(rig.queue.allTasks(), tasks), QStringLiteral("CBA"));
        QCOMPARE(tasks[1]->status, TaskStatus::queued);
        QCOMPARE(tasks[1]->progress, 0.0);
        QVERIFY(!tasks[1]->errorMessage);
        QVERIFY(tasks[1]->completedAt.has_value()); // times stay
        QCOMPARE(rig.queue.status(), (QueueStatus{2, 1, 0, 0, 0, 3}));
    }

    void reorder_data()
    {
        QTest::addColumn<int>("oldIndex");
        QTest::addColumn<int>("newIndex");
        QTest::addColumn<QString>("order"); // waiting tasks afterwards
        QTest::addColumn<int>("reports");
        // The new index counts positions after the task is taken out: removing A from ABCD leaves
        // BCD, and inserting at 2 gives BCAD.
        QTest::newRow("forward") << 0 << 2 << "BCAD" << 1;
        QTest::newRow("to the front") << 3 << 0 << "DABC" << 1;
        QTest::newRow("last to last") << 3 << 3 << "ABCD" << 1;
        QTest::newRow("same place still reports") << 1 << 1 << "ABCD" << 1;
        // With four waiting tasks the valid indexes are 0 to 3. This row and the three after it go
        // out of range on one side each and expect no move and no report.
        QTest::newRow("old index = length") << 4 << 0 << "ABCD" << 0;
        QTest::newRow("new index = length") << 0 << 4 << "ABCD" << 0;
        QTest::newRow("negative old") << -1 << 0 << "ABCD" << 0;
        QTest::newRow("negative new") << 0 << -1 << "ABCD" << 0;
    }
    void reorder()
    {
        QFETCH(int, oldIndex);
        QFETCH(int, newIndex);
        QFETCH(QString, order);
        QFETCH(int, reports);
        FakeFFmpeg fake(queue_scripts::hang());
        QueueRig rig;
        // Takes the only place, so the four tasks below all stay waiting and can be reordered.
        const TaskPtr holder = newTask();
        rig.enqueue(holder);
        const QList<TaskPtr> waiting{newTask(), newTask(), newTask(), newTask()};
        for (const auto &task : waiting)
            rig.enqueue(task);
        rig.clearRecords();

        rig.queue.reorder(oldIndex, newIndex);

        // Waiting tasks come first in allTasks(), so the first four entries leave out the holder,
        // which `waiting` doesn't contain.
        QCOMPARE(ids(rig.queue.allTasks().mid(0, 4), waiting), order);
        QCOMPARE(rig.reports.size(), reports);
        // A move changes the order but no task, so it is told by a queue report and not by a task
        // update.
        QVERIFY(rig.updates.isEmpty());
        QCOMPARE(rig.queue.runningTasks(), QList<TaskPtr>{holder});
    }

    // Pausing changes the status only: FFmpeg's progress still arrives and is announced, and
    // the paused task keeps its place, so nothing else starts.
    void pauseAndResume()
    {
        // The times are in microseconds: 250000 is 0.25 s and 500000 is 0.5 s, which for the
        // shared clip put progress above the 0.2 and 0.4 waited for below. The last sleep keeps
        // the process alive until the test is over.
        FakeFFmpeg fake(QStringLiteral("out:out_time_us=250000\\nprogress=continue\\n\nsleep:500\n"
                                       "out:out_time_us=500000\\nprogress=continue\\n\nsleep:60000"));
        QueueRig rig;
        const TaskPtr task = newTask();
        const TaskPtr next = newTask();
        rig.enqueue(task);
        rig.enqueue(next);
        QVERIFY(QTest::qWaitFor([&] { return task->progress > 0.2; }));
        QCOMPARE(rig.updates.last(), task);
        QCOMPARE(rig.reports.last(), (QueueStatus{1, 1, 0, 0, 0, 2}));
        // Nothing between here and the record checks waits, so the second progress message can't
        // slip in and add an update.
        rig.clearRecords();

        rig.queue.pauseTask(next->id); // waiting: not paused
        rig.queue.resumeTask(task->id); // running: nothing to resume
        QVERIFY(rig.reports.isEmpty());
        rig.queue.pauseTask(task->id);
        rig.queue.pauseTask(task->id);
        QCOMPARE(task->status, TaskStatus::paused);
        QCOMPARE(next->status, TaskStatus::queued);
        QCOMPARE(rig.updates, QList<TaskPtr>{task});
        // A single report although pauseTask() was called three times: the waiting task and the
        // repeated pause are ignored. The paused task still counts as running, which is why the
        // numbers match those before the pause.
        QCOMPARE(rig.reports, (QList<QueueStatus>{{1, 1, 0, 0, 0, 2}}));

        QVERIFY(QTest::qWaitFor([&] { return task->progress > 0.4; }));
        QCOMPARE(task->status, TaskStatus::paused);
        QCOMPARE(rig.queue.status(), (QueueStatus{1, 1, 0, 0, 0, 2}));
        QVERIFY(!rig.ffmpeg.processManager().getProcess(next->id));

        rig.clearRecords();
        rig.queue.resumeTask(task->id);
        rig.queue.resumeTask(task->id);
        QCOMPARE(task->status, TaskStatus::running);
        // The second resume finds the task running already and adds no report.
        QCOMPARE(rig.reports.size(), 1);
    }

    // With two places: two run and the third waits; cancelling a running one gives its place
    // to the waiting one; the cancelled task, retried, waits at the end of the queue.
    void limitOfTwoRunsTwoAtOnce()
    {
        FakeFFmpeg fake(queue_scripts::hang());
        QueueRig rig;
        // Set before anything is enqueued, so the first two tasks can start without waiting for
        // each other.
        rig.queue.setMaxConcurrentTasks(2);
        const QList<TaskPtr> tasks{newTask(), newTask(), newTask()};
        for (const auto &task : tasks)
            rig.enqueue(task);
        QVERIFY(rig.processRuns(tasks[0]->id));
        QVERIFY(rig.processRuns(tasks[1]->id));
        QTest::qWait(200);
        QCOMPARE(ids(rig.queue.runningTasks(), tasks), QStringLiteral("AB"));
        QCOMPARE(tasks[2]->status, TaskStatus::queued);
        QVERIFY(!rig.ffmpeg.processManager().getProcess(tasks[2]->id));
        QCOMPARE(rig.queue.status(), (QueueStatus{1, 2, 0, 0, 0, 3}));

        waitForTask(rig.queue.cancelTask(tasks[1]->id));
        QVERIFY(rig.processRuns(tasks[2]->id));
        QCOMPARE(ids(rig.queue.runningTasks(), tasks), QStringLiteral("AC"));
        QCOMPARE(rig.ffmpeg.processManager().getProcess(tasks[0]->id)->state, ProcessState::running);

        rig.queue.retryTask(tasks[1]->id);
        QCOMPARE(tasks[1]->status, TaskStatus::queued);
        // B waits while A and C run. The cancelled count falls back to 0, because a retried task
        // is moved and not copied.
        QCOMPARE(ids(rig.queue.allTasks(), tasks), QStringLiteral("BAC"));
        QCOMPARE(rig.queue.status(), (QueueStatus{1, 2, 0, 0, 0, 3}));

        waitForTask(rig.queue.cancelTask(tasks[0]->id));
        QVERIFY(rig.processRuns(tasks[1]->id));
        // A newly started task joins the end of the running list: C was there already, so B comes
        // second.
        QCOMPARE(ids(rig.queue.runningTasks(), tasks), QStringLiteral("CB"));
        for (const auto &report : std::as_const(rig.reports))
            QVERIFY(report.running <= 2);
    }

    // The limit applies to what waits now: raising it starts waiting tasks at once, lowering it
    // stops nothing that runs but holds the next task back.
    void changingTheLimit()
    {
        FakeFFmpeg fake(queue_scripts::hang());
        QueueRig rig;
        const QList<TaskPtr> tasks{newTask(), newTask(), newTask(), newTask()};
        for (const auto &task : tasks)
            rig.enqueue(task);
        QVERIFY(rig.processRuns(tasks[0]->id));
        rig.queue.setMaxConcurrentTasks(3);
        // Checked with no wait after the change, so B and C must be started inside
        // setMaxConcurrentTasks() itself.
        QCOMPARE(ids(rig.queue.runningTasks(), tasks), QStringLiteral("ABC"));

        rig.queue.setMaxConcurrentTasks(1);
        QCOMPARE(rig.queue.maxConcurrentTasks(), 1);
        // C was started just before the limit dropped, so its process may not have been up yet; it
        // still has to come up.
        QVERIFY(rig.processRuns(tasks[2]->id));
        // Leaves B and C running against a limit of 1, so the freed place must not go to D. The
        // pause that follows gives a wrong start time to show.
        waitForTask(rig.queue.cancelTask(tasks[0]->id));
        QTest::qWait(200);
        QCOMPARE(ids(rig.queue.runningTasks(), tasks), QStringLiteral("BC"));
        QCOMPARE(tasks[3]->status, TaskStatus::queued);

        rig.queue.setMaxConcurrentTasks(0); // below 1 means 1
        QCOMPARE(rig.queue.maxConcurrentTasks(), 1);
    }

    // Three tasks through the real ffmpeg, the middle one with a missing input: that stream
    // ends with an error, the task fails with its text, and the queue goes on.
    void batchThroughRealFFmpeg()
    {
        QueueRig rig;
        const QList<TaskPtr> tasks{newTask(), newTask(m_dir.filePath(QStringLiteral("gone.mp4"))), newTask()};
        for (const auto &task : tasks)
            rig.enqueue(task);
        // Waits for both counts to reach zero, since running alone could be zero while a task
        // still waits.
        QVERIFY(QTest::qWaitFor([&] { return rig.queue.status().pending + rig.queue.status().running == 0; }, 120000));

        // Nothing waits or runs any more, so this is the finished part alone, in the order the
        // tasks ended; the failure in the middle keeps its position.
        QCOMPARE(ids(rig.queue.allTasks(), tasks), QStringLiteral("ABC"));
        QCOMPARE(tasks[0]->status, TaskStatus::completed);
        QCOMPARE(tasks[1]->status, TaskStatus::failed);
        QCOMPARE(tasks[2]->status, TaskStatus::completed);
        // Told in words, with the path under them; never a class name.
        QCOMPARE(tasks[1]->errorMessage.value_or(QString()),
                 QStringLiteral("파일을 찾을 수 없습니다. 옮겨졌거나 삭제되었는지 확인하세요.\n")
                     + tasks[1]->inputPath);
        QVERIFY(QFileInfo(tasks[0]->outputPath).size() > 0);
        QVERIFY(QFileInfo(tasks[2]->outputPath).size() > 0);
        QCOMPARE(tasks[0]->progress, 1.0);
        QCOMPARE(rig.queue.status(), (QueueStatus{0, 0, 2, 1, 0, 3}));
        for (const auto &report : std::as_const(rig.reports))
            QVERIFY(report.running <= 1);
        // Progress was announced before each finish.
        for (const auto &task : {tasks[0], tasks[2]})
            QVERIFY(rig.updates.count(task) >= 2);
        // The failed one was announced when it started and when it ended, nothing between.
        QCOMPARE(rig.updates.count(tasks[1]), 2);
    }
};

// Supplies a main() with a QCoreApplication, whose event loop the timed waits depend on, and needs
// no display. The .moc include after it is required because the Q_OBJECT class is defined in a
// source file and not in a header.
QTEST_GUILESS_MAIN(TestTaskQueueService)
#include "tst_task_queue_service.moc"
