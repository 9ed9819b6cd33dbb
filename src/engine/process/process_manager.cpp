#include "engine/process/process_manager.h"

#include "base/platform/child_process.h"
#include "base/platform/process_exit.h"
#include "base/support/debug_log.h"
#include "base/support/duration_format.h"
#include "base/support/precise_sleep.h"
#include "base/support/utf8.h"
#include "engine/process/process_line_stream.h"
#include "engine/process/streamed_run.h"

#include <QCoro/QCoroSignal>
#include <QProcess>
#include <QTimer>

#include <vector>

namespace {

const QString kTrace = QStringLiteral("[ProcessManager.runWithStream] ");

// Signals once when a process has ended or could not be started, or when a deadline
// passes. A start failure may be reported before anyone awaits, so the flag is checked
// before suspending. The deadline uses a precise timer: a coarse one may fire a little
// early, and a time-out must never come before its limit.
class ProcessEndWatch final : public QObject
{
    Q_OBJECT

public:
    explicit ProcessEndWatch(QProcess *process)
    {
        m_deadline.setSingleShot(true);
        m_deadline.setTimerType(Qt::PreciseTimer);
        connect(&m_deadline, &QTimer::timeout, this, &ProcessEndWatch::settled);
        connect(process, &QProcess::finished, this, &ProcessEndWatch::markEnded);
        connect(process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
            if (error == QProcess::FailedToStart)
                markEnded();
        });
    }
    bool hasEnded() const { return m_ended; }

    // Waits until the process ends; false when the limit passed first.
    QCoro::Task<bool> waitForEnd(std::chrono::milliseconds limit)
    {
        if (m_ended)
            co_return true;
        m_deadline.start(limit);
        co_await qCoro(this, &ProcessEndWatch::settled);
        m_deadline.stop();
        co_return m_ended;
    }

Q_SIGNALS:
    void settled();

private:
    void markEnded()
    {
        if (m_ended)
            return;
        m_ended = true;
        Q_EMIT settled();
    }
    QTimer m_deadline;
    bool m_ended = false;
};

// Signals once when a process that is still starting has started, has failed to start, or
// has gone away.
class ProcessStartWatch final : public QObject
{
    Q_OBJECT

public:
    explicit ProcessStartWatch(QProcess *process)
    {
        connect(process, &QProcess::started, this, &ProcessStartWatch::settle);
        connect(process, &QProcess::errorOccurred, this, &ProcessStartWatch::settle);
        connect(process, &QObject::destroyed, this, &ProcessStartWatch::settle);
    }
    bool hasSettled() const { return m_settled; }

Q_SIGNALS:
    void settled();

private:
    void settle()
    {
        if (m_settled)
            return;
        m_settled = true;
        Q_EMIT settled();
    }
    bool m_settled = false;
};

std::chrono::microseconds since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
}

std::chrono::milliseconds toWaitLimit(std::chrono::microseconds timeout)
{
    // Round up so a sub-millisecond limit still waits, and never pass -1 (wait forever) by accident.
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(timeout);
    return ms.count() < 0 ? std::chrono::milliseconds{0} : ms;
}

} // namespace

ProcessManager::ProcessManager(QObject *parent)
    : QObject(parent)
{
}

ProcessManager::~ProcessManager() = default;

QCoro::Task<ProcessResult> ProcessManager::run(QString executable, QStringList arguments,
                                               std::chrono::microseconds timeout)
{
    const auto started = std::chrono::steady_clock::now();
    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    prepareChildProcess(process);
    ProcessEndWatch watch(&process);
    process.start(executable, arguments);

    const bool ended = co_await watch.waitForEnd(toWaitLimit(timeout));
    if (!ended) {
        terminateProcessTree(process);
        // Reap the child before the frame (and the QProcess) goes away; a tool that ignores
        // the terminate signal is force-killed rather than left behind.
        if (!co_await watch.waitForEnd(std::chrono::seconds{1})) {
            killProcessTree(process);
            co_await watch.waitForEnd(std::chrono::seconds{5});
        }
        const QString message = QStringLiteral("Process timed out after ") + formatDuration(timeout);
        co_return ProcessResult{-1, {}, QStringLiteral("Process timed out: ") + message, since(started), true};
    }

    auto fail = [&](const QString &reason) {
        return ProcessResult{-1, {}, QStringLiteral("Process failed: ") + reason, since(started)};
    };
    if (process.error() == QProcess::FailedToStart)
        co_return fail(process.errorString());

    const auto out = decodeUtf8Strict(process.readAllStandardOutput());
    if (!out)
        co_return fail(QStringLiteral("Invalid UTF-8 in standard output"));
    const auto err = decodeUtf8Strict(process.readAllStandardError());
    if (!err)
        co_return fail(QStringLiteral("Invalid UTF-8 in standard error"));
    co_return ProcessResult{processExitCode(process), *out, *err, since(started)};
}

