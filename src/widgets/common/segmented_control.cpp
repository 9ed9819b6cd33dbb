/*
 * Shows a row of buttons, at most one of them checked, on a shared rounded background. The control
 * keeps that rule itself: m_current holds the choice and setCurrentIndex() pushes it to each
 * button. Clicks and arrow keys go through choose(), which emits currentIndexChanged() once the
 * state is updated; a direct call of setCurrentIndex() changes the selection silently.
 */
#include "widgets/common/segmented_control.h"

#include "widgets/common/choice_accessibility.h"
#include "widgets/common/theme.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

// One segment. It paints its own box, focus ring and text; the background behind the row comes
// from SegmentedControl.
class SegmentButton final : public QAbstractButton
{
public:
    explicit SegmentButton(const QString &text, QWidget *parent)
        : QAbstractButton(parent)
    {
        choiceaccessibility::mark(this, choiceaccessibility::Kind::radio);
        setText(text);
        setAccessibleName(text);
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
    }

    QSize sizeHint() const override
    {
        // Measured in the heavier weight used when checked, so the selection can move without a
        // segment needing more width.
        QFont bold = font();
        bold.setWeight(QFont::DemiBold);
        return {QFontMetrics(bold).horizontalAdvance(text()) + 24, 30};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const theme::Colors &c = theme::colors(palette());
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(2, 2, -2, -2);
        if (isChecked()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(c.card);
            painter.drawRoundedRect(box, 5, 5);
            painter.setPen(QPen(c.outline, 1));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(box, 5, 5);
        }
        if (theme::showsFocusRing(this)) {
            painter.setPen(QPen(c.accent, 1.5));
            painter.drawRoundedRect(box, 5, 5);
        }
        QFont label = font();
        if (isChecked())
            label.setWeight(QFont::DemiBold);
        painter.setFont(label);
        painter.setPen(!isEnabled() ? c.muted : (isChecked() ? c.accent : c.text));
        painter.drawText(rect(), Qt::AlignCenter, text());
    }
};

SegmentedControl::SegmentedControl(QWidget *parent)
    : QWidget(parent)
    , m_layout(new QHBoxLayout(this))
{
    m_layout->setContentsMargins(2, 2, 2, 2);
    m_layout->setSpacing(0);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

int SegmentedControl::addSegment(const QString &text, const QString &tooltip)
{
    auto *button = new SegmentButton(text, this);
    if (!tooltip.isEmpty())
        button->setToolTip(tooltip);
    const int index = count();
    // Appended before the call of setCurrentIndex() below, which rejects an index not less than
    // count(). The index captured by the lambda stays right because segments are only added at the
    // end.
    m_segments.append(button);
    m_layout->addWidget(button, 1);
    connect(button, &QAbstractButton::clicked, this, [this, index] { choose(index); });
    // Selects the first segment added, and likewise the next one added after a selection of -1.
    if (m_current < 0)
        setCurrentIndex(index);
    return index;
}

void SegmentedControl::setCurrentIndex(int index)
{
    // -1 selects nothing: the state holds a value none of the segments stands for.
    if (index < -1 || index >= count())
        return;
    // No early return for an unchanged index: a click on the checked segment has just toggled it
    // off, and the loop checks it again.
    m_current = index;
    for (int i = 0; i < count(); ++i)
        m_segments[i]->setChecked(i == index);
    update();
}

QString SegmentedControl::segmentText(int index) const
{
    return index >= 0 && index < count() ? m_segments[index]->text() : QString();
}

QAbstractButton *SegmentedControl::segment(int index) const
{
    return index >= 0 && index < count() ? m_segments[index] : nullptr;
}

void SegmentedControl::choose(int index)
{
    const bool changed = index != m_current;
    setCurrentIndex(index);
    if (changed)
        Q_EMIT currentIndexChanged(index);
}

void SegmentedControl::keyPressEvent(QKeyEvent *event)
{
    const int step = event->key() == Qt::Key_Left ? -1 : (event->key() == Qt::Key_Right ? 1 : 0);
    if (step == 0) {
        QWidget::keyPressEvent(event);
        return;
    }
    // Clamped, so at either end the index stays and choose() emits nothing. From -1 both arrows
    // reach the first segment: Left gives -2, Right gives 0, and both end at 0.
    const int next = qBound(0, m_current + step, count() - 1);
    choose(next);
    m_segments[next]->setFocus();
}

void SegmentedControl::paintEvent(QPaintEvent *)
{
    const theme::Colors &c = theme::colors(palette());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 7, 7);
    painter.fillPath(shape, c.subtleFill);
    painter.setPen(QPen(c.divider, 1));
    painter.drawPath(shape);
}
