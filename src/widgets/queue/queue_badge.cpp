/*
 * Shows one of three batch states as a tinted disc. setMode() stores the state, toggles the child
 * spinner, renames the widget for screen readers and asks for a repaint; paintEvent() derives
 * colour and icon from the stored state alone.
 */
#include "widgets/queue/queue_badge.h"

#include "widgets/common/icons.h"
#include "widgets/common/spinner.h"
#include "widgets/common/theme.h"

#include <QPainter>

QueueBadge::QueueBadge(QWidget *parent)
    : QWidget(parent)
    , m_spinner(new Spinner(24, this))
{
    setObjectName(QStringLiteral("queueBadge"));
    setFixedSize(48, 48);
    // Centres the 24-pixel spinner: (48 - 24) / 2 = 12, the same square the icons are painted in.
    m_spinner->move(12, 12);
    m_spinner->hide();
    // The member already holds this mode; the call is still needed to set the accessible name.
    setMode(Mode::waiting);
}

void QueueBadge::setMode(Mode mode)
{
    m_mode = mode;
    // Hidden, the spinner's timer stops: a waiting batch costs no repaints.
    m_spinner->setVisible(mode == Mode::running);
    switch (mode) {
    case Mode::waiting:
        setAccessibleName(QStringLiteral("대기 중"));
        break;
    case Mode::running:
        setAccessibleName(QStringLiteral("처리 중"));
        break;
    case Mode::complete:
        setAccessibleName(QStringLiteral("완료"));
        break;
    }
    update();
}

void QueueBadge::paintEvent(QPaintEvent *)
{
    const theme::Colors &c = theme::colors(palette());
    QColor ink = c.muted;
    QString icon = QStringLiteral("hourglass_empty");
    if (m_mode == Mode::running) {
        ink = c.accent;
        // An empty name skips the icon below, leaving the disc's middle to the spinner.
        icon.clear();
    } else if (m_mode == Mode::complete) {
        ink = c.success;
        icon = QStringLiteral("check");
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(theme::Colors::tint(ink, 0.2));
    painter.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    if (!icon.isEmpty())
        icons::paint(painter, QRectF(12, 12, 24, 24), icon, ink);
}
