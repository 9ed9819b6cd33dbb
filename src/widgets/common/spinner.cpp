/*
 * Draws a three-quarter arc that turns 30 degrees a step, twelve steps to a full turn, stepped
 * either by its own 40 ms timer while shown or by an owner through advance().
 */
#include "widgets/common/spinner.h"

#include "widgets/common/theme.h"

#include <QPainter>

Spinner::Spinner(int size, QWidget *parent)
    : QWidget(parent)
    , m_size(size)
{
    setFixedSize(size, size);
    setAccessibleName(QStringLiteral("처리 중"));
    m_timer.setInterval(40);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_angle = (m_angle + 30) % 360;
        // A spinner scrolled out of sight (a long task list) turns without being painted.
        if (!visibleRegion().isEmpty())
            update();
    });
}

// Handing control back restarts the timer only if the spinner is visible; otherwise showEvent()
// starts it later.
void Spinner::setDrivenExternally(bool driven)
{
    m_driven = driven;
    if (driven)
        m_timer.stop();
    else if (isVisible())
        m_timer.start();
}

void Spinner::advance()
{
    m_angle = (m_angle + 30) % 360;
    update();
}

void Spinner::showEvent(QShowEvent *event)
{
    if (!m_driven)
        m_timer.start();
    QWidget::showEvent(event);
}

void Spinner::hideEvent(QHideEvent *event)
{
    m_timer.stop();
    QWidget::hideEvent(event);
}

void Spinner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal pen = std::max(2.0, m_size / 8.0);
    painter.setPen(QPen(theme::colors(palette()).accent, pen, Qt::SolidLine, Qt::RoundCap));
    const QRectF box = QRectF(rect()).adjusted(pen, pen, -pen, -pen);
    // Angles are in sixteenths of a degree and grow counter-clockwise, so the minus sign turns the
    // arc clockwise.
    painter.drawArc(box, -m_angle * 16, 270 * 16);
}
