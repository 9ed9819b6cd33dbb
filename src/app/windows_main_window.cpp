/*
 * Builds the main window from a navigation pane, a toolbar, a warning banner and a stack of three
 * pages, and opens the modal dialogs. Page changes from the pane, the shortcuts, the stored state
 * and incoming files all go through setPageIndex, which keeps stack, pane and toolbar on one
 * index. Closing may take two passes: closeEvent refuses the first while work is running, and
 * stopWorkThenClose closes again once that work has ended. Geometry and page are saved when a
 * close goes through and read back at the end of construction.
 */
#include "app/windows_main_window.h"

#include "app/ffmpeg_warning_banner.h"
#include "app/first_frame.h"
#include "app/install_dialog.h"
#include "app/navigation_pane.h"
#include "app/secondary_dialog.h"
#include "app/windows_toolbar.h"
#include "base/support/fire_and_forget.h"
#include "context/app_context.h"
#include "pages/convert_page.h"
#include "pages/edit_page.h"
#include "pages/plugin_page.h"
#include "pages/queue_page.h"
#include "pages/settings_page.h"
#include "providers/plugin_provider.h"
#include "providers/quit_provider.h"
#include "providers/settings_provider.h"
#include "providers/tool_install_provider.h"
#include "widgets/common/dialogs.h"
#include "widgets/common/wheel_guard.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QPointer>
#include <QSettings>
#include <QStackedWidget>
#include <QVBoxLayout>

// Members initialise in the order the class declares them, so m_pages has to be declared ahead of
// the three pages that take it as parent.
WindowsMainWindow::WindowsMainWindow(AppContext &context, QWidget *parent)
    : QMainWindow(parent)
    , m_context(context)
    , m_batch(new QAction(QStringLiteral("배치 작업"), this))
    , m_plugins(new QAction(QStringLiteral("확장 기능"), this))
    , m_navigation(new NavigationPane(this))
    , m_pages(new QStackedWidget(this))
    , m_convertPage(new ConvertPage(context, m_pages))
    , m_editPage(new EditPage(context, m_pages))
    , m_settingsPage(new SettingsPage(context, m_pages))
{
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(QStringLiteral("Quorvel Pro"));
    qApp->installEventFilter(new WheelGuard(this));
    setMinimumSize(kMinimumSize);
    // The size for a first start; a stored geometry replaces it in restoreWindowState.
    resize(1280, 800);

    auto *body = new QWidget(this);
    body->setObjectName(QStringLiteral("pageArea"));
    body->setAutoFillBackground(true);
    auto *layout = new QHBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_navigation);

    auto *column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_toolBar = new WindowsToolBar(context, *m_convertPage, *m_editPage, body);
    m_banner = new FfmpegWarningBanner(context.providers().get<SettingsProvider>(), body);
    column->addWidget(m_toolBar);
    column->addWidget(m_banner);
    // The order of these calls fixes the page numbers: 0 convert, 1 edit, 2 settings. The
    // shortcuts, the stored page and openFiles rely on them.
    m_pages->addWidget(m_convertPage);
    m_pages->addWidget(m_editPage);
    m_pages->addWidget(m_settingsPage);
    column->addWidget(m_pages, 1);
    layout->addLayout(column, 1);
    setCentralWidget(body);

    connect(m_navigation, &NavigationPane::currentIndexChanged, this, &WindowsMainWindow::setPageIndex);
    m_batch->setObjectName(QStringLiteral("batchCommand"));
    m_batch->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_B));
    m_plugins->setObjectName(QStringLiteral("pluginsCommand"));
    // A shortcut works only once its action belongs to a widget, so the actions are added to the
    // window itself.
    addActions({m_batch, m_plugins});
    connect(m_batch, &QAction::triggered, this, &WindowsMainWindow::openBatchDialog);
    connect(m_plugins, &QAction::triggered, this, &WindowsMainWindow::openPluginDialog);
    m_toolBar->bindWindowCommands(m_batch, m_plugins);
    connect(m_banner, &FfmpegWarningBanner::installRequested, this, &WindowsMainWindow::openInstallDialog);
    connect(m_convertPage, &ConvertPage::installRequested, this, &WindowsMainWindow::openInstallDialog);
    connect(m_settingsPage, &SettingsPage::toolsInstalled, this, [this] {
        fireAndForget(m_context.providers().get<SettingsProvider>().checkAvailability(), "WindowsMainWindow.search");
    });
    const QStringList pageNames{QStringLiteral("변환"), QStringLiteral("편집"), QStringLiteral("설정")};
    for (int index = 0; index < 3; ++index) {
        auto *page = new QAction(pageNames[index], this);
        page->setObjectName(QStringLiteral("pageCommand%1").arg(index));
        // Qt's digit key codes are consecutive, so index 0 gives Ctrl+1 and index 2 gives Ctrl+3.
        page->setShortcut(QKeySequence(Qt::CTRL | static_cast<Qt::Key>(Qt::Key_1 + index)));
        connect(page, &QAction::triggered, this, [this, index] { setPageIndex(index); });
        addAction(page);
        m_pageActions.append(page);
    }
    // Brings stack, pane and toolbar into step first, because restoring changes no page when the
    // stored one is missing or out of range.
    setPageIndex(0);
    restoreWindowState();
}

