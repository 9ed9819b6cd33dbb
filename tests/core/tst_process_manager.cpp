#include "base/support/wait_for_task.h"
#include "debug_log_capture.h"
#include "engine/process/process_line_stream.h"
#include "engine/process/process_manager.h"
#include "standin_tool.h"
#include "stream_recorder.h"

#include <QCoro/QCoroTask>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace std::chrono_literals;

namespace {
// Blocks until the run has finished. The limit is counted in microseconds, so a caller can pass 1s
// and have it converted without loss.
ProcessResult runNow(ProcessManager &runner, const QString &exe, const QStringList &args,
                     std::chrono::microseconds limit = ProcessManager::kDefaultTimeout)
{
    return waitForTask(runner.run(exe, args, limit));
}

// Looks once and does not wait, so callers use it where the process must already have been reaped.
bool processExists(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    // A zombie has ended but was never reaped by its parent: that counts as left behind too.
    return true;
}
} // namespace

class TestProcessManager : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void runCollectsOutcome_data()
    {
        QTest::addColumn<QStringList>("script");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");

        // The doubled backslash reaches the tool as a backslash and an n, which the tool turns
        // into a newline; the expected text holds the real newline.
        QTest::newRow("both outputs") << QStringList{"out:hello\\n", "err:warn"} << 0 << "hello\n"
                                      << "warn";
        // The tool's own exit code passes through unchanged and the error text stays empty.
        QTest::newRow("non-zero exit is not an error of the runner")
            << QStringList{"out:partial", "exit:3"} << 3 << "partial"
            << "";
        // The bytes ED 95 9C are one Korean syllable in UTF-8, so this fails if output is decoded
        // byte by byte or in another encoding.
        QTest::newRow("korean text") << QStringList{"out:\\xED\\x95\\x9C"} << 0 << QString::fromUtf8("한") << "";
        // FF and FE can't occur in UTF-8. One bad output voids the result: the text is dropped and
        // the exit code becomes -1, although the tool was not told to fail.
        QTest::newRow("invalid UTF-8 on stdout") << QStringList{"out:\\xFF\\xFE"} << -1 << ""
                                                 << "Process failed: Invalid UTF-8 in standard output";
        // C3 opens a two-byte character and the output stops there, so a cut-off sequence counts
        // as invalid too.
        QTest::newRow("invalid UTF-8 on stderr") << QStringList{"err:\\xC3"} << -1 << ""
                                                 << "Process failed: Invalid UTF-8 in standard error";
        // Signal 9 gives -9, and what was written before the crash is kept.
        QTest::newRow("killed by a signal") << QStringList{"out:x", "crash"} << -9 << "x"
                                            << "";
    }

    void runCollectsOutcome()
    {
        QFETCH(QStringList, script);
        QFETCH(int, exitCode);
        QFETCH(QString, out);
        QFETCH(QString, err);
        ProcessManager runner;
        const ProcessResult result = runNow(runner, standinPath(), script);
        QCOMPARE(result.exitCode, exitCode);
        QCOMPARE(result.stdoutText, out);
        QCOMPARE(result.stderrText, err);
        QVERIFY(result.duration > 0us);
        // run() takes no id and leaves no entry behind, unlike a stream, whose entry remains after
        // the exit.
        QVERIFY(runner.runningProcesses().isEmpty());
    }

    void runOfMissingProgramFails()
    {
        ProcessManager runner;
        const ProcessResult result = runNow(runner, QStringLiteral("/nonexistent/tool"), {QStringLiteral("-version")});
        QCOMPARE(result.exitCode, -1);
        QCOMPARE(result.stdoutText, QString());
        QVERIFY2(result.stderrText.startsWith(QStringLiteral("Process failed: ")), qPrintable(result.stderrText));
        // The reason after the prefix comes from the system and may vary, so the test only asks
        // that there is one.
        QVERIFY(result.stderrText.size() > QStringLiteral("Process failed: ").size());
    }

    void runTimesOut_data()
    {
        QTest::addColumn<QStringList>("script");
        QTest::newRow("ends on terminate") << QStringList{};
        QTest::newRow("ignores terminate") << QStringList{"ignoreterm"};
    }

    void runTimesOut()
    {
        QFETCH(QStringList, script);
        QTemporaryDir dir;
        const QString pidFile = dir.filePath(QStringLiteral("pid"));
        ProcessManager runner;
        // ignoreterm, where present, comes before pidfile, and the 30-second sleep runs far past
        // the one-second limit.
        const ProcessResult result = runNow(runner, standinPath(),
                                            script + QStringList{"pidfile:" + pidFile, "sleep:30000"}, 1s);
        QCOMPARE(result.exitCode, -1);
        QCOMPARE(result.stdoutText, QString());
        QCOMPARE(result.stderrText, QStringLiteral("Process timed out: Process timed out after 0:00:01.000000"));
        QVERIFY(result.duration >= 1s);
        // The upper bound is wide because a tool that ignores terminate has to be given its grace
        // before it is killed.
        QVERIFY(result.duration < 10s);
        QFile file(pidFile);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const qint64 pid = file.readAll().trimmed().toLongLong();
        QVERIFY(pid > 0);
        // Checked without a retry: run() may report the timeout only after the process has been
        // reaped.
        QVERIFY2(!processExists(pid), "the timed-out process is still there");
    }

    void textForms()
    {
        // 600 seconds print as 0:10:00.000000: hours without padding, minutes and seconds in two
        // digits, then six digits of microseconds.
        QCOMPARE((ProcessResult{0, {}, {}, 600s}).toString(),
                 QStringLiteral("ProcessResult(exitCode: 0, duration: 0:10:00.000000)"));
        QCOMPARE((ProcessLine{LineType::Stderr, QStringLiteral("x")}).toString(),
                 QStringLiteral("[LineType.stderr] x"));
        // An empty line keeps the space after the bracket, so the prefix has the same form for
        // every line.
        QCOMPARE((ProcessLine{LineType::Stdout, QString()}).toString(), QStringLiteral("[LineType.stdout] "));
    }

    void streamSplitsAndInterleaves_data()
    {
        QTest::addColumn<QStringList>("script");
        QTest::addColumn<QStringList>("events");

        // CR LF counts as one terminator and a lone CR ends a line too, so a, b and c arrive with
        // no blank line between them. The unterminated c is delivered when the output ends.
        QTest::newRow("line terminators")
            << QStringList{"out:a\\r\\nb\\rc"}
            << QStringList{"[LineType.stdout] a", "[LineType.stdout] b", "[LineType.stdout] c", "end"};
        // The pauses make the order certain. Two pipes written without a gap have no reliable
        // order between them.
        QTest::newRow("arrival order across outputs")
            << QStringList{"out:1\\n", "sleep:100", "err:2\\n", "sleep:100", "out:3\\n", "sleep:100", "err:4"}
            << QStringList{"[LineType.stdout] 1", "[LineType.stderr] 2", "[LineType.stdout] 3", "[LineType.stderr] 4",
                           "end"};
        // Neither line is terminated, so both are held until the exit and then flushed, standard
        // output first, although the error text was written first. Exit code 1 adds no error
        // event.
        QTest::newRow("last line of each output before the end")
            << QStringList{"err:e", "out:o", "exit:1"}
            << QStringList{"[LineType.stdout] o", "[LineType.stderr] e", "end"};
        // The error comes first, then the same line with U+FFFD in place of the bad byte, so no
        // line is lost.
        QTest::newRow("invalid UTF-8 reports an error and reading goes on")
            << QStringList{"out:\\xFF\\n", "sleep:50", "out:next\\n"}
            << QStringList{"error: Invalid UTF-8 in output line: \uFFFD", "[LineType.stdout] \uFFFD",
                           "[LineType.stdout] next", "end"};
    }

    void streamSplitsAndInterleaves()
    {
        QFETCH(QStringList, script);
        QFETCH(QStringList, events);
        ProcessManager runner;
        auto stream = runner.runWithStream(standinPath(), script, QStringLiteral("task"));
        StreamRecorder recorder(*stream);
        // No start() comes before this, so runToEnd() also sets the stream going.
        QVERIFY(recorder.runToEnd());
        QCOMPARE(recorder.events(), events);
    }

    void streamDeliversFloodCompletely()
    {
        ProcessManager runner;
        auto stream = runner.runWithStream(standinPath(), {"flood:200000", "out:tail"}, QStringLiteral("flood"));
        int count = 0;
        QString last;
        // A direct connection that keeps only a count and the latest text, which is all the final
        // checks need.
        connect(stream.get(), &ProcessLineStream::lineReceived, this, [&](const ProcessLine &line) {
            ++count;
            last = line.text;
        });
        StreamRecorder recorder(*stream);
        QVERIFY(recorder.runToEnd(60s));
        // 200000 flood lines plus the unterminated tail make 200001.
        QCOMPARE(count, 200001);
        QCOMPARE(last, QStringLiteral("tail"));
    }

    void entryKeepsFinalStateAfterExit_data()
    {
        QTest::addColumn<QStringList>("script");
        QTest::addColumn<ProcessState>("state");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("success") << QStringList{"out:x"} << ProcessState::completed << 0;
        QTest::newRow("failure") << QStringList{"exit:2"} << ProcessState::failed << 2;
        // A signal that did not come from kill() makes the run failed, not cancelled.
        QTest::newRow("crash") << QStringList{"crash"} << ProcessState::failed << -9;
    }

    void entryKeepsFinalStateAfterExit()
    {
        QFETCH(QStringList, script);
        QFETCH(ProcessState, state);
        QFETCH(int, exitCode);
        // Created before the runner, so that it is listening when runWithStream() writes its
        // trace.
        DebugLogCapture log;
        ProcessManager runner;
        auto stream = runner.runWithStream(standinPath(), script, QStringLiteral("t1"));
        QVERIFY(!runner.getProcess(QStringLiteral("t1"))); // nothing runs before the listener starts it
        StreamRecorder recorder(*stream);
        QVERIFY(recorder.runToEnd());
        const auto entry = runner.getProcess(QStringLiteral("t1"));
        QVERIFY(entry);
        QCOMPARE(entry->state, state);
        QCOMPARE(entry->exitCode, std::optional<int>(exitCode));
        // The process has ended by now, so this list counts kept entries, not only live processes.
        QCOMPARE(runner.runningProcesses().size(), 1);
        QVERIFY(!log.linesStartingWith(QStringLiteral("[ProcessManager.runWithStream] ")).isEmpty());
    }

    void streamOfMissingProgramEndsWithError()
    {
        ProcessManager runner;
        auto stream = runner.runWithStream(QStringLiteral("/nonexistent/ffmpeg"), {}, QStringLiteral("t"));
        StreamRecorder recorder(*stream);
        QVERIFY(recorder.runToEnd());
        // Checked first because a failed QCOMPARE leaves the test, which guards the two index
        // accesses below.
        QCOMPARE(recorder.events().size(), 2);
        QVERIFY(recorder.events()[0].startsWith(QStringLiteral("error: ")));
        QCOMPARE(recorder.events()[1], QStringLiteral("end"));
        // A program that failed to start never gets an entry, so its id stays unknown.
        QVERIFY(!runner.getProcess(QStringLiteral("t")));
    }

    void droppedListenerLeavesProcessRunning()
    {
        ProcessManager runner;
        auto stream = runner.runWithStream(standinPath(), {"sleep:300", "out:late"}, QStringLiteral("t"));
        stream->start();
        QTRY_VERIFY(runner.getProcess(QStringLiteral("t")));
        // Deletes the only listener while the tool is still asleep; the process belongs to the
        // runner, not to the stream.
        stream.reset();
        const auto entry = runner.getProcess(QStringLiteral("t"));
        QCOMPARE(entry->state, ProcessState::running);
        // The handle is live, not a snapshot: the state seen through it changes when the process
        // ends.
        QTRY_COMPARE_WITH_TIMEOUT(entry->state, ProcessState::completed, 10000);
        QCOMPARE(entry->exitCode, std::optional<int>(0));
    }

    void destroyedRunnerLeavesNoProcess()
    {
        QTemporaryDir dir;
        const QString pidFile = dir.filePath(QStringLiteral("pid"));
        auto runner = std::make_unique<ProcessManager>();
        // Because SIGTERM is ignored, the destructor can't succeed by asking politely.
        auto stream = runner->runWithStream(standinPath(), {"ignoreterm", "pidfile:" + pidFile, "sleep:30000"},
                                            QStringLiteral("t"));
        StreamRecorder recorder(*stream);
        stream->start();
        // The file can exist before its content does, so the size is checked too.
        QTRY_VERIFY(QFile::exists(pidFile) && QFileInfo(pidFile).size() > 0);
        QFile file(pidFile);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const qint64 pid = file.readAll().trimmed().toLongLong();
        runner.reset();
        // No retry here either: the process has to be gone by the time the destructor returns.
        QVERIFY(!processExists(pid));
        // A listener still waiting hears the end, so nothing awaiting it hangs forever.
        QCOMPARE(recorder.events(), (QStringList{"error: Process runner destroyed", "end"}));
    }
};

QTEST_GUILESS_MAIN(TestProcessManager)
#include "tst_process_manager.moc"
