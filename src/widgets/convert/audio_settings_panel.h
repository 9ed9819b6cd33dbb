#pragma once

#include "models/audio_settings.h"

#include <QWidget>

class ChipRow;
class QFrame;
class QLabel;
class QPushButton;
class SegmentedControl;

// The audio half of a recipe: either a copy of the input's stream, or a codec, a bitrate (for
// the codecs that have one) and the channel layout. Like the video panel it shows the record
// it is given and hands on whole new records built from it.
class AudioSettingsPanel final : public QWidget
{
    Q_OBJECT

public:
    explicit AudioSettingsPanel(QWidget *parent = nullptr);

    void setSettings(const AudioSettings &settings);
    const AudioSettings &settings() const { return m_settings; }
    void setTitleVisible(bool visible);

    static QString codecDescription(AudioCodec codec);
    static QString bitrateDescription(qint64 bitrate);

Q_SIGNALS:
    void settingsChanged(const AudioSettings &settings);

private:
    void hand(const AudioSettings &settings);
    void refresh();

    AudioSettings m_settings;
    QLabel *m_title;
    QPushButton *m_copyButton;
    QFrame *m_copyBox;
    QWidget *m_encodeBox;
    ChipRow *m_codec;
    QLabel *m_codecDescription;
    QWidget *m_bitrateBox;
    ChipRow *m_bitrate;
    QLabel *m_bitrateDescription;
    SegmentedControl *m_channels;
};