WindowsMainWindow::~WindowsMainWindow() = default;

int WindowsMainWindow::pageIndex() const
{
    return m_pages->currentIndex();
}

// An index outside 0 to 2 is ignored and the current page stays, so a stored value need not be
// checked by the caller.
void WindowsMainWindow::setPageIndex(int index)
{
    if (index < 0 || index > 2)
        return;
    m_pages->setCurrentIndex(index);
    m_navigation->setCurrentIndex(index);
    m_toolBar->setPageIndex(index);
}

namespace {
// Reading and writing both go through here, so they cannot end up using different settings.
QSettings windowMemory()
{
    return QSettings(QStringLiteral("QuorvelPro"), QStringLiteral("window"));
}
} // namespace

void WindowsMainWindow::restoreWindowState()
{
    const QSettings memory = windowMemory();
    // restoreGeometry keeps the window on a screen that exists now, whatever was stored.
    const QByteArray geometry = memory.value(QStringLiteral("geometry")).toByteArray();
    if (!geometry.isEmpty())
        restoreGeometry(geometry);
    bool ok = false;
    // A missing or non-numeric value leaves ok false. A stored 7 passes this test but is turned
    // away by setPageIndex.
    const int page = memory.value(QStringLiteral("page")).toInt(&ok);
    if (ok)
        setPageIndex(page);
}

void WindowsMainWindow::saveWindowState() const
{
    QSettings memory = windowMemory();
    memory.setValue(QStringLiteral("geometry"), saveGeometry());
    memory.setValue(QStringLiteral("page"), pageIndex());
}

void WindowsMainWindow::closeEvent(QCloseEvent *event)
{
    const QuitProvider &quit = m_context.providers().get<QuitProvider>();
    // True only on the second pass, after the work has stopped; the close then goes through
    // without another question.
    if (!m_workStopped) {
        // Further close requests during a stop are dropped, so the question is not asked twice.
        if (quit.isStopping()) {
            event->ignore();
            return;
        }
        if (const std::optional<QString> question = quit.quitQuestion()) {
            // Refused whatever the answer: on a yes, the window closes later, from
            // stopWorkThenClose.
            event->ignore();
            if (Dialogs::current().confirm(this, QStringLiteral("Quorvel Pro 종료"), *question,
                                           QStringLiteral("작업 취소 후 종료")))
                stopWorkThenClose();
            return;
        }
    }
    saveWindowState();
    QMainWindow::closeEvent(event);
}

void WindowsMainWindow::stopWorkThenClose()
{
    // Nothing new may start while the work stops.
    centralWidget()->setEnabled(false);
    // Window and provider are passed as parameters, not captured: parameters live in the
    // coroutine's frame, while captures would die with the temporary lambda at the first
    // suspension. The QPointer tells whether the window was destroyed during the wait.
    fireAndForget(
        [](QPointer<WindowsMainWindow> window, QuitProvider *quit) -> QCoro::Task<> {
            co_await quit->stopEverything();
            if (!window)
                co_return;
            // Must be set before close(), which runs closeEvent at once.
            window->m_workStopped = true;
            window->close();
        }(this, &m_context.providers().get<QuitProvider>()),
        "WindowsMainWindow.close");
}

void WindowsMainWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // The tool search runs once the first frame is up, so the window never waits for it.
    if (!m_searchedAtStart) {
        // A window can be shown many times; the flag keeps this search to the first.
        m_searchedAtStart = true;
        runAfterFirstFrame(this, [this] {
            fireAndForget(m_context.providers().get<SettingsProvider>().checkAvailability(),
                          "WindowsMainWindow.firstFrame");
        });
    }
}

// With no paths it only brings the window forward, leaving the current page alone.
void WindowsMainWindow::openFiles(const QStringList &paths, const QString &activationToken)
{
    if (!paths.isEmpty()) {
        setPageIndex(0);
        m_convertPage->openFiles(paths);
    }
    // A Wayland compositor gives the focus only to a window that shows the launcher's token
    // (Qt's Wayland window presents it when asked to activate); without one the window may
    // only be marked as wanting attention. X11 window managers take the request as it is.
    if (!activationToken.isEmpty() && QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        qputenv("XDG_ACTIVATION_TOKEN", activationToken.toUtf8());
    // Clears only the minimised flag, so a maximised window comes back maximised.
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    show();
    raise();
    // Comes last, when the window is visible and any token is already in the environment.
    activateWindow();
}

void WindowsMainWindow::openInstallDialog()
{
    WindowsInstallDialog dialog(m_context.providers().get<ToolInstallProvider>(),
                                m_context.providers().get<SettingsProvider>(), this);
    dialog.exec();
}

void WindowsMainWindow::openBatchDialog()
{
    // The dialog reparents the page to itself, so the page is destroyed with it on return and each
    // opening starts with a new one.
    WindowsSecondaryDialog dialog(QStringLiteral("배치 작업"), new QueuePage(m_context), this);
    dialog.exec();
}

void WindowsMainWindow::openPluginDialog()
{
    WindowsSecondaryDialog dialog(QStringLiteral("확장 기능"),
                                  new PluginPage(m_context.providers().get<PluginProvider>()), this);
    dialog.exec();
}