std::unique_ptr<ProcessLineStream> ProcessManager::runWithStream(QString executable, QStringList arguments,
                                                                 QString taskId)
{
    return std::make_unique<ProcessLineStream>(this, std::move(executable), std::move(arguments), std::move(taskId));
}

void ProcessManager::launch(ProcessLineStream *stream, const QString &executable, const QStringList &arguments)
{
    const QString taskId = stream->taskId();
    debugLog(kTrace + QStringLiteral("===== START ====="));
    debugLog(kTrace + QStringLiteral("taskId=%1").arg(taskId));
    debugLog(kTrace + QStringLiteral("executable=%1").arg(executable));
    debugLog(kTrace + QStringLiteral("arguments=%1").arg(arguments.join(QLatin1Char(' '))));

    auto *run = new StreamedRun(this, stream, taskId);
    QProcess &process = run->process();
    // The entry exists from the moment of the start, so a cancel that comes before the
    // start has been confirmed still reaches the process. A program that cannot be started
    // takes its entry away again.
    auto entry = std::make_shared<RunningProcess>();
    entry->process = &process;
    run->setEntry(entry);
    m_runningProcesses.insert(taskId, entry);
    connect(&process, &QProcess::started, run, [this, run] {
        debugLog(kTrace + QStringLiteral("pid=%1").arg(run->process().processId()));
        debugLog(kTrace + QStringLiteral("running processes: %1").arg(m_runningProcesses.size()));
    });
    connect(&process, &QProcess::errorOccurred, this, [this, taskId, entry](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart && m_runningProcesses.value(taskId) == entry)
            m_runningProcesses.remove(taskId);
    });
    process.start(executable, arguments);
}

std::shared_ptr<const RunningProcess> ProcessManager::getProcess(const QString &taskId) const
{
    return m_runningProcesses.value(taskId);
}

QCoro::Task<bool> ProcessManager::kill(QString taskId)
{
    const auto entry = m_runningProcesses.value(taskId);
    if (!entry || entry->state != ProcessState::running)
        co_return false;
    const auto grace = m_killGrace; // read now: the runner may be gone after a wait
    QPointer<QProcess> process = entry->process;
    // A program still starting may yet fail to start: then there is nothing to stop, and the
    // run's outcome is that failure, not a cancel.
    if (process && process->state() == QProcess::Starting) {
        ProcessStartWatch watch(process);
        if (!watch.hasSettled())
            co_await qCoro(&watch, &ProcessStartWatch::settled);
    }
    if (!process || process->state() == QProcess::NotRunning || entry->state != ProcessState::running)
        co_return false;
    entry->_cancel();
    terminateProcessTree(*process);
    co_await sleepPrecisely(grace);
    // The process has usually ended by now and its QProcess may be gone with it.
    if (process && process->state() != QProcess::NotRunning)
        killProcessTree(*process);
    co_return true;
}

QCoro::Task<> ProcessManager::killAll()
{
    std::vector<QCoro::Task<bool>> kills;
    for (const QString &taskId : m_runningProcesses.keys())
        kills.push_back(kill(taskId));
    for (auto &task : kills)
        co_await task;
}

QCoro::Task<> ProcessManager::dispose()
{
    QPointer guard(this);
    co_await killAll();
    if (!guard)
        co_return;
    m_runningProcesses.clear();
}

#include "process_manager.moc"
