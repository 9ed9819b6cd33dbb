#pragma once

#include <QWidget>

class DropZone;
class EditProvider;
class ThumbnailProvider;
class Notice;
class MergeListModel;
class QPushButton;
class RowListView;
class ToolbarButton;

// The "병합" tab: the files to join end to end, in an order the user arranges by dragging,
// and the button that merges them. Without files it shows a drop zone instead of the list.
class MergePanel final : public QWidget
{
    Q_OBJECT

public:
    // Where the rows' pictures come from; without one, every row shows the film symbol.
    void setThumbnails(ThumbnailProvider *thumbnails);
    explicit MergePanel(EditProvider &edit, QWidget *parent = nullptr);

    void refresh();
    // Opens the picker for several files and adds each chosen one, in the picker's order.
    void addFiles();

    RowListView &list() const { return *m_list; }

Q_SIGNALS:
    void applyRequested();
    // The files cannot be joined as they are; the user asked to join them re-encoded.
    void reencodeRequested();

private:
    EditProvider &m_edit;
    ThumbnailProvider *m_thumbnails = nullptr;
    MergeListModel *m_model;
    DropZone *m_dropZone;
    QWidget *m_listArea;
    RowListView *m_list;
    ToolbarButton *m_apply;
    Notice *m_refusal;
    QPushButton *m_reencode;
};
