#pragma once

#include <QCoro/QCoroTask>
#include <QWidget>

#include <optional>

class AppContext;
class DependencySettingsPanel;
class QComboBox;
class QLabel;
class QPushButton;
class QSlider;
class SettingsCard;
class SettingsProvider;
class SettingsRow;
class ToggleSwitch;
class IconButton;

// Every setting of the settings store, in six sections, plus the tool panel and the about
// rows. The page holds nothing of its own: it sets its controls from the store whenever the
// store notifies and changes settings only through the store's setters.
class SettingsPage final : public QWidget
{
    Q_OBJECT

public:
    explicit SettingsPage(AppContext &context, QWidget *parent = nullptr);

    DependencySettingsPanel &dependencyPanel() const { return *m_dependencies; }
    void refresh();

Q_SIGNALS:
    // FFmpeg was installed from the tool panel.
    void toolsInstalled();

private:
    QWidget *generalSection(QWidget *parent);
    QWidget *encodingSection(QWidget *parent);
    QWidget *pathsSection(QWidget *parent);
    QWidget *notificationsSection(QWidget *parent);
    QWidget *aboutSection(QWidget *parent);
    QComboBox *popup(const QString &objectName, const QStringList &items, SettingsRow *row);
    ToggleSwitch *toggle(const QString &objectName, SettingsRow *row);
    void chooseOutputFolder();
    void chooseFFmpegFile();
    QCoro::Task<> showLicence();
    QCoro::Task<> useFFmpeg(std::optional<QString> path);

    AppContext &m_context;
    SettingsProvider &m_settings;
    DependencySettingsPanel *m_dependencies = nullptr;

    SettingsRow *m_themeRow = nullptr;
    QComboBox *m_theme = nullptr;
    SettingsRow *m_localeRow = nullptr;
    QComboBox *m_locale = nullptr;
    SettingsRow *m_concurrencyRow = nullptr;
    QSlider *m_concurrency = nullptr;
    QLabel *m_concurrencyValue = nullptr;

    SettingsCard *m_encodingCard = nullptr;
    ToggleSwitch *m_gpu = nullptr;
    SettingsRow *m_hwRow = nullptr;
    QComboBox *m_hw = nullptr;
    SettingsRow *m_videoCodecRow = nullptr;
    QComboBox *m_videoCodec = nullptr;
    SettingsRow *m_audioCodecRow = nullptr;
    QComboBox *m_audioCodec = nullptr;
    SettingsRow *m_containerRow = nullptr;
    QComboBox *m_container = nullptr;
    SettingsRow *m_crfRow = nullptr;
    QSlider *m_crf = nullptr;
    QLabel *m_crfValue = nullptr;
    SettingsRow *m_presetRow = nullptr;
    QComboBox *m_preset = nullptr;
    ToggleSwitch *m_twoPass = nullptr;

    SettingsRow *m_outputRow = nullptr;
    IconButton *m_clearOutput = nullptr;
    SettingsRow *m_ffmpegPathRow = nullptr;
    IconButton *m_clearFFmpegPath = nullptr;

    ToggleSwitch *m_notify = nullptr;
    ToggleSwitch *m_sound = nullptr;
    ToggleSwitch *m_openFolder = nullptr;
};
