#include "app/quorvel_app.h"

#include "app/windows_app.h"
#include "app/windows_main_window.h"
#include "base/platform/completion_sound.h"
#include "base/platform/desktop_notifier.h"
#include "base/platform/interrupt_watcher.h"
#include "base/support/fire_and_forget.h"
#include "context/app_context.h"
#include "providers/completion_announcer.h"
#include "providers/convert_provider.h"
#include "providers/quit_provider.h"
#include "providers/settings_provider.h"

#include <QApplication>
#include <QPointer>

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
    m_sound = std::make_unique<CanberraCompletionSound>();
    m_announcer = std::make_unique<CompletionAnnouncer>(m_context.providers().get<ConvertProvider>(), settings,
                                                        *m_notifier, *m_sound);
    // A session's end from outside (logging out, `kill`, Ctrl-C in the terminal that started
    // the window) asks nothing, but ends the work as closing the window does.
    m_interrupts = std::make_unique<InterruptWatcher>();
    connect(m_interrupts.get(), &InterruptWatcher::interrupted, this, &QuorvelApp::onInterrupt);
}

QuorvelApp::~QuorvelApp()
{
    m_mainWindow.reset();
    m_announcer.reset();
    m_context.teardown();
}

void QuorvelApp::onInterrupt(int count)
{
    const int status = m_interrupts->exitStatus();
    // Asked again while the work stops: the user means now.
    if (count > 1) {
        Q_EMIT sessionEnded(status);
        return;
    }
    fireAndForget(
        [](QPointer<QuorvelApp> self, QuitProvider *quit, int exitStatus) -> QCoro::Task<> {
            co_await quit->stopEverything();
            if (!self)
                co_return;
            Q_EMIT self->sessionEnded(exitStatus);
        }(this, &m_context.providers().get<QuitProvider>(), status),
        "QuorvelApp.onInterrupt");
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
