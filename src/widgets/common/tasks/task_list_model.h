#pragma once

#include "models/enums.h"

#include <QAbstractListModel>
#include <QStringList>

#include <chrono>
#include <memory>
#include <optional>

class ConvertTask;

// Conversion tasks as a model, one row per task in the order given: the batch queue's and the
// convert page's lists alike. A progress tick changes one row; only a change of which tasks
// are shown, or of their order, resets the model. Where the order can be changed, only waiting
// ("queued") tasks can be dragged to another place.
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
        OutputPathRole, // empty for a file refused before it became a conversion
        StageRole, // what the running task does now ("2단계 중 1단계"); may be empty
        NotesRole, // QStringList: what a finished task should tell beyond its status
    };

    explicit TaskListModel(QObject *parent = nullptr);

    void setTasks(const QList<std::shared_ptr<ConvertTask>> &tasks);
    // Whether waiting tasks may be dragged to another place (the batch queue's order).
    void setReorderable(bool reorderable) { m_reorderable = reorderable; }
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
        QString outputPath;
        QString stage;
        QStringList notes;
        bool operator==(const Row &) const = default;
    };

    QList<Row> m_rows;
    bool m_reorderable = true;
};
