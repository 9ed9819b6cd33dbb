/*
 * Checks the queue page, its cards and its header by clicking, dragging and typing on the widgets,
 * then reading back both the tasks and what is on screen. Most tests build a Fixture, let build()
 * bring tasks into the states wanted, and only then make the page over the same context. The tasks
 * are shared with the queue, so a status written by a test lands in the object the queue holds,
 * but a plain write announces nothing. Such a write has to come before the page is made or be
 * followed by refresh().
 */
#include "base/support/enum_traits.h"
#include "context/app_context.h"
#include "gui_environment.h"
#include "media_fixtures.h"
#include "model_testers.h"
#include "pages/queue_page.h"
#include "providers/queue_provider.h"
#include "queue_test_rig.h"
#include "unnamed_controls.h"
#include "widget_actions.h"
#include "widgets/common/option_chip.h"
#include "widgets/common/rows/row_list_view.h"
#include "widgets/common/tasks/remaining_time.h"
#include "widgets/common/tasks/task_card.h"
#include "widgets/common/tasks/task_list_model.h"
#include "widgets/queue/queue_badge.h"
#include "widgets/queue/queue_header.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QTest>

using namespace std::chrono_literals;
using TaskPtr = std::shared_ptr<ConvertTask>;
// The data tables below store statuses by meta type. The macro has to stay at global scope,
// outside the unnamed namespace.
Q_DECLARE_METATYPE(TaskStatus)

using widgetactions::drag;
using widgetactions::find;

namespace {

// Blocks until the probe has its result, which keeps both locals alive while it runs. The runner
// is declared first because the wrapper is built on it and must go before it.
MediaInfo probe(const QString &path)
{
    ProcessManager runner;
    FFprobeWrapper ffprobe(runner);
    return waitForTask(ffprobe.probe(path));
}

// Gives short names, "pauseTaskButton" as "pause", in the fixed order pause, resume, retry,
// cancel. Expected lists must keep that order, since they are compared as lists.
QStringList visibleButtons(QWidget &card)
{
    QStringList names;
    for (const char *name : {"pauseTaskButton", "resumeTaskButton", "retryTaskButton", "cancelTaskButton"}) {
        // Asks whether the button would show if the card did, so this also works on a card that
        // was never shown.
        if (find<QWidget>(card, QString::fromLatin1(name))->isVisibleTo(&card))
            names << QString::fromLatin1(name).remove(QLatin1String("TaskButton"));
    }
    return names;
}
} // namespace

// The batch overview over the application's real queue: a stand-in FFmpeg that never ends keeps
// one task running; the others are finished by cancelling them and then given the outcome wanted.
class TestQueuePage : public QObject
{
    Q_OBJECT

    struct Fixture
    {
        // The members depend on this order: the input is made in the environment's home, the probe
        // reads the input, and the queue reference points into the context. Destruction runs in
        // reverse, so the environment outlives the context.
        GuiEnvironment env{{QStringLiteral("ffmpeg"), QStringLiteral("ffprobe")}};
        // The name holds Hangul and a space, so the path has to survive both on its way to the
        // tools.
        QString input = MediaFixtures(env.home(QStringLiteral("media"))).tiny(QStringLiteral("입력 파일.mp4"));
        MediaInfo info = probe(input);
        FakeTool hang{queue_scripts::hang()};
        AppContext context;
        QueueProvider &queue = context.providers().get<QueueProvider>();
        QList<TaskPtr> tasks; // in the order made

