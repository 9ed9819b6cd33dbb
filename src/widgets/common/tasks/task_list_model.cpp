/*
 * Keeps one copied row per task and answers views from those copies. setTasks() compares new
 * copies with old ones to choose between a full reset and single dataChanged() signals; data() and
 * flags() then serve what m_rows holds.
 */
#include "widgets/common/tasks/task_list_model.h"

#include "models/convert_task.h"
#include "widgets/common/rows/display_file_name.h"

TaskListModel::TaskListModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

void TaskListModel::setTasks(const QList<std::shared_ptr<ConvertTask>> &tasks)
{
    QList<Row> rows;
    rows.reserve(tasks.size());
    // The values are matched to Row's fields by position, so both orders must stay the same.
    for (const auto &task : tasks)
        rows.append({task->id, task->inputPath, task->status, task->progress, task->eta, task->errorMessage,
                     task->outputPath, task->stage, task->notes});
    // Going from tasks a, b to b, a resets the model. With the same ids in the same order only
    // rows that differ are signalled, and two empty lists signal nothing.
    bool sameTasks = rows.size() == m_rows.size();
    for (qsizetype i = 0; sameTasks && i < rows.size(); ++i)
        sameTasks = rows[i].id == m_rows[i].id;
    if (!sameTasks) {
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
        return;
    }
    for (int i = 0; i < rows.size(); ++i) {
        if (rows[i] != m_rows[i]) {
            // Stored before the signal, so a view that reads the row in response gets the new
            // values.
            m_rows[i] = rows[i];
            Q_EMIT dataChanged(index(i), index(i));
        }
    }
}

// A row out of range reads as pending, so the result alone does not prove that the row exists.
TaskStatus TaskListModel::statusAt(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows[row].status : TaskStatus::pending;
}

QString TaskListModel::taskIdAt(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows[row].id : QString();
}

int TaskListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

QVariant TaskListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row &row = m_rows[index.row()];
    switch (role) {
    case Qt::DisplayRole:
        return displayFileName(row.inputPath);
    case TaskIdRole:
        return row.id;
    case InputPathRole:
        return row.inputPath;
    case StatusRole:
        return enumIndex(row.status);
    case ProgressRole:
        return row.progress;
    case RemainingRole:
        // The fixed type lets readers use toLongLong(); an unset estimate stays distinct from
        // zero.
        return row.remaining ? QVariant(static_cast<qint64>(row.remaining->count())) : QVariant();
    case ErrorRole:
        return row.error ? QVariant(*row.error) : QVariant();
    case OutputPathRole:
        return row.outputPath;
    case StageRole:
        return row.stage;
    case NotesRole:
        return row.notes;
    default:
        return {};
    }
}

Qt::ItemFlags TaskListModel::flags(const QModelIndex &index) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled;
    if (m_reorderable && m_rows[index.row()].status == TaskStatus::queued)
        flags |= Qt::ItemIsDragEnabled;
    return flags;
}
