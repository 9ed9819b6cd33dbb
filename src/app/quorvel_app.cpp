#include "app/quorvel_app.h"

#include "app/windows_app.h"
#include "app/windows_main_window.h"
#include "context/app_context.h"
#include "core/platform/desktop_notifier.h"
#include "core/support/fire_and_forget.h"
#include "providers/completion_announcer.h"
#include "providers/convert_provider.h"
#include "providers/file_list_provider.h"
#include "providers/settings_provider.h"
#include "widgets/common/media_files.h"

#include <QApplication>
#include <QFileInfo>

QuorvelApp::QuorvelApp(QApplication &application, AppContext &context, QObject *parent)
    : QObject(parent)
    , m_application(application)
    , m_context(context)
{
    // The root follows the settings store: a change of theme applies to the open window.
    auto &settings = m_context.providers().get<SettingsProvider>();
    setThemeMode(settings.themeMode());
    connect(&settings, &SettingsProvider::changed, this, [this, &settings] {
        if (!m_windowsApp || m_windowsApp->themeMode() != settings.themeMode())
            setThemeMode(settings.themeMode());
    });
    // The end of every batch of conversions is announced as the settings ask.
    m_notifier = std::make_unique<FreedesktopNotifier>();
    m_announcer = std::make_unique<CompletionAnnouncer>(m_context.providers().get<ConvertProvider>(), settings,
                                                        *m_notifier);
}

QuorvelApp::~QuorvelApp()
{
    m_mainWindow.reset();
    m_announcer.reset();
    m_context.teardown();
}

void QuorvelApp::setThemeMode(ThemeMode mode)
{
    m_windowsApp = std::make_unique<WindowsApp>(mode);
    m_windowsApp->apply(m_application);
}

void QuorvelApp::show()
{
    if (!m_mainWindow)
        m_mainWindow = m_windowsApp->createHomeScreen(m_context);
    m_mainWindow->show();
}

void QuorvelApp::openFiles(const QStringList &paths)
{
    QStringList accepted;
    for (const QString &path : paths) {
        // The list compares paths as text; a relative name would be a second entry for a
        // file already listed by its full path.
        if (mediafiles::isAccepted(path))
            accepted << QFileInfo(path).absoluteFilePath();
    }
    if (accepted.isEmpty())
        return;
    if (m_mainWindow)
        m_mainWindow->setPageIndex(0);
    fireAndForget(m_context.providers().get<FileListProvider>().addFiles(accepted), "QuorvelApp.openFiles");
}
