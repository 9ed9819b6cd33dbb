/*
 * Combines the queue's counts with the progress of its running tasks into one figure, and narrows
 * the task list by an optional status. Queue signals refresh the copied counts and are passed on
 * as changed(). Reorder, cancel, retry, pause and resume go straight to the queue; their effect
 * comes back through those same signals.
 */
#include "providers/queue_provider.h"

#include <QPointer>

#include <cmath>

QueueProvider::QueueProvider(TaskQueueService &queue, QObject *parent)
    : QObject(parent)
    , m_queue(queue)
{
    m_statusSubscription = connect(&m_queue, &TaskQueueService::statusChanged, this, [this](const QueueStatus &status) {
        m_status = status;
        Q_EMIT changed();
    });
    // A changed task alters no count, but the progress shown for running tasks must follow.
    m_taskSubscription = connect(&m_queue, &TaskQueueService::taskUpdated, this, [this] { Q_EMIT changed(); });
    // The signal reports later changes, so the counts as they stand now are fetched once.
    m_status = m_queue.status();
}

QueueProvider::~QueueProvider()
{
    dispose();
}

QList<QueueProvider::TaskPtr> QueueProvider::allTasks() const
{
    return m_queue.allTasks();
}

QList<QueueProvider::TaskPtr> QueueProvider::filteredTasks() const
{
    QList<TaskPtr> tasks = m_queue.allTasks();
    if (m_statusFilter) {
        const TaskStatus wanted = *m_statusFilter;
        tasks.removeIf([wanted](const TaskPtr &task) { return task->status != wanted; });
    }
    return tasks;
}

QList<QueueProvider::TaskPtr> QueueProvider::runningTasks() const
{
    return m_queue.runningTasks();
}

double QueueProvider::overallProgress() const
{
    if (m_status.total == 0)
        return 0.0;
    // With 4 tasks, one completed, one failed and one running at 0.5, this gives 2.5 / 4 = 0.625.
    double done = m_status.completed + m_status.failed + m_status.cancelled;
    for (const auto &task : m_queue.runningTasks())
        done += task->progress;
    return done / m_status.total;
}

int QueueProvider::overallProgressPercent() const
{
    // lround rounds halves away from zero, so 0.625 shows as 63.
    return static_cast<int>(std::lround(overallProgress() * 100.0));
}

void QueueProvider::setStatusFilter(std::optional<TaskStatus> filter)
{
    if (filter == m_statusFilter)
        return;
    m_statusFilter = filter;
    Q_EMIT changed();
}

void QueueProvider::reorderTask(int oldIndex, int newIndex)
{
    m_queue.reorder(oldIndex, newIndex);
}

// The id is taken by value because a reference could dangle once the coroutine suspends.
QCoro::Task<> QueueProvider::cancelTask(QString taskId)
{
    // The queue outlives this object; nothing of this object is touched after the wait.
    co_await m_queue.cancelTask(std::move(taskId));
}

void QueueProvider::retryTask(const QString &taskId)
{
    m_queue.retryTask(taskId);
}

void QueueProvider::pauseTask(const QString &taskId)
{
    m_queue.pauseTask(taskId);
}

void QueueProvider::resumeTask(const QString &taskId)
{
    m_queue.resumeTask(taskId);
}

void QueueProvider::dispose()
{
    // Disconnecting twice is harmless, which matters because the destructor calls this again after
    // an explicit dispose().
    disconnect(m_statusSubscription);
    disconnect(m_taskSubscription);
}
