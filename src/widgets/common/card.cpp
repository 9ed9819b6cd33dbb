/*
 * Paints the card's box from the palette in force at each paint, so no colours are stored; hiding
 * the box skips just that painting.
 */
#include "widgets/common/card.h"

#include "widgets/common/theme.h"

#include <QPainter>
#include <QPainterPath>

Card::Card(QWidget *parent, qreal radius)
    : QFrame(parent)
    , m_radius(radius)
{
}

void Card::setBoxShown(bool shown)
{
    if (m_boxShown == shown)
        return;
    m_boxShown = shown;
    update();
}

void Card::paintEvent(QPaintEvent *)
{
    if (!m_boxShown)
        return;
    const theme::Colors &c = theme::colors(palette());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // Half of the widest pen, 1.5, is 0.75, so the focus edge stays whole inside the widget.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), m_radius, m_radius);
    painter.fillPath(shape, c.card);
    const bool ring = theme::showsFocusRing(this);
    painter.setPen(QPen(ring ? c.accent : c.divider, ring ? 1.5 : 1.0));
    painter.drawPath(shape);
}
