#pragma once

#include <QHash>
#include <QList>
#include <QTimer>
#include <QWidget>

#include <memory>

class ConvertTask;
class IconLabel;
class Pill;
class ProgressBar;
class QLabel;
class QVBoxLayout;
class ConvertTaskCard;

// The tasks of the current batch: a summary by status, the share finished, and one card per
// task. Cards are kept per task and updated in place, so a progress tick of one task repaints
// that card and nothing else.
class TaskListProgress final : public QWidget
{
    Q_OBJECT

public:
    using TaskPtr = std::shared_ptr<ConvertTask>;

    explicit TaskListProgress(QWidget *parent = nullptr);

    void setTasks(const QList<TaskPtr> &tasks);
    QList<ConvertTaskCard *> cards() const;

Q_SIGNALS:
    void cancelRequested(const TaskPtr &task);
    void removeRequested(const TaskPtr &task);
    void retryRequested(const TaskPtr &task);
    void revealRequested(const TaskPtr &task);

protected:
    void changeEvent(QEvent *event) override;

private:
    ConvertTaskCard *cardFor(const TaskPtr &task);
    void placeCards(const QList<TaskPtr> &tasks);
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
    QVBoxLayout *m_cardColumn;
    QHash<QString, ConvertTaskCard *> m_cards;
    QList<TaskPtr> m_tasks;
    QTimer m_spinnerTimer;
};
