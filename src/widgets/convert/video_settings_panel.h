#pragma once

#include "models/video_settings.h"

#include <QList>
#include <QWidget>

#include <optional>

class ChipRow;
class QComboBox;
class QLabel;
class QLineEdit;
class QSlider;
class QStackedWidget;
class SegmentedControl;

// The video half of a recipe: codec, quality (CRF, bitrate or target size), resolution,
// encoding speed and, when the user has a hardware encoder, the accelerator. It shows the
// record it is given; each user action builds a new record from that one, changing only the
// field acted on, and hands it on through settingsChanged. The owner stores it and gives it
// back.
class VideoSettingsPanel final : public QWidget
{
    Q_OBJECT

public:
    explicit VideoSettingsPanel(QWidget *parent = nullptr);

    void setSettings(const VideoSettings &settings);
    // The accelerators besides the CPU that may be chosen; none hides the choice.
    void setAccelerators(const QList<HardwareAccel> &accelerators);
    const QList<HardwareAccel> &accelerators() const { return m_accelerators; }
    const VideoSettings &settings() const { return m_settings; }
    // Off where the page already heads the panel with the same words.
    void setTitleVisible(bool visible);

    // The quality word and the description under the CRF slider.
    static QString crfLabel(int crf);
    static QString crfDescription(int crf);

Q_SIGNALS:
    void settingsChanged(const VideoSettings &settings);

private:
    QWidget *buildCrf();
    QWidget *buildBitrate();
    QWidget *buildTargetSize();
    void hand(const VideoSettings &settings);
    void refresh();
    int bitrateKbps() const;

    VideoSettings m_settings;
    QList<HardwareAccel> m_accelerators;
    QLabel *m_title;
    SegmentedControl *m_codec;
    SegmentedControl *m_quality;
    QStackedWidget *m_qualityStack;
    QLabel *m_crfValue = nullptr;
    QSlider *m_crfSlider = nullptr;
    QLabel *m_crfWord = nullptr;
    QLabel *m_crfDescription = nullptr;
    QSlider *m_bitrateSlider = nullptr;
    QLabel *m_bitrateValue = nullptr;
    QLineEdit *m_bitrateField = nullptr;
    ChipRow *m_sizeChips = nullptr;
    QLineEdit *m_sizeField = nullptr;
    ChipRow *m_resolution;
    SegmentedControl *m_speed;
    QLabel *m_hwCaption;
    QComboBox *m_hw;
    // What the two text fields were last set to from a record: the record changing from
    // elsewhere rewrites them, a redraw with the same value leaves the typing alone.
    std::optional<int> m_shownBitrate;
    std::optional<double> m_shownSize;
    bool m_shownOnce = false;
};
