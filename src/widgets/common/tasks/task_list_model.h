#pragma once

#include "models/enums.h"

#include <QAbstractListModel>

#include <chrono>
#include <memory>
#include <optional>

class ConvertTask;

// The batch queue's shown tasks as a model, one row per task in the queue state's order. A
// progress tick changes one row; only a change of which tasks are shown, or of their order,
// resets the model. Only waiting ("queued") tasks can be dragged to another place.
class TaskListModel final : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Role {
        TaskIdRole = Qt::UserRole + 1,
        InputPathRole,
        StatusRole, // the TaskStatus's index
        ProgressRole, // 0 … 1
        RemainingRole, // microseconds as qint64; invalid when unknown
        ErrorRole, // text; invalid when none
    };

    explicit TaskListModel(QObject *parent = nullptr);

    void setTasks(const QList<std::shared_ptr<ConvertTask>> &tasks);
    TaskStatus statusAt(int row) const;
    QString taskIdAt(int row) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    // A copy of what a row shows: the tasks change in place, so only a copy tells what changed.
    struct Row
    {
        QString id;
        QString inputPath;
        TaskStatus status = TaskStatus::pending;
        double progress = 0.0;
        std::optional<std::chrono::microseconds> remaining;
        std::optional<QString> error;
        bool operator==(const Row &) const = default;
    };

    QList<Row> m_rows;
};
