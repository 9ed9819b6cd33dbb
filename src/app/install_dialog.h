#pragma once

#include <QCoro/QCoroTask>
#include <QDialog>

#include <optional>

class DependencyManager;
class Notice;
class ProgressBar;
class QLabel;
class QPushButton;
class SettingsProvider;

// "필수 도구 설치": installs FFmpeg (and FFprobe with it) as soon as it opens, showing the
// step, the download's progress and bytes while the size is known, and the outcome. "닫기"
// is refused while the installation runs; it asks the settings store to search for the tools
// again, so the window's banner goes once FFmpeg is there.
class WindowsInstallDialog final : public QDialog
{
    Q_OBJECT

public:
    WindowsInstallDialog(DependencyManager &installer, SettingsProvider &settings, QWidget *parent = nullptr);

    bool isBusy() const { return m_busy; }
    QString status() const;
    std::optional<QString> error() const { return m_error; }

    // Bytes in a short form for the progress line: "512 KB", "12.3 MB".
    static QString byteText(qint64 bytes);

public Q_SLOTS:
    void reject() override;

private:
    QCoro::Task<> install();
    void setStatus(const QString &status, std::optional<double> progress);
    void onBytes(qint64 received, qint64 total);
    void closeAndSearch();
    void refresh();

    DependencyManager &m_installer;
    SettingsProvider &m_settings;
    QLabel *m_status;
    QLabel *m_detail;
    ProgressBar *m_progress;
    Notice *m_errorNotice;
    QPushButton *m_close;
    bool m_busy = true;
    bool m_downloading = false;
    std::optional<QString> m_error;
};
