#pragma once

#include "engine/process/binary_availability.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <optional>

class DependencyManager;
class FileListProvider;
class SettingsProvider;

// The one FFmpeg installation of the window, shared by the warning banner's dialog, the
// convert page's notice and the settings page's tool panel: one install at a time, its step
// and progress for every view, and once it has succeeded the tool search runs again (so the
// banner goes and the panel says where the tools are) and the files whose probe failed for
// want of FFprobe are probed again.
class ToolInstallProvider final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ToolInstallProvider)

public:
    ToolInstallProvider(SettingsProvider &settings, FileListProvider &files, QObject *parent = nullptr);
    ~ToolInstallProvider() override;

    bool isInstalling() const { return m_installing; }
    // The step in words ("FFmpeg 다운로드 중... (약 80MB)"); empty before the first install.
    const QString &status() const { return m_status; }
    // How far the download has come, 0 to 1; absent while not known.
    std::optional<double> progress() const { return m_progress; }
    qint64 receivedBytes() const { return m_received; }
    qint64 totalBytes() const { return m_total; } // -1 while not known
    // The bytes so far for a progress line: "30.0 MB / 80.0 MB (38%)", "512 KB" while the whole
    // size is unknown; empty before the first byte.
    QString bytesText() const;
    // Why the last install failed, in words a person reads; absent otherwise.
    const std::optional<QString> &error() const { return m_error; }
    // The last install ran to its end and the tools are in place.
    bool hasSucceeded() const { return m_succeeded; }
    // Where the tool search last found FFmpeg and FFprobe; absent before the first search.
    const std::optional<BinaryAvailability> &availability() const;
    // Searches for the tools again (the settings store keeps the answer; views follow it).
    QCoro::Task<> searchAgain();

    // Installs FFmpeg and FFprobe; while an install runs, a second call joins it instead of
    // starting another. Completes when the install has ended, and after a success once the
    // views have been brought up to date.
    QCoro::Task<> install();
    // Stops the running install; it ends failed with "설치를 취소했습니다." and the tools stay
    // as they were.
    void cancel();

Q_SIGNALS:
    void changed();
    // An install has succeeded and the tool search has run again.
    void installed();

private:
    friend struct ToolInstallProviderTestAccess;

    QCoro::Task<> run();
    void setStatus(const QString &status, std::optional<double> progress);
    void onBytes(qint64 received, qint64 total);

    SettingsProvider &m_settings;
    FileListProvider &m_files;
    DependencyManager *m_installer;
    bool m_installing = false;
    bool m_downloading = false;
    bool m_succeeded = false;
    QString m_status;
    std::optional<double> m_progress;
    qint64 m_received = 0;
    qint64 m_total = -1;
    std::optional<QString> m_error;
};
