/*
 * Draws a checkable button as a switch: QAbstractButton keeps the checked state and handles the
 * clicks, and paintEvent works out track, knob and focus ring from that state and the palette.
 */
#include "widgets/common/toggle_switch.h"

#include "widgets/common/theme.h"

#include <QPainter>

ToggleSwitch::ToggleSwitch(const QString &accessibleName, QWidget *parent)
    : QAbstractButton(parent)
{
    setCheckable(true);
    setAccessibleName(accessibleName);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setFixedSize(sizeHint());
}

void ToggleSwitch::paintEvent(QPaintEvent *)
{
    const theme::Colors &c = theme::colors(palette());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
    const qreal radius = track.height() / 2;
    const bool on = isChecked();
    painter.setPen(on ? Qt::NoPen : QPen(c.muted, 1.2));
    painter.setBrush(on ? (isEnabled() ? c.accentFill : c.outline) : Qt::transparent);
    painter.drawRoundedRect(track, radius, radius);
    // At the fixed 40 by 22 the track is 38 by 20. On, the knob is 14 wide at x = 39 - 14 - 3 =
    // 22; off, it is 12 wide at x = 1 + 4 = 5.
    const qreal knob = track.height() - (on ? 6 : 8);
    const qreal x = on ? track.right() - knob - 3 : track.left() + 4;
    painter.setPen(Qt::NoPen);
    painter.setBrush(on ? c.onAccent : c.muted);
    painter.drawEllipse(QRectF(x, track.center().y() - knob / 2, knob, knob));
    if (theme::showsFocusRing(this)) {
        painter.setPen(QPen(c.accent, 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius + 1, radius + 1);
    }
}
