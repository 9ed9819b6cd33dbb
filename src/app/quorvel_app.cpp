#include "app/quorvel_app.h"

#include "app/windows_app.h"
#include "app/windows_main_window.h"
#include "context/app_context.h"
#include "providers/settings_provider.h"

#include <QApplication>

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
}

QuorvelApp::~QuorvelApp()
{
    m_mainWindow.reset();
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
