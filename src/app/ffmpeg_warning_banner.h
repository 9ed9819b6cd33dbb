#pragma once

#include <QWidget>

class Notice;
class SettingsProvider;

// The notice under the toolbar while the last tool search found no FFmpeg: shown only once a
// search has completed, gone when a later search finds it. "지금 설치" asks for the
// installation dialog.
class FfmpegWarningBanner final : public QWidget
{
    Q_OBJECT

public:
    explicit FfmpegWarningBanner(SettingsProvider &settings, QWidget *parent = nullptr);

    void refresh();

Q_SIGNALS:
    void installRequested();

private:
    SettingsProvider &m_settings;
    Notice *m_notice;
};