        Fixture() { context.ffmpeg().processManager().setKillGracePeriod(100ms); }
        // The queue is stopped and its runs have ended before the context goes: a task the
        // queue would start next must not start while the services are torn down.
        ~Fixture()
        {
            // The queue goes first: stopping the runs before it would free a place, and a waiting
            // task could take it.
            waitForTask(context.taskQueue().cancelAll());
            waitForTask(context.ffmpeg().cancelAll());
            // Runs the event loop a little longer, so that events still pending from the cancelled
            // runs are delivered while the context exists.
            QTest::qWait(50);
        }
        TaskPtr add()
        {
            // The tasks made here share one input and one output path; the id is what tells them
            // apart.
            auto task = std::make_shared<ConvertTask>(input, env.home(QStringLiteral("out.mp4")),
                                                      toSettings(ConvertPreset::smartphone), info);
            // Queues this very object, so tests can compare pointers and read the outcome from the
            // task they hold.
            TaskQueueTestAccess::enqueue(context.taskQueue(), task);
            tasks << task;
            return task;
        }
        // The first task runs; each of `finished` is cancelled while it waits, then takes that
        // outcome; `waiting` tasks stay queued.
        void build(const QList<TaskStatus> &finished, int waiting)
        {
            // Must come first, as it takes the running place and leaves the later tasks waiting.
            // build({failed}, 1) gives tasks[0] running, tasks[1] failed and tasks[2] queued.
            add();
            for (const TaskStatus outcome : finished) {
                const TaskPtr task = add();
                // The cancel has to be over before the outcome is written, or its own "cancelled"
                // could replace that outcome.
                waitForTask(context.taskQueue().cancelTask(task->id));
                task->status = outcome;
                if (outcome == TaskStatus::failed)
                    task->errorMessage = QStringLiteral("Encoder not found");
            }
            for (int i = 0; i < waiting; ++i)
                add();
        }
    };

    // Reads the cards from top to bottom, so it reports what the page shows and not what the queue
    // holds. The cast is unchecked and relies on the rows of this list being TaskCards.
    static QList<TaskStatus> shownStatuses(QueuePage &page)
    {
        QList<TaskStatus> statuses;
        for (int i = 0; i < page.list().rowCount(); ++i)
            statuses << static_cast<TaskCard *>(page.list().row(i))->status();
        return statuses;
    }

private Q_SLOTS:
    void remainingTime_data()
    {
        QTest::addColumn<qint64>("microseconds");
        QTest::addColumn<QString>("text");
        // 3930 s is 1 h, 5 min and 30 s; from an hour upwards the seconds are dropped.
        QTest::newRow("1 h 5 min 30 s") << 3'930'000'000LL << "1h 5m";
        // The smaller unit stays even when it is zero.
        QTest::newRow("exactly an hour") << 3'600'000'000LL << "1h 0m";
        QTest::newRow("2 min 3 s") << 123'000'000LL << "2m 3s";
        // One microsecond short of a minute: fractions are cut off, not rounded up to "1m 0s".
        QTest::newRow("a minute less a fraction") << 59'999'999LL << "59s";
        QTest::newRow("45 s") << 45'000'000LL << "45s";
        QTest::newRow("nothing left") << 0LL << "0s";
    }
    void remainingTime()
    {
        QFETCH(qint64, microseconds);
        QFETCH(QString, text);
        QCOMPARE(formatRemainingTime(std::chrono::microseconds{microseconds}, TimeUnits::letters), text);
    }

