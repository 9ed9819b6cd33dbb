#pragma once

#include "engine/process/process_types.h"

#include <QCoro/QCoroTask>
#include <QMap>
#include <QObject>
#include <QStringList>

#include <chrono>
#include <memory>

class ProcessLineStream;

// Starts the external tools as child processes, directly with an argument list (never
// through a shell). `run` waits for the end; `runWithStream` delivers output lines as they
// arrive and keeps the process in a table under its task id so it can be killed by that id.
class ProcessManager final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ProcessManager)

public:
    static constexpr std::chrono::seconds kDefaultTimeout{600};
    static constexpr std::chrono::seconds kDefaultKillGrace{5};

    explicit ProcessManager(QObject *parent = nullptr);
    ~ProcessManager() override;

    // Never fails: a time-out or a failure comes back with exit code -1 and the reason in
    // `stderrText`.
    QCoro::Task<ProcessResult> run(QString executable, QStringList arguments,
                                   std::chrono::microseconds timeout = kDefaultTimeout);

    std::unique_ptr<ProcessLineStream> runWithStream(QString executable, QStringList arguments, QString taskId);

    std::shared_ptr<const RunningProcess> getProcess(const QString &taskId) const;
    const QMap<QString, std::shared_ptr<RunningProcess>> &runningProcesses() const { return m_runningProcesses; }

    // Terminates, waits the grace period, then force-kills. True only for a running entry.
    QCoro::Task<bool> kill(QString taskId);
    QCoro::Task<> killAll();
    QCoro::Task<> dispose();

    // The pause between the terminate and the force-kill signal.
    void setKillGracePeriod(std::chrono::milliseconds grace) { m_killGrace = grace; }

private:
    friend class ProcessLineStream;
    void launch(ProcessLineStream *stream, const QString &executable, const QStringList &arguments);

    QMap<QString, std::shared_ptr<RunningProcess>> m_runningProcesses;
    std::chrono::milliseconds m_killGrace = kDefaultKillGrace;
};
