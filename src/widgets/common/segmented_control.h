#pragma once

#include <QList>
#include <QWidget>

class QAbstractButton;
class QButtonGroup;
class QHBoxLayout;
class SegmentButton;

// A row of mutually exclusive segments ("CRF | 비트레이트 | 목표 크기"). Arrow keys move the
// choice; each segment may carry a tooltip.
class SegmentedControl final : public QWidget
{
    Q_OBJECT

public:
    explicit SegmentedControl(QWidget *parent = nullptr);

    int addSegment(const QString &text, const QString &tooltip = {});
    int count() const { return static_cast<int>(m_segments.size()); }
    int currentIndex() const { return m_current; }
    // Selects without emitting currentIndexChanged: the page follows the state it shows.
    // -1 selects no segment.
    void setCurrentIndex(int index);
    QString segmentText(int index) const;
    QAbstractButton *segment(int index) const;

Q_SIGNALS:
    // Only for the user's choices.
    void currentIndexChanged(int index);

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void choose(int index);

    QHBoxLayout *m_layout;
    QList<SegmentButton *> m_segments;
    int m_current = -1;
};
