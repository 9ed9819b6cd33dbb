#pragma once

#include "widgets/common/tasks/task_card.h"

#include <QList>
#include <QTimer>
#include <QWidget>

#include <memory>

class ConvertTask;
class IconLabel;
class Pill;
class ProgressBar;
class QLabel;
class RowListView;
class TaskListModel;

// The tasks of the current batch: a summary by status, the share finished, and one card per
// task in a list of its own that scrolls. The cards follow a task list model, so a progress
// tick of one task rebinds that card and nothing else.
class TaskListProgress final : public QWidget
{
    Q_OBJECT

public:
    using TaskPtr = std::shared_ptr<ConvertTask>;

    explicit TaskListProgress(QWidget *parent = nullptr);

    void setTasks(const QList<TaskPtr> &tasks);
    // The cards in list order.
    QList<TaskCard *> cards() const;

Q_SIGNALS:
    void actionRequested(const QString &taskId, TaskCard::Action action);

protected:
    void changeEvent(QEvent *event) override;

private:
    void recolor();
    void turnSpinners();

    QWidget *m_empty;
    IconLabel *m_emptyIcon;
    QLabel *m_emptyText;
    QWidget *m_content;
    Pill *m_running;
    Pill *m_pending;
    Pill *m_completed;
    Pill *m_failed;
    QLabel *m_overall;
    ProgressBar *m_overallBar;
    TaskListModel *m_model;
    RowListView *m_list;
    QTimer m_spinnerTimer;
};
