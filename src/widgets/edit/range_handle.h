#pragma once

#include <QWidget>

#include <chrono>

// One handle of the trim range: a knob on the track that the mouse drags and the keyboard
// moves (arrows by a second, Shift+arrows by a tenth, Page Up/Down by ten seconds, Home and
// End to the ends of its room). Screen readers meet it as a slider with a value and the
// increase and decrease actions, which move it as the arrows do.
class RangeHandle final : public QWidget
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kStep{1000};

    RangeHandle(const QString &name, QWidget *track);

    std::chrono::milliseconds value() const { return m_value; }
    std::chrono::milliseconds minimum() const { return m_minimum; }
    std::chrono::milliseconds maximum() const { return m_maximum; }
    // Shows a value; emits nothing.
    void setBounds(std::chrono::milliseconds minimum, std::chrono::milliseconds maximum);
    void setValue(std::chrono::milliseconds value);
    // As the user moves it: clamped to the bounds, shown, and emitted when it changed.
    void moveTo(std::chrono::milliseconds value);
    void step(int steps, std::chrono::milliseconds size = kStep);

    QSize sizeHint() const override { return {18, 26}; }

Q_SIGNALS:
    void moved(std::chrono::milliseconds value);
    // Dragged by the mouse to a point of the track, in the track's coordinates.
    void draggedTo(int trackX);

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    std::chrono::milliseconds m_value{0};
    std::chrono::milliseconds m_minimum{0};
    std::chrono::milliseconds m_maximum{0};
    int m_grab = 0; // where in the handle the mouse took hold
};
