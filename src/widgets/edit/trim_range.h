#pragma once

#include <QWidget>

#include <chrono>

class RangeHandle;

// The clip's timeline with two handles, the start and the end of the part a trim keeps; the
// kept part is filled. It only shows the times it is given and reports where the user moves a
// handle: the start never passes the end, and neither leaves the clip.
class TrimRange final : public QWidget
{
    Q_OBJECT

public:
    explicit TrimRange(QWidget *parent = nullptr);

    // Without a length (a file not read yet) the handles cannot move.
    void setTimes(std::chrono::microseconds length, std::chrono::microseconds start, std::chrono::microseconds end);
    RangeHandle *startHandle() const { return m_start; }
    RangeHandle *endHandle() const { return m_end; }

    QSize sizeHint() const override { return {360, 34}; }
    QSize minimumSizeHint() const override { return {120, 34}; }

Q_SIGNALS:
    void startMoved(std::chrono::microseconds time);
    void endMoved(std::chrono::microseconds time);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    int xOf(std::chrono::milliseconds time) const;
    std::chrono::milliseconds timeAt(int x) const;
    void place();
    void bound();

    RangeHandle *m_start;
    RangeHandle *m_end;
    std::chrono::milliseconds m_length{0};
};
