/*
 * Runs short child processes as coroutines, with at most one tracked per key. run() cancels the
 * key's previous process, enters its own in the table, awaits its start and end, and builds an
 * Outcome from what it left. cancel() and cancelAll() only mark and kill; the run they hit resumes
 * on its own, reads the mark and returns a cancelled outcome to its awaiter.
 */
#include "engine/process/short_runs.h"

#include "base/platform/child_process.h"

#include <QCoro/QCoroProcess>
#include <QCoro/QCoroSignal>
#include <QProcess>

namespace {
const char *const kCancelledProperty = "quorvelCancelled";

void stop(QProcess *process)
{
    if (!process)
        return;
    process->setProperty(kCancelledProperty, true);
    if (process->state() != QProcess::NotRunning)
        killProcessTree(*process);
}
} // namespace

ShortRuns::ShortRuns(QObject *parent)
    : QObject(parent)
{
}

ShortRuns::~ShortRuns()
{
    cancelAll();
}

QCoro::Task<ShortRuns::Outcome> ShortRuns::run(QString program, QStringList arguments, QString key,
                                               std::chrono::milliseconds limit)
{
    cancel(key);
    // This object may be destroyed during a wait below; the guard then keeps the resumed coroutine
    // away from m_running.
    QPointer guard(this);
    // On the frame, so that it lives exactly as long as it is awaited; the table only points.
    QProcess process;
    prepareChildProcess(process);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.setStandardInputFile(QProcess::nullDevice());
    m_running.insert(key, &process);
    Outcome outcome;
    // QCoro's start() waits out its whole 30 s for a program that cannot be started (a tool
    // removed since it was found); the process's own change of state ends the wait at once.
    process.start(program, arguments);
    while (process.state() == QProcess::Starting)
        co_await qCoro(&process, &QProcess::stateChanged);
    outcome.started = !(process.state() == QProcess::NotRunning && process.error() == QProcess::FailedToStart);
    if (outcome.started && !process.property(kCancelledProperty).toBool()) {
        outcome.finished = co_await qCoro(process).waitForFinished(limit);
        if (!outcome.finished) {
            killProcessTree(process);
            co_await qCoro(process).waitForFinished(std::chrono::seconds{5});
        }
    } else if (outcome.started) {
        // Cancelled while still starting, so it is killed without being given its time limit.
        killProcessTree(process);
        co_await qCoro(process).waitForFinished(std::chrono::seconds{5});
    }
    // A newer run under this key may already own the entry; removing that would put it out of
    // reach of cancel().
    if (guard && m_running.value(key) == &process)
        m_running.remove(key);
    outcome.cancelled = process.property(kCancelledProperty).toBool();
    if (!outcome.started) {
        outcome.errorText = process.errorString();
        co_return outcome;
    }
    // A crash or a kill clears finished and leaves exitCode at -1, even when the process ended
    // within the limit.
    if (outcome.finished && process.exitStatus() == QProcess::NormalExit)
        outcome.exitCode = process.exitCode();
    else
        outcome.finished = false;
    outcome.output = process.readAllStandardOutput();
    outcome.errorText = QString::fromUtf8(process.readAllStandardError()).trimmed();
    co_return outcome;
}

void ShortRuns::cancel(const QString &key)
{
    if (const auto at = m_running.find(key); at != m_running.end()) {
        QPointer<QProcess> process = *at;
        m_running.erase(at);
        stop(process);
    }
}

void ShortRuns::cancelAll()
{
    // Emptied first, so a run that resumes during the kills cannot alter the hash being iterated.
    const auto running = std::exchange(m_running, {});
    for (const QPointer<QProcess> &process : running)
        stop(process);
}
