/*
 * Starts real child processes through ProcessManager and HelperProcesses and checks how they are
 * stopped: what kill() and dispose() return, how long they take, and which state and exit code
 * remain. A typical test creates a stream under an id, attaches a StreamRecorder, starts the
 * stream and waits for its entry or pid file before it kills. That wait matters, because an id has
 * no entry until its process has started. Existence is read from /proc, which ties these checks to
 * Linux.
 */
#include "base/platform/helper_process.h"
#include "base/support/wait_for_task.h"
#include "engine/process/process_line_stream.h"
#include "engine/process/process_manager.h"
#include "standin_tool.h"
#include "stream_recorder.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace std::chrono_literals;

namespace {
// A zombie keeps its /proc directory, so this turns false only once the process has been reaped,
// not as soon as it has ended.
bool processExists(qint64 pid)
{
    return QFile::exists(QStringLiteral("/proc/%1").arg(pid));
}

// Polls up to 500 times, 10 ms apart, so about five seconds, and returns 0 if no pid turned up. An
// empty file parses as 0 and is simply read again. qWait() runs the event loop, so the process
// under test can make progress meanwhile.
qint64 waitForPid(const QString &pidFile)
{
    for (int i = 0; i < 500; ++i) {
        QFile file(pidFile);
        if (file.open(QIODevice::ReadOnly)) {
            const qint64 pid = file.readAll().trimmed().toLongLong();
            if (pid > 0)
                return pid;
        }
        QTest::qWait(10);
    }
    return 0;
}
} // namespace