    void cardShowsWhatItsStatusAllows_data()
    {
        QTest::addColumn<TaskStatus>("status");
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<QString>("line"); // the status line; empty where another line shows
        QTest::newRow("pending") << TaskStatus::pending << QStringList{"cancel"} << "대기 중";
        QTest::newRow("queued") << TaskStatus::queued << QStringList{"cancel"} << "큐에 추가됨";
        // The status line is empty because a running card shows its percentage and remaining time
        // instead, which the test checks separately.
        QTest::newRow("running") << TaskStatus::running << QStringList{"pause", "cancel"} << "";
        QTest::newRow("paused") << TaskStatus::paused << QStringList{"resume", "cancel"} << "일시정지";
        QTest::newRow("completed") << TaskStatus::completed << QStringList{} << "완료";
        // Here the error takes the place of the status line.
        QTest::newRow("failed") << TaskStatus::failed << QStringList{"retry"} << "";
        QTest::newRow("cancelled") << TaskStatus::cancelled << QStringList{"retry"} << "취소됨";
    }
    // Binds a card to the only row of a model, with no queue or page involved, and compares what
    // it shows with the table.
    void cardShowsWhatItsStatusAllows()
    {
        QFETCH(TaskStatus, status);
        QFETCH(QStringList, buttons);
        QFETCH(QString, line);
        // A path with backslashes, although the expected tooltip is the bare file name: the name
        // must be split off at either kind of separator.
        auto task = std::make_shared<ConvertTask>(QStringLiteral("C:\\영상\\휴가.mp4"), QStringLiteral("/out.mp4"),
                                                  toSettings(ConvertPreset::smartphone), MediaInfo{});
        task->status = status;
        // 42.6 percent is expected as "43%", so the card rounds where the remaining time
        // truncates.
        task->progress = 0.426;
        task->eta = 123s;
        TaskListModel model;
        model.setTasks({task});
        TaskCard card(TaskCard::Kind::batchList);
        card.bind(model.index(0));
        QCOMPARE(visibleButtons(card), buttons);
        QCOMPARE(find<QLabel>(card, QStringLiteral("taskName"))->toolTip(), QStringLiteral("휴가.mp4"));
        auto *statusLine = find<QLabel>(card, QStringLiteral("taskStatusText"));
        // A hidden label counts as empty text, which lets one column cover both visibility and
        // wording.
        QCOMPARE(statusLine->isVisibleTo(&card) ? statusLine->text() : QString(), line);
        // Queued alone can be dragged; a pending task offers the same button but stays put.
        QCOMPARE(model.flags(model.index(0)).testFlag(Qt::ItemIsDragEnabled), status == TaskStatus::queued);
        if (status == TaskStatus::running) {
            QCOMPARE(find<QLabel>(card, QStringLiteral("taskPercent"))->text(), QStringLiteral("43%"));
            QCOMPARE(find<QLabel>(card, QStringLiteral("taskRemaining"))->text(), QStringLiteral("남은 시간: 2m 3s"));
        }
        if (status == TaskStatus::failed) {
            auto *error = find<QLabel>(card, QStringLiteral("taskError"));
            // The task was given no error message, so the card falls back to its text for an
            // unknown error.
            QCOMPARE(error->toolTip(), QStringLiteral("알 수 없는 오류"));
        }
    }

    void emptyQueueShowsOnlyItsEmptyState()
    {
        GuiEnvironment env;
        AppContext context;
        QueuePage page(context);
        watchItemModels(page);
        // The checks below use isVisible(), which is true only for widgets whose window is really
        // shown.
        page.show();
        QVERIFY(find<QWidget>(page, QStringLiteral("queueEmptyView"))->isVisible());
        QVERIFY(!find<QWidget>(page, QStringLiteral("queueBatchView"))->isVisible());
    }

    void buttonsActOnTheirTask()
    {
        Fixture f;
        f.build({TaskStatus::failed}, 1);
        QueuePage page(f.context);
        watchItemModels(page);
        page.show();
        // Finds the card by task id on each call, so the test does not depend on rows staying in
        // place when a state changes. A missing card ends the program, as there is no reference to
        // return.
        const auto cardOf = [&page](const TaskPtr &task) -> TaskCard & {
            for (int i = 0; i < page.list().rowCount(); ++i) {
                auto *card = static_cast<TaskCard *>(page.list().row(i));
                if (card->taskId() == task->id)
                    return *card;
            }
            qFatal("no card");
        };
        const TaskPtr running = f.tasks[0];
        const TaskPtr failed = f.tasks[1];
        const TaskPtr waiting = f.tasks[2];
        find<QAbstractButton>(cardOf(running), QStringLiteral("pauseTaskButton"))->click();
        // Pausing and resuming are expected to be done when click() returns, so a plain compare is
        // enough.
        QCOMPARE(running->status, TaskStatus::paused);
        QCOMPARE(unnamedControls(page), QStringList());
        QCOMPARE(visibleButtons(cardOf(running)), (QStringList{"resume", "cancel"}));
        find<QAbstractButton>(cardOf(running), QStringLiteral("resumeTaskButton"))->click();
        QCOMPARE(running->status, TaskStatus::running);
        find<QAbstractButton>(cardOf(failed), QStringLiteral("retryTaskButton"))->click();
        // Retrying puts the same task object back; it waits because the first task is running
        // again.
        QCOMPARE(failed->status, TaskStatus::queued);
        find<QAbstractButton>(cardOf(waiting), QStringLiteral("cancelTaskButton"))->click();
        // Cancelling finishes later, so this one is polled.
        QTRY_COMPARE(waiting->status, TaskStatus::cancelled);
        QCOMPARE(visibleButtons(cardOf(waiting)), QStringList{"retry"});
    }

