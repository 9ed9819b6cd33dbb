#pragma once

#include "models/enums.h"
#include "services/task_queue_service.h"

#include <QCoro/QCoroTask>
#include <QMetaObject>
#include <QObject>

#include <memory>
#include <optional>

// The state behind the batch-jobs dialog: mirrors the task queue's latest counts, keeps the
// page's status filter and derives the batch's progress figures. Notifies on every change
// the queue reports and when the filter changes; the forwarded actions notify through the
// queue's own events.
class QueueProvider final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QueueProvider)

public:
    using TaskPtr = std::shared_ptr<ConvertTask>;

    explicit QueueProvider(TaskQueueService &queue, QObject *parent = nullptr);
    ~QueueProvider() override;

    QList<TaskPtr> allTasks() const;
    QList<TaskPtr> filteredTasks() const;
    QList<TaskPtr> runningTasks() const;
    const QueueStatus &status() const { return m_status; }
    const std::optional<TaskStatus> &statusFilter() const { return m_statusFilter; }

    // Finished tasks count whole, running (and paused) ones by their progress; 0 … 1.
    double overallProgress() const;
    int overallProgressPercent() const;
    bool isProcessing() const { return m_status.running >= 1; }
    bool isComplete() const { return m_status.pending == 0 && m_status.running == 0 && m_status.total >= 1; }
    bool isEmpty() const { return m_status.total == 0; }

    void setStatusFilter(std::optional<TaskStatus> filter);

    void reorderTask(int oldIndex, int newIndex);
    QCoro::Task<> cancelTask(QString taskId);
    void retryTask(const QString &taskId);
    void pauseTask(const QString &taskId);
    void resumeTask(const QString &taskId);

    // Stops listening to the queue; the registry releases the object afterwards.
    void dispose();

Q_SIGNALS:
    void changed();

private:
    TaskQueueService &m_queue;
    QueueStatus m_status;
    std::optional<TaskStatus> m_statusFilter;
    QMetaObject::Connection m_statusSubscription;
    QMetaObject::Connection m_taskSubscription;
};