class TestProcessKill : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void killWaitsGraceThenReportsOnce()
    {
        ProcessManager runner; // the real 5-second grace
        auto stream = runner.runWithStream(standinPath(), {"sleep:30000"}, QStringLiteral("job"));
        StreamRecorder recorder(*stream);
        stream->start();
        // Killing before the entry exists would test an unknown id instead of a running process.
        QTRY_VERIFY(runner.getProcess(QStringLiteral("job")));

        QElapsedTimer clock;
        clock.start();
        QVERIFY(waitForTask(runner.kill(QStringLiteral("job"))));
        // The -15 checked below shows that SIGTERM was enough to end the tool, yet the task still
        // lasts the whole grace. The bound sits 100 ms under five seconds to allow for coarse
        // timers.
        QVERIFY2(clock.elapsed() >= 4900, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(clock.elapsed() < 8000);

        clock.restart();
        // The first kill has already settled the entry, so the second finds nothing to stop and
        // must not wait for another grace.
        QVERIFY(!waitForTask(runner.kill(QStringLiteral("job"))));
        QVERIFY(clock.elapsed() < 200);

        QVERIFY(recorder.runToEnd());
        const auto entry = runner.getProcess(QStringLiteral("job"));
        QCOMPARE(entry->state, ProcessState::cancelled);
        // Death by a signal is recorded as the negated signal number: SIGTERM is 15, hence -15.
        QCOMPARE(entry->exitCode, std::optional<int>(-15));
    }

    void killOfUnknownOrFinishedIsFalseAtOnce()
    {
        ProcessManager runner;
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!waitForTask(runner.kill(QStringLiteral("nobody"))));
        auto stream = runner.runWithStream(standinPath(), {"out:done"}, QStringLiteral("done"));
        StreamRecorder recorder(*stream);
        QVERIFY(recorder.runToEnd());
        // The entry outlives its process, so this id is still known. kill() must return false and
        // leave the state at completed.
        QVERIFY(!waitForTask(runner.kill(QStringLiteral("done"))));
        QCOMPARE(runner.getProcess(QStringLiteral("done"))->state, ProcessState::completed);
        // The clock spans both refused kills and the short run between them. Staying under three
        // seconds shows that neither kill sat through the default grace.
        QVERIFY(clock.elapsed() < 3000);
    }

    // A cancel that arrives while a program is still being started must not turn its start
    // failure into a cancel: there was nothing to stop.
    void killOfAProgramThatNeverStartedIsFalse()
    {
        QTemporaryDir dir;
        const QString notExecutable = dir.filePath(QStringLiteral("not-a-program"));
        QFile file(notExecutable);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not a program");
        file.close();
        // The execute bit gets the file past the permission check. Its content is neither a binary
        // nor a script, so it is the launch itself that fails.
        QVERIFY(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        ProcessManager runner;
        auto stream = runner.runWithStream(notExecutable, {}, QStringLiteral("never"));
        StreamRecorder recorder(*stream);
        stream->start();
        // Called straight after start(), with no wait for an entry, so that the cancel can overlap
        // the start.
        const bool killed = waitForTask(runner.kill(QStringLiteral("never")));
        QVERIFY(recorder.runToEnd());
        QVERIFY(!killed);
        const auto entry = runner.getProcess(QStringLiteral("never"));
        // A missing entry and an entry in another state are both accepted; only cancelled would be
        // wrong.
        QVERIFY(!entry || entry->state != ProcessState::cancelled);
    }

    void forceKillsAToolThatIgnoresTerminate()
    {
        QTemporaryDir dir;
        const QString pidFile = dir.filePath(QStringLiteral("pid"));
        ProcessManager runner;
        runner.setKillGracePeriod(300ms);
        // The order of the script matters: ignoreterm comes before pidfile, so a pid in the file
        // proves that the signal is already ignored.
        auto stream = runner.runWithStream(standinPath(), {"ignoreterm", "pidfile:" + pidFile, "sleep:30000"},
                                           QStringLiteral("stubborn"));
        StreamRecorder recorder(*stream);
        stream->start();
        QVERIFY(waitForPid(pidFile) > 0); // the signal is ignored from here on
        QVERIFY(waitForTask(runner.kill(QStringLiteral("stubborn"))));
        QVERIFY(recorder.runToEnd(5s));
        const auto entry = runner.getProcess(QStringLiteral("stubborn"));
        QCOMPARE(entry->state, ProcessState::cancelled);
        // SIGKILL is 9, hence -9. A missing exit code becomes 0 and fails the comparison.
        QCOMPARE(entry->exitCode.value_or(0), -9);
    }

    void sameIdReplacesTheEntry()
    {
        ProcessManager runner;
        runner.setKillGracePeriod(200ms);
        // Sleeps long enough to overlap the second process, but briefly enough to finish by itself
        // within the test.
        auto first = runner.runWithStream(standinPath(), {"sleep:1500", "out:first"}, QStringLiteral("same"));
        StreamRecorder firstRecorder(*first);
        first->start();
        QTRY_VERIFY(runner.getProcess(QStringLiteral("same")));
        // Kept because the id will soon lead to another entry; this handle is then the only way to
        // see how the first run ended.
        const auto firstEntry = runner.getProcess(QStringLiteral("same"));

        auto second = runner.runWithStream(standinPath(), {"sleep:30000"}, QStringLiteral("same"));
        StreamRecorder secondRecorder(*second);
        second->start();
        QTRY_VERIFY(runner.getProcess(QStringLiteral("same")) != firstEntry);
        // Two processes are alive at this moment, but entries are counted by id, so the result is
        // one.
        QCOMPARE(runner.runningProcesses().size(), 1);

        QVERIFY(waitForTask(runner.kill(QStringLiteral("same"))));
        QVERIFY(secondRecorder.runToEnd(5s));
        QCOMPARE(runner.getProcess(QStringLiteral("same"))->state, ProcessState::cancelled);

        // The first process could not be reached by its id; it ends on its own and still
        // records its outcome.
        QVERIFY(firstRecorder.runToEnd(10s));
        QCOMPARE(firstRecorder.lines(), QStringList{"[LineType.stdout] first"});
        QCOMPARE(firstEntry->state, ProcessState::completed);
        QCOMPARE(firstEntry->exitCode, std::optional<int>(0));
    }

    // Helpers the window does not wait for (a sound player, a folder opener) end within their
    // time limit, or when their owner goes, and are reaped: no process, not even a zombie.
    void helpersAreBoundedAndReaped_data()
    {
        QTest::addColumn<bool>("ownerGoes");
        QTest::newRow("past the time limit") << false;
        QTest::newRow("with the application") << true;
    }

    void helpersAreBoundedAndReaped()
    {
        QFETCH(bool, ownerGoes);
        auto owner = std::make_unique<HelperProcesses>();
        // The 60-second sleep outlasts every wait here. In the owner row the limit is 60 seconds
        // too, so only destroying the owner can end the helper in time.
        QVERIFY(owner->start(QStringLiteral("sleep"), {QStringLiteral("60")},
                             ownerGoes ? std::chrono::milliseconds{60'000} : std::chrono::milliseconds{300}));
        const auto helpers = owner->findChildren<QProcess *>();
        QCOMPARE(helpers.size(), 1);
        // Taken before the owner is reset, because the QProcess child is deleted along with it.
        const QString proc = QStringLiteral("/proc/%1").arg(helpers.first()->processId());
        QVERIFY(QFileInfo::exists(proc));
        if (ownerGoes)
            owner.reset();
        else
            QTRY_COMPARE_WITH_TIMEOUT(owner->runningCount(), 0, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(proc), 5000);
    }

    void disposeKillsEverythingAndLeavesNoProcess()
    {
        QTemporaryDir dir;
        ProcessManager runner;
        runner.setKillGracePeriod(500ms);
        std::vector<std::unique_ptr<ProcessLineStream>> streams;
        std::vector<std::unique_ptr<StreamRecorder>> recorders;
        QList<qint64> pids;
        for (int i = 0; i < 3; ++i) {
            const QString pidFile = dir.filePath(QString::number(i));
            QStringList script{"pidfile:" + pidFile, "sleep:30000"};
            // Only the middle process ignores SIGTERM, so dispose() has to handle both polite and
            // forced endings in one call.
            if (i == 1)
                script.prepend(QStringLiteral("ignoreterm"));
            streams.push_back(runner.runWithStream(standinPath(), script, QStringLiteral("t%1").arg(i)));
            // Recorders refer to the streams, and being declared after them they are destroyed
            // first.
            recorders.push_back(std::make_unique<StreamRecorder>(*streams.back()));
            streams.back()->start();
            pids << waitForPid(pidFile);
            // Each process has written its pid before the next one starts, so all three are up
            // when dispose() is called.
            QVERIFY(pids.back() > 0);
        }
        QCOMPARE(runner.runningProcesses().size(), 3);

        QElapsedTimer clock;
        clock.start();
        waitForTask(runner.dispose());
        QVERIFY2(clock.elapsed() < 2000, "kills run at once, not one after another");
        QVERIFY(runner.runningProcesses().isEmpty());
        for (auto &recorder : recorders)
            QVERIFY(recorder->runToEnd(5s));
        for (qint64 pid : pids)
            QTRY_VERIFY2(!processExists(pid), qPrintable(QString::number(pid)));
    }
};

QTEST_GUILESS_MAIN(TestProcessKill)
#include "tst_process_kill.moc"
