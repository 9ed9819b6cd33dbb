/*
 * Holds a copy of the provider's filtered files and turns each change of the provider into the
 * least news the view needs. sync compares the fresh list with the copy: other ids or another
 * order reset the model, while the same ids lead to dataChanged for the rows that differ. The view
 * reads the copy, so its rows stay consistent between two syncs. Thumbnails are looked up when a
 * row's data is asked for and announced again when their provider reports a path.
 */
#include "widgets/convert/file_list_model.h"

#include "providers/file_list_provider.h"
#include "providers/thumbnail_provider.h"
#include "widgets/convert/file_list_item.h"

namespace {

// Compares what can change while the id stays the same. Anything further that the delegate starts
// to paint has to be added here, or its change would not repaint the row.
bool sameRow(const FileItem &a, const FileItem &b)
{
    return a.mediaInfo() == b.mediaInfo() && a.isSelected() == b.isSelected() && a.isLoading() == b.isLoading()
        && a.error() == b.error();
}

bool sameFiles(const QList<FileItem> &a, const QList<FileItem> &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a.at(i).id() != b.at(i).id())
            return false;
    return true;
}

} // namespace

FileListModel::FileListModel(FileListProvider &files, QObject *parent)
    : QAbstractListModel(parent)
    , m_files(files)
    , m_items(files.filteredFiles())
{
    connect(&m_files, &FileListProvider::changed, this, &FileListModel::sync);
}

int FileListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_items.size());
}

QVariant FileListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_items.size())
        return {};
    const FileItem &file = m_items.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return file.fileName();
    case Qt::ToolTipRole: {
        // The row cuts what does not fit; the tooltip keeps all of it, and the whole probe error.
        QString tip = file.path();
        if (file.error())
            tip += QLatin1Char('\n') + *file.error();
        else if (const QStringList details = FileListItemDelegate::detailItems(file); !details.isEmpty())
            tip += QLatin1Char('\n') + details.join(QStringLiteral(" · "));
        return tip;
    }
    case Qt::AccessibleTextRole:
        return FileListItemDelegate::accessibleText(file);
    case Qt::CheckStateRole:
        return file.isSelected() ? Qt::Checked : Qt::Unchecked;
    case idRole:
        return file.id();
    case thumbnailRole:
        // Asked for as the row is painted: only the rows on screen cost an FFmpeg run.
        if (m_thumbnails) {
            if (const auto image = m_thumbnails->thumbnail(file.path(), file.mediaInfo()))
                return *image;
        }
        return {};
    default:
        return {};
    }
}

void FileListModel::setThumbnails(ThumbnailProvider *thumbnails)
{
    m_thumbnails = thumbnails;
    if (!thumbnails)
        return;
    connect(thumbnails, &ThumbnailProvider::thumbnailChanged, this, [this](const QString &path) {
        for (qsizetype row = 0; row < m_items.size(); ++row) {
            if (m_items.at(row).path() == path)
                Q_EMIT dataChanged(index(int(row)), index(int(row)), {thumbnailRole});
        }
    });
    if (!m_items.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(m_items.size() - 1)), {thumbnailRole});
}

void FileListModel::sync()
{
    QList<FileItem> next = m_files.filteredFiles();
    if (!sameFiles(m_items, next)) {
        beginResetModel();
        m_items = std::move(next);
        endResetModel();
        return;
    }
    // Neighbouring changed rows go out as one range: selecting all is one signal, not ten
    // thousand.
    qsizetype first = -1;
    // Runs one step past the last row, where changed is false, so that a run reaching the end is
    // closed too. With rows 2, 3 and 5 of 6 changed, the signals cover 2 to 3 (sent at row 4) and
    // 5 (sent at row 6).
    for (qsizetype row = 0; row <= next.size(); ++row) {
        const bool changed = row < next.size() && !sameRow(m_items.at(row), next.at(row));
        if (changed && first < 0)
            first = row;
        if (!changed && first >= 0) {
            // The copy is updated before the signal, because the view may read the new data while
            // handling it.
            for (qsizetype i = first; i < row; ++i)
                m_items[i] = next.at(i);
            Q_EMIT dataChanged(index(static_cast<int>(first)), index(static_cast<int>(row - 1)));
            first = -1;
        }
    }
}
