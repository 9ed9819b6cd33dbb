#pragma once

#include "engine/process/binary_availability.h"
#include "models/enums.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class QSettings;

// The user's settings, kept in the platform's preference store (QSettings, native format)
// under organisation and application "QuorvelPro", one key per property, named as the
// getter. The saved values are read once when the store is created; every setter stores,
// notifies and then writes the whole set back. Also keeps the result of the last tool
// search, which is never written.
class SettingsProvider final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SettingsProvider)

public:
    // Reads the preference store at once; listeners hear of the finished load from the event
    // loop, so one that connects right after construction still gets the notification.
    explicit SettingsProvider(QObject *parent = nullptr);
    ~SettingsProvider() override;

    ThemeMode themeMode() const { return m_themeMode; }
    const QString &locale() const { return m_locale; }
    bool useGpuAccel() const { return m_useGpuAccel; }
    HardwareAccel preferredHwAccel() const { return m_preferredHwAccel; }
    // The accelerators a recipe may use now: the preferred one while GPU acceleration is on,
    // none otherwise.
    QList<HardwareAccel> offeredAccelerators() const;
    int maxConcurrentTasks() const { return m_maxConcurrentTasks; }
    const std::optional<QString> &defaultOutputDirectory() const { return m_defaultOutputDirectory; }
    const std::optional<QString> &customFFmpegPath() const { return m_customFFmpegPath; }
    bool notifyOnComplete() const { return m_notifyOnComplete; }
    bool soundOnComplete() const { return m_soundOnComplete; }
    bool openFolderOnComplete() const { return m_openFolderOnComplete; }
    VideoCodec defaultVideoCodec() const { return m_defaultVideoCodec; }
    AudioCodec defaultAudioCodec() const { return m_defaultAudioCodec; }
    ContainerFormat defaultContainerFormat() const { return m_defaultContainerFormat; }
    int defaultCrf() const { return m_defaultCrf; }
    EncodingPreset defaultEncodingPreset() const { return m_defaultEncodingPreset; }
    bool defaultTwoPass() const { return m_defaultTwoPass; }
    // The last tool search; absent until checkAvailability has run once.
    const std::optional<BinaryAvailability> &binaryAvailability() const { return m_binaryAvailability; }

    // Each stores the value (also when unchanged), notifies at once and completes when the
    // whole set has been written.
    QCoro::Task<> setThemeMode(ThemeMode mode);
    QCoro::Task<> setLocale(QString locale);
    QCoro::Task<> setUseGpuAccel(bool use);
    QCoro::Task<> setPreferredHwAccel(HardwareAccel accel);
    QCoro::Task<> setMaxConcurrentTasks(int count); // clamped to 1 … 8
    QCoro::Task<> setDefaultOutputDirectory(std::optional<QString> directory);
    QCoro::Task<> setCustomFFmpegPath(std::optional<QString> path);
    QCoro::Task<> setNotifyOnComplete(bool notify);
    QCoro::Task<> setSoundOnComplete(bool sound);
    QCoro::Task<> setOpenFolderOnComplete(bool open);
    QCoro::Task<> setDefaultVideoCodec(VideoCodec codec);
    QCoro::Task<> setDefaultAudioCodec(AudioCodec codec);
    QCoro::Task<> setDefaultContainerFormat(ContainerFormat format);
    QCoro::Task<> setDefaultCrf(int crf); // clamped to 0 … 51
    QCoro::Task<> setDefaultEncodingPreset(EncodingPreset preset);
    QCoro::Task<> setDefaultTwoPass(bool twoPass);

    // Searches for the external tools (answered from the tool cache where it can), keeps the
    // result and notifies.
    QCoro::Task<> checkAvailability();

    // Where a store created now keeps its keys (a file on Linux, a registry path on Windows).
    static QString settingsFilePath();
    // Hands the stored FFmpeg choice to the tool search, without a provider: the CLI and the
    // window's start-up call this before anything looks for FFmpeg.
    static void applyStoredToolChoice();

Q_SIGNALS:
    void changed();

private:
    void load();
    void save();
    QCoro::Task<> commit();

    std::unique_ptr<QSettings> m_settings;
    ThemeMode m_themeMode = ThemeMode::system;
    QString m_locale = QStringLiteral("ko");
    bool m_useGpuAccel = true;
    HardwareAccel m_preferredHwAccel = HardwareAccel::none;
    int m_maxConcurrentTasks = 1;
    std::optional<QString> m_defaultOutputDirectory;
    std::optional<QString> m_customFFmpegPath;
    bool m_notifyOnComplete = true;
    bool m_soundOnComplete = true;
    bool m_openFolderOnComplete = false;
    VideoCodec m_defaultVideoCodec = VideoCodec::h264;
    AudioCodec m_defaultAudioCodec = AudioCodec::aac;
    ContainerFormat m_defaultContainerFormat = ContainerFormat::mp4;
    int m_defaultCrf = 23;
    EncodingPreset m_defaultEncodingPreset = EncodingPreset::medium;
    bool m_defaultTwoPass = false;
    std::optional<BinaryAvailability> m_binaryAvailability;
};