    void filterTabsListOnlyTheirStatus_data()
    {
        QTest::addColumn<QString>("tab");
        QTest::addColumn<QList<TaskStatus>>("shown");
        QTest::newRow("대기: queued, not pending") << "filterQueued" << QList<TaskStatus>{TaskStatus::queued};
        QTest::newRow("진행: running, not paused") << "filterRunning" << QList<TaskStatus>{TaskStatus::running};
        QTest::newRow("완료") << "filterCompleted" << QList<TaskStatus>{TaskStatus::completed};
        // The queue built below holds no failed task, which makes this the case for the "no match"
        // label.
        QTest::newRow("실패") << "filterFailed" << QList<TaskStatus>{};
    }
    void filterTabsListOnlyTheirStatus()
    {
        QFETCH(QString, tab);
        QFETCH(QList<TaskStatus>, shown);
        Fixture f;
        // Makes five tasks: running, completed, paused and two queued, the last of which is turned
        // into pending. Each near miss, such as paused beside running, would show up in the wrong
        // tab.
        f.build({TaskStatus::completed, TaskStatus::paused}, 2);
        f.tasks.last()->status = TaskStatus::pending;
        QueuePage page(f.context);
        watchItemModels(page);
        page.show();
        QCOMPARE(shownStatuses(page).size(), 5);
        auto *chip = find<OptionChip>(page, tab);
        chip->click();
        QCOMPARE(shownStatuses(page), shown);
        QVERIFY(chip->isChecked());
        QCOMPARE(find<QLabel>(page, QStringLiteral("queueNoMatch"))->isVisible(), shown.isEmpty());
        chip->click(); // the chosen tab again: all tasks
        // No value stands for "all"; the provider has no separate setting for it.
        QCOMPARE(f.queue.statusFilter(), std::nullopt);
        QVERIFY(find<OptionChip>(page, QStringLiteral("filterAll"))->isChecked());
        QCOMPARE(shownStatuses(page).size(), 5);
    }

    // The filter lives in the provider and outlasts a page, while the selected tab belongs to the
    // page and starts at "all". A new page can therefore have "all" checked over a list that is
    // still filtered.
    void reopenedPageStartsAtAllWhileTheStateStillFilters()
    {
        Fixture f;
        f.build({TaskStatus::completed}, 1);
        f.queue.setStatusFilter(TaskStatus::completed);
        QueuePage page(f.context);
        watchItemModels(page);
        QCOMPARE(page.selectedFilter(), std::nullopt);
        QVERIFY(find<OptionChip>(page, QStringLiteral("filterAll"))->isChecked());
        QCOMPARE(shownStatuses(page), QList<TaskStatus>{TaskStatus::completed});
        // The tab is already checked, yet the click must still clear the provider's filter and
        // bring back all three tasks.
        find<OptionChip>(page, QStringLiteral("filterAll"))->click(); // tapping the selected tab: all
        QCOMPARE(shownStatuses(page).size(), 3);
    }

