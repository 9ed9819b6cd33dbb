#pragma once

#include "widgets/common/tasks/task_card.h"

#include <QWidget>

class ConvertProvider;
class IconLabel;
class QLabel;
class QPushButton;
class QStackedWidget;
class TaskListProgress;

// The right side of the convert page once work has begun: the tasks of the batch with their
// progress, a way back to the settings and, when everything has ended, to a new batch.
class ProgressPanel final : public QWidget
{
    Q_OBJECT

public:
    explicit ProgressPanel(ConvertProvider &convert, QWidget *parent = nullptr);

    TaskListProgress *taskList() const { return m_list; }

Q_SIGNALS:
    void settingsRequested();
    // After the finished tasks were cleared.
    void newConversionStarted();

protected:
    void changeEvent(QEvent *event) override;

private:
    void act(const QString &taskId, TaskCard::Action action);
    void refresh();

    ConvertProvider &m_convert;
    QStackedWidget *m_stack;
    QLabel *m_title;
    QPushButton *m_newConversion;
    TaskListProgress *m_list;
    IconLabel *m_tray = nullptr;
};
