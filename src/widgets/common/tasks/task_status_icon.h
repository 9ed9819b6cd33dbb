#pragma once

#include "models/enums.h"

#include <QWidget>

// A task's status as a symbol (24 units unless told): a clock while it waits, a ring filled to its progress
// while it runs, then pause, check, exclamation mark or a crossed circle, each in its colour.
class TaskStatusIcon final : public QWidget
{
    Q_OBJECT

public:
    explicit TaskStatusIcon(QWidget *parent = nullptr, int size = 24);

    void setStatus(TaskStatus status, double progress);
    TaskStatus status() const { return m_status; }

    // The Material Icons name drawn for a status; empty for the progress ring of a running task.
    static QString iconName(TaskStatus status);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TaskStatus m_status = TaskStatus::pending;
    double m_progress = 0.0;
};
