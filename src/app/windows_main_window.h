#pragma once

#include <QMainWindow>

class AppContext;
class QAction;
class ConvertPage;
class EditPage;
class FfmpegWarningBanner;
class NavigationPane;
class QStackedWidget;
class SettingsPage;
class WindowsToolBar;

// The application's only window: the navigation pane, the toolbar of the page shown, the
// FFmpeg warning banner and the three pages, which all live as long as the window so that a
// page keeps its state while another is shown. It opens the batch and plugin dialogs and the
// installation dialog.
class WindowsMainWindow final : public QMainWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WindowsMainWindow)

public:
    static constexpr QSize kMinimumSize{980, 640};

    explicit WindowsMainWindow(AppContext &context, QWidget *parent = nullptr);
    ~WindowsMainWindow() override;

    int pageIndex() const;
    void setPageIndex(int index);

    ConvertPage &convertPage() const { return *m_convertPage; }
    EditPage &editPage() const { return *m_editPage; }
    SettingsPage &settingsPage() const { return *m_settingsPage; }
    WindowsToolBar &toolBar() const { return *m_toolBar; }
    // The window's own commands: the batch dialog (Ctrl+B), the plugins, and the pages
    // (Ctrl+1, Ctrl+2, Ctrl+3).
    QAction *batchAction() const { return m_batch; }
    QAction *pluginsAction() const { return m_plugins; }
    QAction *pageAction(int index) const { return m_pageActions.value(index); }

    // Files handed to the program from outside: the window comes forward on the convert page
    // with them in its list (with no files it only comes forward), taking the focus with the
    // launcher's activation token where the desktop asks for one.
    void openFiles(const QStringList &paths, const QString &activationToken = {});

    void openInstallDialog();
    void openBatchDialog();
    void openPluginDialog();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    // Size, position and page of the last run, kept apart from the settings store: they are
    // the window's memory, not choices the user made on the settings page.
    void restoreWindowState();
    void saveWindowState() const;
    // Stops the running work the user agreed to give up, then closes for real.
    void stopWorkThenClose();

    AppContext &m_context;
    QAction *m_batch;
    QAction *m_plugins;
    QList<QAction *> m_pageActions;
    NavigationPane *m_navigation;
    WindowsToolBar *m_toolBar = nullptr;
    FfmpegWarningBanner *m_banner = nullptr;
    QStackedWidget *m_pages;
    ConvertPage *m_convertPage;
    EditPage *m_editPage;
    SettingsPage *m_settingsPage;
    bool m_searchedAtStart = false;
    bool m_workStopped = false;
};
