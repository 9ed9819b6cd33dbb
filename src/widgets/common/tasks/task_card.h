#pragma once

#include "models/enums.h"
#include "widgets/common/rows/row_widget.h"

class ElidedLabel;
class IconButton;
class ProgressBar;
class QLabel;
class TaskStatusIcon;

// One task of the batch queue: its status symbol, the input file's name, a line that depends
// on the status (progress and remaining time, the error, or the status's name), and the
// actions the status allows. The whole card is the drag handle.
class TaskCard final : public RowWidget
{
    Q_OBJECT

public:
    enum class Action { pause, resume, retry, cancel };

    explicit TaskCard(QWidget *parent = nullptr);

    void bind(const QModelIndex &index) override;

    const QString &taskId() const { return m_taskId; }
    TaskStatus status() const { return m_status; }

Q_SIGNALS:
    void actionRequested(const QString &taskId, TaskCard::Action action);

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    IconButton *actionButton(const QString &iconName, const QString &tooltip, const QString &objectName, Action action);
    void recolor();

    QString m_taskId;
    TaskStatus m_status = TaskStatus::pending;
    TaskStatusIcon *m_icon;
    ElidedLabel *m_name;
    QWidget *m_progressArea;
    ProgressBar *m_progress;
    QLabel *m_percent;
    QLabel *m_remaining;
    ElidedLabel *m_error;
    QLabel *m_statusText;
    IconButton *m_pause;
    IconButton *m_resume;
    IconButton *m_retry;
    IconButton *m_cancel;
};
