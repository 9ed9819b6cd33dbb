/*
 * Serves the merge rows from an ordered list of paths and two lookups keyed by path, so a new
 * order needs no change to details or pictures. Each setter compares first and signals only on a
 * difference, which makes repeated calls with the same data cheap.
 */
#include "widgets/edit/merge_list_model.h"

#include "widgets/common/rows/display_file_name.h"

MergeListModel::MergeListModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

void MergeListModel::setFiles(const QStringList &files)
{
    // A new order of equal length is reported row by row: [a, b, c] to [b, c, a] signals three
    // rows without a reset.
    if (files.size() != m_files.size()) {
        beginResetModel();
        m_files = files;
        endResetModel();
        return;
    }
    for (int i = 0; i < files.size(); ++i) {
        if (files[i] != m_files[i]) {
            m_files[i] = files[i];
            // Names no roles, because a new path changes the name, the details and the picture at
            // once.
            Q_EMIT dataChanged(index(i), index(i));
        }
    }
}

void MergeListModel::setDetails(const QHash<QString, QString> &details)
{
    if (details == m_details)
        return;
    m_details = details;
    // One signal spans all rows; an empty list has no last row to name.
    if (!m_files.isEmpty())
        Q_EMIT dataChanged(index(0), index(static_cast<int>(m_files.size()) - 1), {DetailsRole});
}

void MergeListModel::setThumbnails(const QHash<QString, QString> &thumbnails)
{
    if (thumbnails == m_thumbnails)
        return;
    m_thumbnails = thumbnails;
    if (!m_files.isEmpty())
        Q_EMIT dataChanged(index(0), index(static_cast<int>(m_files.size()) - 1), {ThumbnailRole});
}

int MergeListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_files.size());
}

QVariant MergeListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_files.size())
        return {};
    const QString &path = m_files[index.row()];
    switch (role) {
    case Qt::DisplayRole:
        return displayFileName(path);
    case Qt::ToolTipRole:
    case PathRole:
        return path;
    case DetailsRole:
        // A path without an entry gives an empty string.
        return m_details.value(path);
    case ThumbnailRole:
        return m_thumbnails.value(path);
    default:
        return {};
    }
}

Qt::ItemFlags MergeListModel::flags(const QModelIndex &index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsDragEnabled : Qt::NoItemFlags;
}
