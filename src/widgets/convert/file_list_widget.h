#pragma once

#include <QTimer>
#include <QWidget>

class DropZone;
class FileListItemDelegate;
class FileListModel;
class FileListProvider;
class IconButton;
class IconLabel;
class QAction;
class QActionGroup;
class QLabel;
class QLineEdit;
class QListView;
class QStackedWidget;
class Spinner;

// The input files of the convert page: a toolbar to select, sort and remove, a search field,
// the list (or a drop zone while it is empty), and a status line with counts and totals. It
// keeps nothing of its own; every change goes to the file list state and comes back from it.
class FileListWidget final : public QWidget
{
    Q_OBJECT

public:
    explicit FileListWidget(FileListProvider &files, QWidget *parent = nullptr);

    QListView *view() const { return m_view; }
    FileListModel *model() const { return m_model; }
    FileListItemDelegate *delegate() const { return m_delegate; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QWidget *buildToolbar();
    QWidget *buildStatusBar();
    void refresh();
    void confirmClear();
    void confirmRemoveSelected();
    void toggleCurrent();
    void addRowCommands();
    void recolor();

    FileListProvider &m_files;
    FileListModel *m_model;
    FileListItemDelegate *m_delegate;
    IconButton *m_selectAll = nullptr;
    IconButton *m_sort = nullptr;
    QActionGroup *m_sortGroup = nullptr;
    IconButton *m_invert = nullptr;
    IconButton *m_removeSelected = nullptr;
    IconButton *m_removeAll = nullptr;
    QLineEdit *m_search = nullptr;
    QAction *m_searchIcon = nullptr;
    QAction *m_clearSearch = nullptr;
    IconLabel *m_noResultIcon = nullptr;
    QStackedWidget *m_stack = nullptr;
    DropZone *m_dropZone = nullptr;
    QListView *m_view = nullptr;
    QWidget *m_statusBar = nullptr;
    QLabel *m_count = nullptr;
    QLabel *m_selected = nullptr;
    Spinner *m_spinner = nullptr;
    QLabel *m_loading = nullptr;
    QLabel *m_totalSize = nullptr;
    QLabel *m_totalDuration = nullptr;
    QTimer m_spinnerTimer;
    int m_spinnerAngle = 0;
};
