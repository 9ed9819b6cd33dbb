#pragma once

#include "models/file_item.h"

#include <QAbstractListModel>
#include <QList>

class FileListProvider;
class ThumbnailProvider;

// The searched and sorted files of the file list state, as rows of a list view. When the
// state changes but the rows stay the same files in the same order (a probe finished, a
// selection flipped), only the rows that differ are announced, so the view repaints those
// and keeps its scroll position; otherwise the rows are laid out anew.
class FileListModel final : public QAbstractListModel
{
    Q_OBJECT

public:
    // thumbnailRole: the path of the row's small picture, once made (asking for it first).
    enum Role { idRole = Qt::UserRole + 1, thumbnailRole };

    explicit FileListModel(FileListProvider &files, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    const FileItem &item(int row) const { return m_items.at(row); }

    // Reads the state again; connected to its changed signal.
    void sync();
    // Where the rows' pictures come from; without one, every row shows its kind's icon.
    void setThumbnails(ThumbnailProvider *thumbnails);

private:
    FileListProvider &m_files;
    QList<FileItem> m_items;
    ThumbnailProvider *m_thumbnails = nullptr;
};
