#pragma once

#include "models/enums.h"

#include <QObject>

#include <memory>

class AppContext;
class CompletionAnnouncer;
class CompletionSound;
class DesktopNotifier;
class InterruptWatcher;
class QApplication;
class WindowsApp;
class WindowsMainWindow;

// The root of the user interface. It sits above the registered state objects, applies the
// theme mode, shows the home screen, and disposes the state objects when it is torn down.
class QuorvelApp final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QuorvelApp)

public:
    QuorvelApp(QApplication &application, AppContext &context, QObject *parent = nullptr);
    ~QuorvelApp() override;

    void show();
    // Applies a new theme mode to the whole window at once, without a restart.
    void setThemeMode(ThemeMode mode);

    WindowsMainWindow *mainWindow() const { return m_mainWindow.get(); }
    WindowsApp *windowsApp() const { return m_windowsApp.get(); }

Q_SIGNALS:
    // A terminate request, Ctrl-C or a hang-up has stopped the running work: the program
    // should end with this status (128 plus the signal's number). A second request comes
    // without waiting for the work.
    void sessionEnded(int exitStatus);

private:
    void onInterrupt(int count);

    QApplication &m_application;
    AppContext &m_context;
    std::unique_ptr<WindowsApp> m_windowsApp;
    std::unique_ptr<WindowsMainWindow> m_mainWindow;
    std::unique_ptr<DesktopNotifier> m_notifier;
    std::unique_ptr<CompletionSound> m_sound;
    std::unique_ptr<CompletionAnnouncer> m_announcer;
    std::unique_ptr<InterruptWatcher> m_interrupts;
};
