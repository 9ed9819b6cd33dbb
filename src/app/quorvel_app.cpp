#include "app/quorvel_app.h"

#include "app/windows_app.h"
#include "app/windows_main_window.h"
#include "core/app/app_context.h"

#include <QApplication>

QuorvelApp::QuorvelApp(QApplication &application, AppContext &context, QObject *parent)
    : QObject(parent)
    , m_application(application)
    , m_context(context)
{
    setThemeMode(ThemeMode::system);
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
