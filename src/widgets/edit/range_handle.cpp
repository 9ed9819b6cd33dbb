/*
 * Draws the knob, moves its value in milliseconds and presents it to screen readers as a slider.
 * Keys and accessibility actions end in moveTo(), which clamps, stores through setValue() and
 * emits moved(). A mouse drag changes no value here: it only emits a position on the track,
 * because the handle does not know how the track maps pixels to time. setValue() is the quiet way
 * in, with a repaint and an accessibility event but no signal.
 */
#include "widgets/edit/range_handle.h"

#include "widgets/common/theme.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

using std::chrono::milliseconds;

namespace {

// Hours are not wrapped, the smaller units are: 3,725,040 ms gives 01:02:05.040.
QString clockText(milliseconds time)
{
    const qint64 ms = time.count();
    return QStringLiteral("%1:%2:%3.%4")
        .arg(ms / 3'600'000, 2, 10, QLatin1Char('0'))
        .arg((ms / 60'000) % 60, 2, 10, QLatin1Char('0'))
        .arg((ms / 1000) % 60, 2, 10, QLatin1Char('0'))
        .arg(ms % 1000, 3, 10, QLatin1Char('0'));
}

class HandleInterface final : public QAccessibleWidget, public QAccessibleValueInterface
{
public:
    explicit HandleInterface(RangeHandle *handle)
        : QAccessibleWidget(handle, QAccessible::Slider)
    {
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        // The value interface is a second base class with its own address inside the object, so
        // the pointer must be cast to it before it turns into void*.
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Value)
            return clockText(handle()->value());
        return QAccessibleWidget::text(kind);
    }

    QStringList actionNames() const override
    {
        return QStringList{increaseAction(), decreaseAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString &action) override
    {
        if (action == increaseAction())
            handle()->step(1);
        else if (action == decreaseAction())
            handle()->step(-1);
        else
            QAccessibleWidget::doAction(action);
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

    QVariant currentValue() const override { return qlonglong(handle()->value().count()); }
    // Goes through moveTo(), so a value set by a screen reader is clamped and emitted like a key
    // press.
    void setCurrentValue(const QVariant &value) override { handle()->moveTo(milliseconds{value.toLongLong()}); }
    QVariant maximumValue() const override { return qlonglong(handle()->maximum().count()); }
    QVariant minimumValue() const override { return qlonglong(handle()->minimum().count()); }
    QVariant minimumStepSize() const override { return qlonglong(RangeHandle::kStep.count()); }

private:
    RangeHandle *handle() const { return static_cast<RangeHandle *>(widget()); }
};

QAccessibleInterface *handleFactory(const QString &className, QObject *object)
{
    // Returning null leaves other classes to the other factories.
    if (className != QLatin1String("RangeHandle"))
        return nullptr;
    auto *handle = qobject_cast<RangeHandle *>(object);
    return handle ? new HandleInterface(handle) : nullptr;
}

} // namespace

RangeHandle::RangeHandle(const QString &name, QWidget *track)
    : QWidget(track)
{
    // The static is initialised once, so the factory is installed with the first handle and not
    // again for later ones.
    static const bool installed = [] {
        QAccessible::installFactory(handleFactory);
        return true;
    }();
    Q_UNUSED(installed);
    setAccessibleName(name);
    setToolTip(name);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::SizeHorCursor);
    resize(sizeHint());
}

void RangeHandle::setBounds(milliseconds minimum, milliseconds maximum)
{
    m_minimum = minimum;
    // std::clamp in moveTo() needs minimum ≤ maximum, so bounds of 5000 and 3000 become 5000 and
    // 5000. The current value is not pulled into the new bounds here.
    m_maximum = std::max(minimum, maximum);
}

void RangeHandle::setValue(milliseconds value)
{
    if (value == m_value)
        return;
    m_value = value;
    update();
    QAccessibleValueChangeEvent event(this, qlonglong(value.count()));
    QAccessible::updateAccessibility(&event);
}

void RangeHandle::moveTo(milliseconds value)
{
    // With a maximum of 10000, a one-second step from 9500 asks for 10500 and lands on 10000; the
    // next step changes nothing and emits nothing.
    const milliseconds clamped = std::clamp(value, m_minimum, m_maximum);
    if (clamped == m_value)
        return;
    // Stored before the signal, so a slot that reads value() sees the new time, and one that sets
    // the same value back ends at the early return.
    setValue(clamped);
    Q_EMIT moved(clamped);
}

void RangeHandle::step(int steps, milliseconds size)
{
    moveTo(m_value + size * steps);
}

void RangeHandle::keyPressEvent(QKeyEvent *event)
{
    const bool fine = event->modifiers() & Qt::ShiftModifier;
    // Shift refines the arrows only; the Page keys below use the default step and move ten seconds
    // either way.
    const milliseconds size = fine ? milliseconds{100} : kStep;
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Down:
        step(-1, size);
        break;
    case Qt::Key_Right:
    case Qt::Key_Up:
        step(1, size);
        break;
    case Qt::Key_PageDown:
        step(-10);
        break;
    case Qt::Key_PageUp:
        step(10);
        break;
    case Qt::Key_Home:
        moveTo(m_minimum);
        break;
    case Qt::Key_End:
        moveTo(m_maximum);
        break;
    default:
        // Returns without accepting, so the base class decides what becomes of other keys, such as
        // Tab.
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

void RangeHandle::mousePressEvent(QMouseEvent *event)
{
    setFocus(Qt::MouseFocusReason);
    // Measured from the middle of the handle: in one 18 wide, a press at x = 12 stores 3.
    m_grab = int(event->position().x()) - width() / 2;
    event->accept();
}

void RangeHandle::mouseMoveEvent(QMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return;
    // The handle may move under the mouse, so the point is taken in the track's coordinates.
    // Subtracting the grab gives the wanted middle: with the handle at 100, a grab of 3 and the
    // mouse at 20 inside it, 117 is emitted, and the knob does not jump to the pointer.
    Q_EMIT draggedTo(mapToParent(event->position().toPoint()).x() - m_grab);
    event->accept();
}

void RangeHandle::paintEvent(QPaintEvent *)
{
    const theme::Colors &c = theme::colors(palette());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath knob;
    // The inset leaves room for the outline, half of whose width falls outside the path.
    knob.addRoundedRect(QRectF(rect()).adjusted(2.5, 1.5, -2.5, -1.5), 5, 5);
    painter.fillPath(knob, c.card);
    painter.setPen(QPen(hasFocus() ? c.accent : c.divider, hasFocus() ? 2.0 : 1.2));
    painter.drawPath(knob);
    painter.setPen(QPen(c.accent, 1.5));
    const qreal x = width() / 2.0;
    painter.drawLine(QPointF(x, 8), QPointF(x, height() - 8));
}
