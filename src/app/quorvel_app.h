#pragma once

#include "models/enums.h"

#include <QObject>
#include <QStringList>

#include <memory>

class AppContext;
class CompletionAnnouncer;
class DesktopNotifier;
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
    // Files named when the program is started, as the desktop does for "open with": the media
    // files among them join the convert list, and the convert page comes to the front.
    void openFiles(const QStringList &paths);
    // Applies a new theme mode to the whole window at once, without a restart.
    void setThemeMode(ThemeMode mode);

    WindowsMainWindow *mainWindow() const { return m_mainWindow.get(); }
    WindowsApp *windowsApp() const { return m_windowsApp.get(); }

private:
    QApplication &m_application;
    AppContext &m_context;
    std::unique_ptr<WindowsApp> m_windowsApp;
    std::unique_ptr<WindowsMainWindow> m_mainWindow;
    std::unique_ptr<DesktopNotifier> m_notifier;
    std::unique_ptr<CompletionAnnouncer> m_announcer;
};
