/*
 * Checks the figures a QueueProvider derives from a conversion queue, its status filter and when
 * it notifies. A QueueRig supplies the queue, and a FakeFFmpeg script keeps the first task
 * running, so that the others stay where the test put them. The helper build brings a queue into a
 * wanted mix of running, finished and waiting tasks, and the slots then compare the provider with
 * counts worked out by hand. The input file and its media information are made once in
 * initTestCase and used by every task.
 */
#include "media_fixtures.h"
#include "providers/queue_provider.h"
#include "queue_test_rig.h"

#include <QSignalSpy>

using TaskPtr = std::shared_ptr<ConvertTask>;

// Needed for the filter column of statusFilter_data, which is handled through its meta type.
Q_DECLARE_METATYPE(std::optional<TaskStatus>)

class TestQueueProvider : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Set in initTestCase together with m_info; newTask relies on both, so it cannot be used
    // earlier.
    QString m_input;
    MediaInfo m_info;

    // Tasks differ in identity alone: input, output and settings are the same for each, so tests
    // tell them apart by pointer or id.
    TaskPtr newTask()
    {
        return std::make_shared<ConvertTask>(m_input, m_dir.filePath(QStringLiteral("out.mp4")),
                                             toSettings(ConvertPreset::smartphone), m_info);
    }

    // A running holder task with the given finished tasks behind it and `waiting` tasks
    // before it. Finished tasks are made by cancelling them while they wait, then given the
    // outcome wanted.
    TaskPtr build(QueueRig &rig, const QStringList &finished, int waiting)
    {
        const TaskPtr holder = newTask();
        // The holder goes in first and takes the running place. Tasks added later then wait, which
        // the cancelling below depends on.
        rig.enqueue(holder);
        for (const QString &outcome : finished) {
            const TaskPtr task = newTask();
            rig.enqueue(task);
            waitForTask(rig.queue.cancelTask(task->id));
            // Writes the outcome straight into the task. The queue is not told, so counts it
            // reported before still show a cancelled task until its next report.
            task->status = enumFromName<TaskStatus>(outcome).value();
        }
        // Added last, so that the tasks in the loop above are cancelled before any of these exist.
        for (int i = 0; i < waiting; ++i)
            rig.enqueue(newTask());
        return holder;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        MediaFixtures media(m_dir.filePath(QStringLiteral("media")));
        m_input = media.videoWithAudio(QStringLiteral("input.mp4"), 1.0);
        ProcessManager runner;
        FFprobeWrapper probe(runner);
        // The information comes from a real probe of the generated file, taken before any test
        // puts a FakeFFmpeg in place.
        m_info = waitForTask(probe.probe(m_input));
    }

    void emptyQueue()
    {
        QueueRig rig;
        QueueProvider provider(rig.queue);
        QVERIFY(provider.isEmpty());
        // An empty queue is not a complete one, although nothing is left to do. Completion needs
        // at least one task.
        QVERIFY(!provider.isComplete());
        QVERIFY(!provider.isProcessing());
        // Without tasks there is nothing to divide by, and the progress is defined as 0.
        QCOMPARE(provider.overallProgress(), 0.0);
        QCOMPARE(provider.overallProgressPercent(), 0);
        QVERIFY(provider.filteredTasks().isEmpty());
        QVERIFY(!provider.statusFilter());
    }

    void derivedFigures_data()
    {
        QTest::addColumn<QStringList>("finished");
        QTest::addColumn<int>("waiting");
        QTest::addColumn<QString>("holder"); // running, paused or cancelled (then nothing runs)
        QTest::addColumn<double>("holderProgress");
        QTest::addColumn<double>("progress");
        QTest::addColumn<int>("percent");
        QTest::addColumn<bool>("processing");
        QTest::addColumn<bool>("complete");

        const QStringList doneAndFailed{QStringLiteral("completed"), QStringLiteral("failed")};
        // A finished task counts in full even when it failed: (1 + 1 + 0.5) / 3 is 0.833, shown as
        // 83.
        QTest::newRow("completed + failed + running at 50%")
            << doneAndFailed << 0 << "running" << 0.5 << 2.5 / 3 << 83 << true << false;
        QTest::newRow("a paused task counts as running")
            << doneAndFailed << 0 << "paused" << 0.5 << 2.5 / 3 << 83 << true << false;
        // Waiting tasks add nothing to the sum but do enlarge the divisor: 0.5 / 4 is 0.125, and
        // 12.5 percent is rounded up to 13.
        QTest::newRow("waiting tasks count nothing")
            << QStringList() << 3 << "running" << 0.5 << 0.125 << 13 << true << false;
        // The cancelled holder has progress 0.0 and still counts in full, which gives 3 / 3.
        QTest::newRow("everything finished") << doneAndFailed << 0 << "cancelled" << 0.0 << 1.0 << 100 << false << true;
    }
    void derivedFigures()
    {
        QFETCH(QStringList, finished);
        QFETCH(int, waiting);
        QFETCH(QString, holder);
        QFETCH(double, holderProgress);
        QFETCH(double, progress);
        QFETCH(int, percent);
        QFETCH(bool, processing);
        QFETCH(bool, complete);
        FakeFFmpeg fake(queue_scripts::hang());
        QueueRig rig;
        QueueProvider provider(rig.queue);
        const TaskPtr running = build(rig, finished, waiting);
        // Cancelled before the progress is set and before the report is provoked, so the provider
        // sees the final state of the holder.
        if (holder == QLatin1String("cancelled"))
            waitForTask(provider.cancelTask(running->id));
        running->progress = holderProgress;
        // The outcomes were set behind the queue's back: a pause (and resume) makes it report.
        provider.pauseTask(running->id);
        // In the other rows the holder stays as it is, paused or cancelled.
        if (holder == QLatin1String("running"))
            provider.resumeTask(running->id);
        QCOMPARE(provider.status(), rig.queue.status());

        // Compared with a tolerance, since 2.5 / 3 has no exact binary form.
        QVERIFY(qAbs(provider.overallProgress() - progress) < 1e-9);
        QCOMPARE(provider.overallProgressPercent(), percent);
        QCOMPARE(provider.isProcessing(), processing);
        QCOMPARE(provider.isComplete(), complete);
        QVERIFY(!provider.isEmpty());
    }

    // The queue holds four tasks: one running, two cancelled and one queued. The rows build on one
    // another, because whether a change notifies depends on the filter the previous row left.
    void statusFilter_data()
    {
        QTest::addColumn<std::optional<TaskStatus>>("filter");
        QTest::addColumn<bool>("notifies");
        QTest::addColumn<int>("listed");
        // Applied one after another to the same provider.
        QTest::newRow("absent to absent") << std::optional<TaskStatus>() << false << 4;
        QTest::newRow("to cancelled") << std::optional(TaskStatus::cancelled) << true << 2;
        QTest::newRow("cancelled again") << std::optional(TaskStatus::cancelled) << false << 2;
        QTest::newRow("to queued") << std::optional(TaskStatus::queued) << true << 1;
        QTest::newRow("to paused, none") << std::optional(TaskStatus::paused) << true << 0;
        QTest::newRow("back to absent") << std::optional<TaskStatus>() << true << 4;
    }
    void statusFilter()
    {
        QFETCH(std::optional<TaskStatus>, filter);
        QFETCH(bool, notifies);
        QFETCH(int, listed);
        // The slot runs once per row, and the filter has to survive from one row to the next,
        // hence the statics. The first row creates the objects and the last one deletes them.
        static FakeFFmpeg *fake = nullptr;
        static QueueRig *rig = nullptr;
        static QueueProvider *provider = nullptr;
        if (!rig) {
            fake = new FakeFFmpeg(queue_scripts::hang());
            rig = new QueueRig;
            provider = new QueueProvider(rig->queue);
            build(*rig, {QStringLiteral("cancelled"), QStringLiteral("cancelled")}, 1);
        }
        QSignalSpy changed(provider, &QueueProvider::changed);
        provider->setStatusFilter(filter);
        // Setting the filter that is already in force is silent; any other value notifies once.
        QCOMPARE(changed.size(), notifies ? 1 : 0);
        QCOMPARE(provider->statusFilter(), filter);
        const auto tasks = provider->filteredTasks();
        QCOMPARE(tasks.size(), listed);
        for (const auto &task : tasks)
            QVERIFY(!filter || task->status == *filter);
        // Deletion hangs on this row's name, so renaming or moving the row has to be followed
        // here. The provider goes before the rig whose queue it refers to.
        if (QByteArray(QTest::currentDataTag()) == "back to absent") {
            QCOMPARE(tasks, provider->allTasks());
            delete provider;
            delete rig;
            delete fake;
        }
    }

    // The provider follows the queue's reports and task changes; its forwarding operations
    // notify only through them, and after dispose nothing reaches it.
    void followsTheQueue()
    {
        // Reports half a second of the input made with length 1.0, then sleeps, so the progress
        // settles at 0.5 and the task does not end.
        FakeFFmpeg fake(QStringLiteral("out:out_time_us=500000\\nprogress=continue\\n\nsleep:60000"));
        QueueRig rig;
        QueueProvider provider(rig.queue);
        QSignalSpy changed(&provider, &QueueProvider::changed);
        const TaskPtr task = newTask();
        rig.enqueue(task);
        // Read by position: waiting comes first, running second, failed fourth and the total last.
        QCOMPARE(provider.status(), (QueueStatus{0, 1, 0, 0, 0, 1}));
        QVERIFY(QTest::qWaitFor([&] { return provider.overallProgress() > 0.4; }));
        QCOMPARE(provider.overallProgressPercent(), 50);
        QCOMPARE(provider.runningTasks(), QList<TaskPtr>{task});
        // One notification for each report and each task update the rig saw, and none besides.
        QCOMPARE(changed.size(), rig.reports.size() + rig.updates.size());

        changed.clear();
        provider.reorderTask(0, 1); // nothing waits: the queue reports nothing
        provider.retryTask(task->id); // running: not retried
        QCOMPARE(changed.size(), 0);
        provider.pauseTask(task->id);
        QCOMPARE(changed.size(), 2); // the announced task and the report

        provider.dispose();
        changed.clear();
        provider.resumeTask(task->id);
        // After dispose the operation still reaches the queue; what has stopped is the way back.
        QCOMPARE(task->status, TaskStatus::running);
        QCOMPARE(changed.size(), 0);
    }

    // Created over a queue that already has tasks, it starts from the queue's counts.
    void startsFromTheQueuesCounts()
    {
        FakeFFmpeg fake(queue_scripts::hang());
        QueueRig rig;
        build(rig, {QStringLiteral("failed")}, 2);
        QueueProvider provider(rig.queue);
        // Two waiting, one running, one failed, four in all. The counts come from the queue at
        // construction, as no report arrives afterwards.
        QCOMPARE(provider.status(), (QueueStatus{2, 1, 0, 1, 0, 4}));
    }
};

// A QCoreApplication is enough here, as no test needs a window.
QTEST_GUILESS_MAIN(TestQueueProvider)
#include "tst_queue_provider.moc"
