/*
 * Paints a task's status as a progress ring while it runs and as a coloured symbol otherwise.
 * setStatus() stores the values and asks for a repaint; the drawing itself happens in
 * paintEvent().
 */
#include "widgets/common/tasks/task_status_icon.h"

#include "widgets/common/icons.h"
#include "widgets/common/theme.h"

#include <QPainter>

TaskStatusIcon::TaskStatusIcon(QWidget *parent, int size)
    : QWidget(parent)
{
    setFixedSize(size, size);
}

QString TaskStatusIcon::iconName(TaskStatus status)
{
    switch (status) {
    case TaskStatus::pending:
    case TaskStatus::queued:
        return QStringLiteral("schedule");
    case TaskStatus::running:
        return {};
    case TaskStatus::paused:
        return QStringLiteral("pause_circle");
    case TaskStatus::completed:
        return QStringLiteral("check_circle");
    case TaskStatus::failed:
        return QStringLiteral("error");
    case TaskStatus::cancelled:
        return QStringLiteral("cancel");
    }
    return {};
}

void TaskStatusIcon::setStatus(TaskStatus status, double progress)
{
    // An unchanged status and progress cause no repaint.
    if (m_status == status && m_progress == progress)
        return;
    m_status = status;
    m_progress = progress;
    update();
}

void TaskStatusIcon::paintEvent(QPaintEvent *)
{
    const theme::Colors &c = theme::colors(palette());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_status == TaskStatus::running) {
        // The pen is 3 wide and reaches 1.5 to each side of the line, so an inset of 3 keeps the
        // ring inside the widget.
        const QRectF ring = QRectF(rect()).adjusted(3, 3, -3, -3);
        painter.setPen(QPen(c.divider, 3));
        painter.drawEllipse(ring);
        painter.setPen(QPen(c.accent, 3, Qt::SolidLine, Qt::RoundCap));
        // Starts at twelve o'clock, and the negative span runs clockwise: 0.25 gives -1440
        // sixteenths of a degree, a quarter turn.
        painter.drawArc(ring, 90 * 16, -static_cast<int>(360 * 16 * std::clamp(m_progress, 0.0, 1.0)));
        return;
    }
    // Pending, queued and cancelled tasks keep this colour.
    QColor ink = c.muted;
    if (m_status == TaskStatus::paused)
        ink = c.warning;
    else if (m_status == TaskStatus::completed)
        ink = c.success;
    else if (m_status == TaskStatus::failed)
        ink = c.error;
    icons::paint(painter, QRectF(rect()), iconName(m_status), ink);
}
