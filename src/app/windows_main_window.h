#pragma once

#include <QMainWindow>

class AppContext;

// The application's only window. For now it stands with its title and an empty page area;
// navigation, toolbar, banner and pages come with the screens.
class WindowsMainWindow final : public QMainWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WindowsMainWindow)

public:
    explicit WindowsMainWindow(AppContext &context, QWidget *parent = nullptr);

private:
    AppContext &m_context;
};
