#pragma once

#include <QAbstractListModel>
#include <QStringList>

// The merge list of the edit state as a model: one row per file, in merge order. Every row can
// be dragged to another place.
class MergeListModel final : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Role { PathRole = Qt::UserRole + 1 };

    explicit MergeListModel(QObject *parent = nullptr);

    // Takes the state's list: rows whose path changed are reported as changed, and only a
    // change of the number of files resets the model.
    void setFiles(const QStringList &files);
    const QStringList &files() const { return m_files; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    QStringList m_files;
};
