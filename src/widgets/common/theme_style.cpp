/*
 * Paints horizontal sliders inside the rectangles the wrapped style reports for groove and handle,
 * so the drawing keeps that style's geometry; vertical sliders and other complex controls go to it
 * untouched.
 */
#include "widgets/common/theme_style.h"

#include "widgets/common/theme.h"

#include <QPainter>
#include <QStyleOptionSlider>

ThemeStyle::ThemeStyle(QStyle *base)
    : QProxyStyle(base)
{
}

void ThemeStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                                    const QWidget *widget) const
{
    const auto *slider = qstyleoption_cast<const QStyleOptionSlider *>(option);
    // The cast gives null for an option that is not a slider's, so that test must come before
    // orientation is read.
    if (control != CC_Slider || !slider || slider->orientation != Qt::Horizontal) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    const theme::Colors &c = theme::colors(option->palette);
    const bool enabled = option->state & State_Enabled;
    const QRect groove = subControlRect(CC_Slider, slider, SC_SliderGroove, widget);
    const QRect handle = subControlRect(CC_Slider, slider, SC_SliderHandle, widget);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const qreal middle = groove.center().y() + 0.5;
    const QRectF track(groove.left() + 2, middle - 2, groove.width() - 4, 4);
    painter->setPen(Qt::NoPen);
    painter->setBrush(c.outline);
    painter->drawRoundedRect(track, 2, 2);
    QRectF done = track;
    // Only the right edge moves: with a groove starting at 0 and a handle centred at 60, the fill
    // runs from 2 to 60.
    done.setRight(handle.center().x());
    painter->setBrush(enabled ? c.accent : c.muted);
    painter->drawRoundedRect(done, 2, 2);

    const qreal size = std::min(handle.width(), handle.height()) - 2;
    const QRectF knob(handle.center().x() + 0.5 - size / 2, middle - size / 2, size, size);
    painter->setBrush(c.card);
    painter->setPen(QPen(enabled ? c.accent : c.muted, 2.0));
    // The 2 px pen straddles the outline, so the ellipse is pulled in by 1: a 16 px handle gives a
    // knob of 14, drawn as 12 plus 1 on each side.
    painter->drawEllipse(knob.adjusted(1, 1, -1, -1));
    if ((option->state & State_HasFocus) && (option->state & State_KeyboardFocusChange)) {
        painter->setPen(QPen(c.accent, 1.0));
        painter->setBrush(Qt::NoBrush);
        painter->drawEllipse(knob.adjusted(-2, -2, 2, 2));
    }
    painter->restore();
}
