#pragma once

#include "widgets/common/rows/row_widget.h"

class ElidedLabel;
class IconButton;
class IconLabel;
class QLabel;

// One file of the merge list: a drag handle, a film symbol, the file name with its place in
// the merge order under it ("2번째"), and a remove button.
class MergeRow final : public RowWidget
{
    Q_OBJECT

public:
    explicit MergeRow(QWidget *parent = nullptr);

    void bind(const QModelIndex &index) override;
    QWidget *dragHandle() override;

    const QString &path() const { return m_path; }

Q_SIGNALS:
    void removeRequested(const QString &path);

protected:
    void changeEvent(QEvent *event) override;

private:
    void recolor();

    QString m_path;
    IconButton *m_handle;
    IconLabel *m_film = nullptr;
    QLabel *m_picture; // the file's small picture, in place of the film symbol once made
    ElidedLabel *m_name;
    QLabel *m_position;
    IconButton *m_remove;
};
