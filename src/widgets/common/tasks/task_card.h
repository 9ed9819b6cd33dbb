#pragma once

#include "models/enums.h"
#include "widgets/common/rows/row_widget.h"

class ElidedLabel;
class IconButton;
class ProgressBar;
class QLabel;
class Spinner;
class TaskStatusIcon;

// One conversion task, in the convert page's progress list and in the batch dialog alike: its
// status symbol, the input file's name, what the status calls for (progress and remaining
// time, the error, the notes of a finished task, or the status's name) and the actions the
// status allows. The two lists differ only in what their layouts fix: the progress list names
// the output and offers remove and reveal, the batch list names the status and offers pause
// and resume; `Kind` says which.
class TaskCard final : public RowWidget
{
    Q_OBJECT

public:
    enum class Kind { progressList, batchList };
    enum class Action { pause, resume, cancel, retry, remove, reveal };
    Q_ENUM(Action)

    explicit TaskCard(Kind kind, QWidget *parent = nullptr);

    // Whether a card of `kind` offers `action` for a task in `status`: the one rule both lists
    // and their tests read.
    static bool offers(Kind kind, Action action, TaskStatus status);

    void bind(const QModelIndex &index) override;

    const QString &taskId() const { return m_taskId; }
    TaskStatus status() const { return m_status; }
    // Turns the running task's spinner one step; the list calls it for the cards in sight.
    void advanceSpinner();

Q_SIGNALS:
    void actionRequested(const QString &taskId, TaskCard::Action action);

protected:
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    IconButton *actionButton(Action action);
    void recolor();
    void fitError();

    Kind m_kind;
    QString m_taskId;
    TaskStatus m_status = TaskStatus::pending;
    QString m_errorText;
    TaskStatusIcon *m_icon;
    Spinner *m_spinner;
    ElidedLabel *m_name;
    ElidedLabel *m_output;
    QWidget *m_progressArea;
    ProgressBar *m_progress;
    QLabel *m_percent;
    ElidedLabel *m_stage;
    QLabel *m_remaining;
    QLabel *m_error;
    QLabel *m_statusText;
    QLabel *m_notes;
    QList<std::pair<Action, IconButton *>> m_actions;
};
