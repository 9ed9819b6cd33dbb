#pragma once

#include <QWidget>

class AppContext;
class QAction;
class ConvertPage;
class EditPage;
class QLabel;
class QStackedWidget;
class ToolbarButton;

// The row above the page: the page's title, a divider and the page's actions. Labels,
// enablement and highlights are set from the state objects on every change, never rebuilt.
class WindowsToolBar final : public QWidget
{
    Q_OBJECT

public:
    WindowsToolBar(AppContext &context, ConvertPage &convertPage, EditPage &editPage, QWidget *parent = nullptr);

    void setPageIndex(int index);
    // The window's commands the toolbar shows beside the pages' own.
    void bindWindowCommands(QAction *batch, QAction *plugins);
    // Sets the looks the commands do not carry: the panel shown now, the start's emphasis, the
    // plugins' hourglass while they load.
    void refresh();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *convertActions();
    QWidget *editActions();
    QWidget *settingsActions();
    ToolbarButton *button(const QString &iconName, const QString &text, const QString &objectName, QWidget *parent);

    AppContext &m_context;
    ConvertPage &m_convertPage;
    EditPage &m_editPage;
    QLabel *m_title;
    QStackedWidget *m_actions;
    ToolbarButton *m_settingsPanel = nullptr;
    ToolbarButton *m_progressPanel = nullptr;
    ToolbarButton *m_batch = nullptr;
    ToolbarButton *m_start = nullptr;
    ToolbarButton *m_stop = nullptr;
    ToolbarButton *m_plugins = nullptr;
    QLabel *m_editHint = nullptr;
};
