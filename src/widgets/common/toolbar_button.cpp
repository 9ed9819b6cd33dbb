/*
 * Paints a flat icon-and-label button by hand and can tie it to a QAction. The setters and the
 * hover handlers only store state and request a repaint; paintEvent then picks fill and ink from
 * look, enabled, pressed, hover and focus. sizeHint and paintEvent share the metrics below, so the
 * room asked for and the place where the label is drawn must change together.
 */
#include "widgets/common/toolbar_button.h"

#include "widgets/common/icons.h"
#include "widgets/common/theme.h"

#include <QAction>
#include <QEvent>
#include <QPainter>
#include <QPainterPath>

namespace {
constexpr int kToolbarIconSize = 18;
constexpr int kToolbarPaddingX = 10;
constexpr int kToolbarGap = 6;
constexpr int kToolbarHeight = 34;
} // namespace

ToolbarButton::ToolbarButton(const QString &iconName, const QString &text, QWidget *parent)
    : QAbstractButton(parent)
    , m_iconName(iconName)
{
    setText(text);
    setAccessibleName(text);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ToolbarButton::setLook(Look look)
{
    if (m_look == look)
        return;
    m_look = look;
    update();
}

void ToolbarButton::setIconName(const QString &name)
{
    if (m_iconName == name)
        return;
    m_iconName = name;
    update();
}

QSize ToolbarButton::sizeHint() const
{
    // Measured in DemiBold whatever the look, though a plain button paints in Normal: a change of
    // look then never changes the width, and setLook needs no new layout. The width is 10 * 2 + 18
    // + 6 = 44 plus the label.
    QFont label = font();
    label.setWeight(QFont::DemiBold);
    return {kToolbarPaddingX * 2 + kToolbarIconSize + kToolbarGap + QFontMetrics(label).horizontalAdvance(text()),
            kToolbarHeight};
}

void ToolbarButton::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void ToolbarButton::setAction(QAction *action)
{
    m_action = action;
    // Copies the action's state onto the button, once now and again on each change. The icon is
    // not taken from the action; it stays the one given by name.
    const auto follow = [this] {
        if (!m_action)
            return;
        setText(m_action->text());
        setAccessibleName(m_action->text());
        // An action without a tooltip of its own reports its text; the button already says it.
        setToolTip(m_action->toolTip() == m_action->iconText() ? QString() : m_action->toolTip());
        setEnabled(m_action->isEnabled());
        setVisible(m_action->isVisible());
    };
    connect(action, &QAction::changed, this, follow);
    // The action is also the connection's context, so the connection ends with it and the captured
    // pointer is not used afterwards.
    connect(this, &QAbstractButton::clicked, action, [action] { action->trigger(); });
    follow();
}

void ToolbarButton::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void ToolbarButton::changeEvent(QEvent *event)
{
    // A new label (a count of files) changes the width the toolbar must give.
    if (event->type() == QEvent::EnabledChange || event->type() == QEvent::FontChange)
        updateGeometry();
    QAbstractButton::changeEvent(event);
}

void ToolbarButton::paintEvent(QPaintEvent *)
{
    const theme::Colors &c = theme::colors(palette());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Moved in by half a pixel so that a one-pixel outline falls on whole pixels instead of being
    // smeared over two.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(box, 6, 6);

    // Each branch settles the fill and the ink together; icon and label below share that ink.
    // Disabled is tested first, so hover and press have no effect then.
    QColor ink = c.text;
    if (!isEnabled()) {
        ink = c.muted;
        // A primary button that cannot act now keeps its shape, greyed, so the user still sees
        // where the action is and reads why it waits.
        if (m_look == Look::primary) {
            painter.fillPath(shape, c.subtleFill);
            painter.setPen(QPen(c.divider, 1.0));
            painter.drawPath(shape);
        }
    } else if (m_look == Look::primary) {
        painter.fillPath(shape,
                         isDown() ? c.accentFill.darker(115) : (m_hovered ? c.accentFill.lighter(110) : c.accentFill));
        ink = c.onAccent;
    } else if (m_look == Look::highlighted) {
        painter.fillPath(shape, theme::Colors::tint(c.accent, 0.15));
        ink = c.accent;
    } else if (m_hovered || isDown()) {
        painter.fillPath(shape, c.hover);
    }
    if (theme::showsFocusRing(this)) {
        painter.setPen(QPen(m_look == Look::primary ? c.onAccent : c.accent, 1.5));
        painter.drawRoundedRect(box.adjusted(1.5, 1.5, -1.5, -1.5), 5, 5);
    }
    icons::paint(painter,
                 QRectF(kToolbarPaddingX, (height() - kToolbarIconSize) / 2.0, kToolbarIconSize, kToolbarIconSize),
                 m_iconName, ink);
    QFont label = font();
    label.setWeight(m_look == Look::plain ? QFont::Normal : QFont::DemiBold);
    painter.setFont(label);
    painter.setPen(ink);
    // The text starts at 10 + 18 + 6 = 34 and ends 8 before the right edge, two pixels more than
    // sizeHint counts for the label.
    painter.drawText(rect().adjusted(kToolbarPaddingX + kToolbarIconSize + kToolbarGap, 0, -kToolbarPaddingX + 2, 0),
                     Qt::AlignVCenter | Qt::AlignLeft, text());
}
