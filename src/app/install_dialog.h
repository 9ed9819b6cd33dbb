#pragma once

#include <QCoro/QCoroTask>
#include <QDialog>

#include <optional>

class Notice;
class ProgressBar;
class QLabel;
class QPushButton;
class SettingsProvider;
class ToolInstallProvider;

// "필수 도구 설치": installs FFmpeg (and FFprobe with it) as soon as it opens, or follows the
// install already running from elsewhere in the window, showing the step, the download's
// progress and bytes while the size is known, and the outcome. "닫기" is refused while the
// installation runs; it asks the settings store to search for the tools again, so the
// window's banner goes once FFmpeg is there.
class WindowsInstallDialog final : public QDialog
{
    Q_OBJECT

public:
    WindowsInstallDialog(ToolInstallProvider &installs, SettingsProvider &settings, QWidget *parent = nullptr);

    bool isBusy() const;
    QString status() const;
    std::optional<QString> error() const;

public Q_SLOTS:
    void reject() override;

private:
    void closeAndSearch();
    void refresh();

    ToolInstallProvider &m_installs;
    SettingsProvider &m_settings;
    QLabel *m_status;
    QLabel *m_detail;
    ProgressBar *m_progress;
    Notice *m_errorNotice;
    QPushButton *m_close;
};
