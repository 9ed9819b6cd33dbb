#pragma once

#include "providers/edit_provider.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QWidget>

class AppContext;
class EditOutcomeBar;
class MergePanel;
class ChipRow;
class QStackedWidget;
class ResizePanel;
class RotateFlipPanel;
class SpeedPanel;
class TrimPanel;

// The page of single edits on one file: trim, rotate and flip, resize, speed, and the merge of
// several files. Without a file it shows only a place to choose one. Every control writes
// through the edit state; the page keeps the tab shown and, for the outcome line, which
// operation each of its edits was.
class QAction;

class EditPage final : public QWidget
{
    Q_OBJECT

public:
    enum class Operation { trim, rotate, flip, resize, speed, merge };

    explicit EditPage(AppContext &context, QWidget *parent = nullptr);

    // Opens the file picker and makes the chosen file the current one.
    void openFile();
    // The same as a command (Ctrl+O while the page is shown), for the toolbar and the keyboard.
    QAction *openFileAction() const { return m_openFile; }

    int selectedTab() const { return m_selectedTab; }
    void setSelectedTab(int index);
    void refresh();

private:
    QWidget *makeNoFileView();
    QWidget *makeFileView();
    void start(Operation operation, MergeMode merge = MergeMode::copy);
    QCoro::Task<> follow(Operation operation, QCoro::Task<EditProvider::TaskPtr> edit);
    void refreshOutcome();

    AppContext &m_context;
    EditProvider &m_edit;
    QAction *m_openFile;
    int m_selectedTab = 0;
    QStackedWidget *m_views = nullptr;
    ChipRow *m_tabChips;
    QStackedWidget *m_tabs = nullptr;
    TrimPanel *m_trim = nullptr;
    RotateFlipPanel *m_rotateFlip = nullptr;
    ResizePanel *m_resize = nullptr;
    SpeedPanel *m_speed = nullptr;
    MergePanel *m_merge = nullptr;
    EditOutcomeBar *m_outcome = nullptr;
    QList<Operation> m_running; // started from here and not ended, oldest first
    QHash<QString, Operation> m_ended; // task id → operation
};
