/*
 * Holds a trim's start and end as the millisecond values of two child handles and converts between
 * time and pixels with xOf() and timeAt(). A drag, or a press on the track, becomes a moveTo() on
 * a handle. When a handle reports a move, bound() limits the other one, place() repositions both
 * and the matching signal goes out. Painting reads the same handle values.
 */
#include "widgets/edit/trim_range.h"

#include "widgets/common/theme.h"
#include "widgets/edit/range_handle.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

using std::chrono::duration_cast;
using std::chrono::microseconds;
using std::chrono::milliseconds;

namespace {
constexpr int kRangeMargin = 10; // half a handle: its line sits on the time
}

TrimRange::TrimRange(QWidget *parent)
    : QWidget(parent)
    , m_start(new RangeHandle(QStringLiteral("시작 위치"), this))
    , m_end(new RangeHandle(QStringLiteral("종료 위치"), this))
{
    setObjectName(QStringLiteral("trimRange"));
    setAccessibleName(QStringLiteral("트리밍 범위"));
    m_start->setObjectName(QStringLiteral("trimRangeStart"));
    m_end->setObjectName(QStringLiteral("trimRangeEnd"));
    setMinimumHeight(34);
    // Limits and positions are brought up to date before the signal goes out, so a receiver that
    // calls setTimes() in response meets a consistent widget.
    connect(m_start, &RangeHandle::moved, this, [this](milliseconds time) {
        bound();
        place();
        Q_EMIT startMoved(time);
    });
    connect(m_end, &RangeHandle::moved, this, [this](milliseconds time) {
        bound();
        place();
        Q_EMIT endMoved(time);
    });
    connect(m_start, &RangeHandle::draggedTo, this, [this](int x) { m_start->moveTo(timeAt(x)); });
    connect(m_end, &RangeHandle::draggedTo, this, [this](int x) { m_end->moveTo(timeAt(x)); });
}

// Cuts to whole milliseconds, so a length under 1000 µs counts as none and disables both handles.
// Both values are set before bound(), which reads each one to limit the other.
void TrimRange::setTimes(microseconds length, microseconds start, microseconds end)
{
    m_length = std::max(milliseconds{0}, duration_cast<milliseconds>(length));
    m_start->setValue(duration_cast<milliseconds>(start));
    m_end->setValue(duration_cast<milliseconds>(end));
    bound();
    m_start->setEnabled(m_length > milliseconds{0});
    m_end->setEnabled(m_length > milliseconds{0});
    place();
    update();
}

void TrimRange::bound()
{
    // Each handle's room ends at the other one.
    m_start->setBounds(milliseconds{0}, std::min(m_end->value(), m_length));
    m_end->setBounds(std::max(m_start->value(), milliseconds{0}), m_length);
}

// At a width of 360 the span is 340, so 2500 ms of a 10000 ms clip lands at 10 + 85 = 95. A zero
// length returns early because the division below needs a positive one.
int TrimRange::xOf(milliseconds time) const
{
    const int span = std::max(1, width() - 2 * kRangeMargin);
    if (m_length <= milliseconds{0})
        return kRangeMargin;
    const double share = std::clamp(double(time.count()) / double(m_length.count()), 0.0, 1.0);
    return kRangeMargin + int(share * span + 0.5);
}

// The inverse of xOf(): in the same example x = 95 gives 2500 ms again. Positions beyond the track
// clamp to its ends.
milliseconds TrimRange::timeAt(int x) const
{
    const int span = std::max(1, width() - 2 * kRangeMargin);
    const double share = std::clamp(double(x - kRangeMargin) / span, 0.0, 1.0);
    return milliseconds{qint64(share * double(m_length.count()) + 0.5)};
}

void TrimRange::place()
{
    const int top = (height() - m_start->height()) / 2;
    m_start->move(xOf(m_start->value()) - m_start->width() / 2, top);
    m_end->move(xOf(m_end->value()) - m_end->width() / 2, top);
    update();
}

void TrimRange::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

void TrimRange::mousePressEvent(QMouseEvent *event)
{
    // A click on the track takes the nearer handle there.
    const int x = int(event->position().x());
    // Distances are compared in pixels, and a tie takes the start handle.
    RangeHandle *nearer = std::abs(x - xOf(m_start->value())) <= std::abs(x - xOf(m_end->value())) ? m_start : m_end;
    if (!nearer->isEnabled())
        return;
    nearer->setFocus(Qt::MouseFocusReason);
    nearer->moveTo(timeAt(x));
}

void TrimRange::paintEvent(QPaintEvent *)
{
    const theme::Colors &c = theme::colors(palette());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal mid = height() / 2.0;
    QPainterPath track;
    track.addRoundedRect(QRectF(kRangeMargin, mid - 3, width() - 2 * kRangeMargin, 6), 3, 3);
    painter.fillPath(track, c.divider);
    if (m_length > milliseconds{0} && m_start->value() < m_end->value()) {
        QPainterPath kept;
        const int left = xOf(m_start->value());
        kept.addRoundedRect(QRectF(left, mid - 3, xOf(m_end->value()) - left, 6), 3, 3);
        painter.fillPath(kept, c.accentFill);
    }
}