    void onlyWaitingTasksMoveWhenDragged_data()
    {
        // "from" and "onto" count rows as shown, unlike "order".
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("onto"); // the card that receives the drop
        QTest::addColumn<bool>("below"); // at its bottom edge rather than its top
        QTest::addColumn<QList<int>>("order"); // tasks by the index they were made with
        // Shown order: the waiting tasks 1, 2, 3, then the running task 0.
        QTest::newRow("last waiting to the top") << 2 << 0 << false << QList<int>{3, 1, 2, 0};
        // Row 0 is task 1. Dropping it on the top edge of the running card puts it after task 3,
        // the last waiting place.
        QTest::newRow("first waiting to the last place") << 0 << 3 << false << QList<int>{2, 3, 1, 0};
        // The same drag to the bottom edge would land behind the running task, so nothing moves.
        QTest::newRow("waiting below the running task") << 0 << 3 << true << QList<int>{1, 2, 3, 0};
        QTest::newRow("running task stays") << 3 << 0 << false << QList<int>{1, 2, 3, 0};
    }
    void onlyWaitingTasksMoveWhenDragged()
    {
        QFETCH(int, from);
        QFETCH(int, onto);
        QFETCH(bool, below);
        QFETCH(QList<int>, order);
        Fixture f;
        f.build({}, 3);
        QueuePage page(f.context);
        watchItemModels(page);
        page.resize(900, 700);
        page.show();
        // Lets the layout settle, because the drop point is worked out from the cards' real
        // positions and heights.
        QTest::qWait(20);
        RowListView &list = page.list();
        QWidget *target = list.row(onto);
        // Aims two pixels inside the chosen edge, so the drop still lands on the target card but
        // clearly in one half of it.
        drag(list.row(from)->dragHandle(), target->mapToGlobal(QPoint(30, below ? target->height() - 2 : 2)));
        QList<int> shown;
        // Takes the order from the provider and turns each task into its creation index, so the
        // result matches the table.
        for (const TaskPtr &task : f.queue.allTasks())
            shown << static_cast<int>(f.tasks.indexOf(task));
        QCOMPARE(shown, order);
    }

    void waitingTaskMovesWithTheKeyboard()
    {
        Fixture f;
        f.build({}, 2);
        QueuePage page(f.context);
        watchItemModels(page);
        page.show();
        page.activateWindow();
        // Without an active window the card would not get keyboard focus.
        QVERIFY(QTest::qWaitForWindowActive(&page));
        // The waiting tasks come first, so row 1 is tasks[2] and the running task is row 2.
        QWidget *second = page.list().row(1);
        second->setFocus();
        QTest::keyClick(second, Qt::Key_Up, Qt::AltModifier);
        QCOMPARE(f.queue.allTasks().first(), f.tasks[2]);
        QVERIFY(page.list().row(0)->hasFocus()); // the keyboard stays with the task it moved
        QTest::keyClick(page.list().row(2), Qt::Key_Up, Qt::AltModifier); // the running task
        QCOMPARE(f.queue.allTasks().last(), f.tasks[0]);
    }

    void allFinishedHeaderShowsTheCheck()
    {
        Fixture f;
        // One task still runs beside a completed and a failed one, so the header must not show the
        // check yet.
        f.build({TaskStatus::completed, TaskStatus::failed}, 0);
        QueuePage page(f.context);
        watchItemModels(page);
        auto *header = find<QueueHeader>(page, QStringLiteral("queueHeader"));
        QCOMPARE(find<QueueBadge>(page, QStringLiteral("queueBadge"))->mode(), QueueBadge::Mode::running);
        QCOMPARE(header->statusText(), QStringLiteral("처리 중..."));
        // Same steps as in build(): cancel, wait, then write the outcome.
        waitForTask(f.queue.cancelTask(f.tasks[0]->id));
        f.tasks[0]->status = TaskStatus::completed;
        // The status was written behind the page's back, so it has to be told to look again.
        page.refresh();
        QCOMPARE(find<QueueBadge>(page, QStringLiteral("queueBadge"))->mode(), QueueBadge::Mode::complete);
        QCOMPARE(header->statusText(), QStringLiteral("모든 작업 완료"));
        // The failed task counts as finished too, so it does not hold the percentage below 100.
        QCOMPARE(header->percentText(), QStringLiteral("100%"));
        QCOMPARE(find<QLabel>(page, QStringLiteral("queueCountsText"))->text(), QStringLiteral("완료: 1 / 전체: 3"));
    }
};

// The Q_OBJECT class is defined in a .cpp file, so its generated moc source has to be included
// after it.
QTEST_MAIN(TestQueuePage)
#include "tst_queue_page.moc"
