#pragma once

#include <QList>
#include <QScrollArea>

class CurrentFileCard;
class EditProvider;
class ChipRow;
class QLabel;
class QSlider;

// The "속도" tab: the playback speed from seven chips or a slider from 0.25× to 4×, in steps
// of 0.05, and the button that applies it.
class SpeedPanel final : public QScrollArea
{
    Q_OBJECT

public:
    explicit SpeedPanel(EditProvider &edit, QWidget *parent = nullptr);

    void refresh();

    // The slider's positions: 0 is 0.25×, each step adds 0.05, 75 is 4×.
    static int sliderPosition(double speed);
    static double speedAt(int position);

Q_SIGNALS:
    void applyRequested();

private:
    EditProvider &m_edit;
    CurrentFileCard *m_file;
    ChipRow *m_chips;
    QSlider *m_slider;
    QLabel *m_value;
};
