#pragma once

#include "models/convert_task.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <memory>
#include <vector>

class ConvertRun;
class ConvertService;
class QTimer;

// Counts of the queue's tasks at one moment. Immutable.
struct QueueStatus
{
    int pending = 0;
    int running = 0; // paused tasks included
    int completed = 0;
    int failed = 0;
    int cancelled = 0;
    int total = 0; // the five above summed

    // "QueueStatus(pending: P, running: R, completed: C, failed: F, total: T)"; the cancelled
    // count is left out of the text.
    QString toString() const;
    friend bool operator==(const QueueStatus &, const QueueStatus &) = default;
};
Q_DECLARE_METATYPE(QueueStatus)

// Runs conversion tasks from a first-in, first-out queue, up to a limit at once (one unless
// told otherwise), keeps the finished ones, and lets the user cancel, retry, pause, resume
// and reorder them. Every change is reported twice: the changed task on taskUpdated, fresh
// counts on statusChanged.
class TaskQueueService final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TaskQueueService)

public:
    using TaskPtr = std::shared_ptr<ConvertTask>;

    explicit TaskQueueService(ConvertService &convertService, QObject *parent = nullptr);
    ~TaskQueueService() override;

    int maxConcurrentTasks() const { return m_maxConcurrentTasks; }
    // At least 1. A higher limit starts waiting tasks at once; a lower one lets the running
    // tasks finish and starts no new one until fewer than the limit run.
    void setMaxConcurrentTasks(int limit);

    // Waiting tasks in queue order, then the running (and paused) ones, then the finished ones.
    QList<TaskPtr> allTasks() const;
    QList<TaskPtr> runningTasks() const;
    QueueStatus status() const;

    // Puts new tasks at the end of the queue, in the order given, and starts as many as the
    // limit allows. A task already in the queue, running or waiting, is not added twice.
    void enqueue(const QList<TaskPtr> &tasks);

    // A waiting task goes straight to the finished list; a running one has its FFmpeg stopped
    // first, and the next waiting task starts.
    QCoro::Task<> cancelTask(QString taskId);
    // Stop means stop: every waiting task ends cancelled at once, then every running one is
    // stopped; nothing new starts meanwhile. Completes when each running FFmpeg has been asked
    // to stop.
    QCoro::Task<> cancelAll();
    // Queues a failed or cancelled task again (the same record, same id); anything else is left.
    void retryTask(const QString &taskId);
    // Status only: FFmpeg keeps running and progress keeps arriving.
    void pauseTask(const QString &taskId);
    void resumeTask(const QString &taskId);
    // Moves a waiting task; indexes outside the queue change nothing.
    void reorder(int oldIndex, int newIndex);

Q_SIGNALS:
    void statusChanged(const QueueStatus &status);
    void taskUpdated(const std::shared_ptr<ConvertTask> &task);

private:
    // One started task and its subscription to the conversion's event stream. The serial tells
    // a run apart from a later run of the same (retried) task.
    struct Running
    {
        TaskPtr task;
        std::unique_ptr<ConvertRun> run;
        quint64 serial = 0;
    };

    void startTasks();
    void startTask(TaskPtr task);
    void onProgress(quint64 serial, const ConvertProgress &progress);
    void onError(quint64 serial, std::exception_ptr error);
    void onFinished(quint64 serial);
    void finishTask(const TaskPtr &task);
    Running *findRunning(const QString &taskId);
    bool holds(const TaskPtr &task) const;
    Running *findRunningBySerial(quint64 serial);
    QCoro::Task<> runEnded(quint64 serial);
    void keepUntilEnded(const QString &taskId, std::unique_ptr<ConvertRun> run);
    void stopStrays();
    QCoro::Task<> stopStray(QString taskId);
    void dropRun(std::unique_ptr<ConvertRun> run);
    void announce(const TaskPtr &task);
    void report();

    ConvertService &m_convertService;
    int m_maxConcurrentTasks = 1;
    QList<TaskPtr> m_pendingQueue;
    std::vector<Running> m_runningTasks; // in order of starting
    QList<TaskPtr> m_finishedTasks; // in order of finishing
    // Runs whose FFmpeg could not be stopped when their task was cancelled (it had not started
    // yet): they are kept, stopped as soon as they show life, and hold their place until they
    // end, so a retried task never runs beside its own leftover process.
    std::vector<std::pair<QString, std::unique_ptr<ConvertRun>>> m_strays;
    QTimer *m_strayTimer;
    quint64 m_nextSerial = 1;
};
