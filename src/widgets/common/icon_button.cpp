/*
 * Shows a flat, borderless button that holds one font icon. The setters and hover events only
 * store state and ask for a repaint; paintEvent() then works out the look from that state, the
 * theme colours and the button's own pressed, enabled and focus state.
 */
#include "widgets/common/icon_button.h"

#include "widgets/common/icons.h"
#include "widgets/common/theme.h"

#include <QPainter>

IconButton::IconButton(const QString &iconName, const QString &tooltip, QWidget *parent, int iconSize)
    : QAbstractButton(parent)
    , m_iconName(iconName)
    , m_iconSize(iconSize)
{
    setToolTip(tooltip);
    setAccessibleName(tooltip);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void IconButton::setIconName(const QString &name)
{
    m_iconName = name;
    update();
}

void IconButton::setIconColor(const QColor &color)
{
    m_iconColor = color;
    update();
}

QSize IconButton::sizeHint() const
{
    // Seven pixels of room on each side of the icon: the default size of 18 gives a 32 by 32
    // button, which the Fixed policy keeps in a layout.
    return {m_iconSize + 14, m_iconSize + 14};
}

void IconButton::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void IconButton::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void IconButton::paintEvent(QPaintEvent *)
{
    const theme::Colors &c = theme::colors(palette());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The inset leaves room for the focus ring, whose 1.5 wide pen reaches 0.75 beyond the path
    // and would be cut at the widget's edge.
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    if (isEnabled() && (m_hovered || isDown())) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(isDown() ? c.subtleFill.darker(110) : c.hover);
        painter.drawRoundedRect(box, 6, 6);
    }
    if (theme::showsFocusRing(this)) {
        painter.setPen(QPen(c.accent, 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(box, 6, 6);
    }
    // An invalid colour means none was set. The disabled state wins over a tint.
    QColor ink = m_iconColor.isValid() ? m_iconColor : c.text;
    if (!isEnabled())
        ink = c.muted;
    const QRectF iconRect((width() - m_iconSize) / 2.0, (height() - m_iconSize) / 2.0, m_iconSize, m_iconSize);
    icons::paint(painter, iconRect, m_iconName, ink);
}
