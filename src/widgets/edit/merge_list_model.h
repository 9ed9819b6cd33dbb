#pragma once

#include <QAbstractListModel>
#include <QHash>
#include <QStringList>

// The merge list of the edit state as a model: one row per file, in merge order. Every row can
// be dragged to another place.
class MergeListModel final : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Role { PathRole = Qt::UserRole + 1, DetailsRole, ThumbnailRole };

    explicit MergeListModel(QObject *parent = nullptr);

    // Takes the state's list: rows whose path changed are reported as changed, and only a
    // change of the number of files resets the model.
    void setFiles(const QStringList &files);
    const QStringList &files() const { return m_files; }
    // What each file holds ("h264 640x360 30fps · aac 48kHz · 0:00:05.0"), by path; rows whose
    // text changed are reported as changed.
    void setDetails(const QHash<QString, QString> &details);
    // The small picture of each file that has one, by path.
    void setThumbnails(const QHash<QString, QString> &thumbnails);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    QStringList m_files;
    QHash<QString, QString> m_details;
    QHash<QString, QString> m_thumbnails;
};
