/*
 * Paints a rounded track and, clipped to it, either a bar as wide as the value or a stripe that a
 * timer sweeps across. An empty m_value selects the stripe, which is also the state before the
 * first setValue(). The timer follows that state and the widget's visibility.
 */
#include "widgets/common/progress_bar.h"

#include "widgets/common/theme.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

ProgressBar::ProgressBar(QWidget *parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(6);
    setAccessibleName(QStringLiteral("진행률"));
    m_timer.setInterval(30);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_phase = (m_phase + 2) % 100;
        update();
    });
}

void ProgressBar::setValue(std::optional<double> value)
{
    // Clamped before the comparison, so 1.2 after 1.0 counts as no change.
    if (value)
        value = std::clamp(*value, 0.0, 1.0);
    if (m_value == value)
        return;
    m_value = value;
    setAccessibleDescription(value ? QStringLiteral("%1%").arg(qRound(*value * 100)) : QString());
    updateTimer();
    update();
}

void ProgressBar::setColor(const QColor &color)
{
    m_color = color;
    update();
}

void ProgressBar::showEvent(QShowEvent *event)
{
    updateTimer();
    QWidget::showEvent(event);
}

void ProgressBar::hideEvent(QHideEvent *event)
{
    // Stopped directly: widgets in a minimised window still report isVisible(), so updateTimer()
    // could keep it running.
    m_timer.stop();
    QWidget::hideEvent(event);
}

void ProgressBar::updateTimer()
{
    if (!m_value && isVisible())
        m_timer.start();
    else
        m_timer.stop();
}

void ProgressBar::paintEvent(QPaintEvent *)
{
    const theme::Colors &c = theme::colors(palette());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track = QRectF(rect());
    const qreal radius = track.height() / 2;
    QPainterPath trackShape;
    trackShape.addRoundedRect(track, radius, radius);
    painter.fillPath(trackShape, c.divider);
    painter.setClipPath(trackShape);
    const QColor fill = m_color.isValid() ? m_color : c.accent;
    QRectF bar;
    if (m_value) {
        bar = QRectF(track.left(), track.top(), track.width() * *m_value, track.height());
    } else {
        // The stripe enters from beyond the left end and leaves past the right. For a width of 200
        // its length is 60: phase 0 gives a start of -60, phase 50 gives 70, the middle.
        const qreal length = track.width() * 0.3;
        const qreal start = (track.width() + length) * m_phase / 100.0 - length;
        bar = QRectF(track.left() + start, track.top(), length, track.height());
    }
    QPainterPath barShape;
    barShape.addRoundedRect(bar, radius, radius);
    painter.fillPath(barShape, fill);
}
