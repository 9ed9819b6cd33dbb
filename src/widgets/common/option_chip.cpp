/*
 * Measures and paints a checkable chip made of an optional icon, a text and an optional smaller
 * tag. The setters store a value and ask for a repaint, and those that alter the width also call
 * updateGeometry so the layout asks sizeHint again. sizeHint and paintEvent walk through the same
 * parts with the same constants, so a change to the spacing in one has to be made in the other.
 */
#include "widgets/common/option_chip.h"

#include "widgets/common/choice_accessibility.h"

#include "widgets/common/icons.h"
#include "widgets/common/theme.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

namespace {
constexpr int kChipPaddingX = 12;
constexpr int kChipIconSize = 16;
constexpr int kChipGap = 6;
constexpr int kChipHeight = 32;
} // namespace

OptionChip::OptionChip(const QString &text, QWidget *parent)
    : QAbstractButton(parent)
{
    choiceaccessibility::mark(this, choiceaccessibility::Kind::radio);
    setText(text);
    // Being checkable does not by itself make chips exclusive: unless they are grouped that way, a
    // second click switches a chosen chip off again.
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(text);
    // With a fixed policy the layout neither stretches nor squeezes the chip, so sizeHint has to
    // count everything that is painted.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void OptionChip::setIconName(const QString &name)
{
    m_iconName = name;
    updateGeometry();
    update();
}

void OptionChip::setTag(const QString &tag)
{
    m_tag = tag;
    updateGeometry();
    update();
}

void OptionChip::setFilled(bool filled)
{
    // Only colours depend on this, so the size hint stays valid and no new layout is requested.
    m_filled = filled;
    update();
}

// Space is the button's own key; Enter chooses too, as on the page's other buttons.
void OptionChip::keyPressEvent(QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
        // click() takes the same path as the mouse, with its signals and check state. Returning
        // without ignoring the event keeps Enter from travelling on to the parent.
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

QSize OptionChip::sizeHint() const
{
    const QFontMetrics metrics(font());
    // A text 40 pixels wide gives 12 + 40 + 12 = 64; an icon adds 16 + 6, making 86.
    int width = kChipPaddingX * 2 + metrics.horizontalAdvance(text());
    if (!m_iconName.isEmpty())
        width += kChipIconSize + kChipGap;
    if (!m_tag.isEmpty()) {
        QFont small = font();
        small.setPointSizeF(small.pointSizeF() * 0.85);
        width += kChipGap + QFontMetrics(small).horizontalAdvance(m_tag);
    }
    return {width, kChipHeight};
}

void OptionChip::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void OptionChip::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void OptionChip::paintEvent(QPaintEvent *)
{
    const theme::Colors &c = theme::colors(palette());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts a one-pixel outline on pixel centres, so it is crisp and not
    // clipped at the edge. A chip 32 high gets a box 31 high and end radii of 15.5.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(box, box.height() / 2, box.height() / 2);
    const bool on = isChecked();
    const bool solid = on && m_filled;
    // A filled chip is a choice among a few (a tab, a preset): chosen, it is solid accent;
    // not chosen, light grey. Other chips are tinted when chosen and white otherwise.
    QColor fill = solid ? c.accentFill : on ? theme::Colors::tint(c.accent, 0.15) : m_filled ? c.subtleFill : c.card;
    painter.fillPath(shape, fill);
    // Hover and press are laid over the fill for unchosen chips only; a chosen one keeps its
    // colour under the mouse.
    if (!on && (m_hovered || isDown()))
        painter.fillPath(shape, c.hover);
    painter.setPen(QPen(solid ? c.accentFill : on ? c.accent : c.outline, on ? 1.5 : 1.0));
    painter.drawPath(shape);
    // The ring lies 2 pixels inside the outline with its radius reduced by the same 2, which keeps
    // the curves parallel. On a solid chip it uses the lettering colour, since an accent ring
    // would hardly show on the accent fill.
    if (theme::showsFocusRing(this)) {
        painter.setPen(QPen(solid ? c.onAccent : c.accent, 2.0));
        painter.drawRoundedRect(box.adjusted(2, 2, -2, -2), box.height() / 2 - 2, box.height() / 2 - 2);
    }

    // Disabled is tested first, so it overrides the chosen colours for both icon and text.
    const QColor ink = !isEnabled() ? c.muted : solid ? c.onAccent : (on ? c.accent : c.text);
    // x is the left edge of the next part: 12 at first, 34 once an icon has been drawn.
    int x = kChipPaddingX;
    if (!m_iconName.isEmpty()) {
        icons::paint(painter, QRectF(x, (height() - kChipIconSize) / 2.0, kChipIconSize, kChipIconSize), m_iconName,
                     ink);
        x += kChipIconSize + kChipGap;
    }
    QFont label = font();
    if (on)
        label.setWeight(QFont::DemiBold);
    painter.setFont(label);
    painter.setPen(ink);
    // Measured in the font actually drawn, demi-bold when chosen, so the tag starts after the real
    // end of the text.
    const int textWidth = QFontMetrics(label).horizontalAdvance(text());
    painter.drawText(QRect(x, 0, textWidth + 2, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    if (!m_tag.isEmpty()) {
        QFont small = font();
        small.setPointSizeF(small.pointSizeF() * 0.85);
        painter.setFont(small);
        painter.setPen(solid ? c.onAccent : on ? c.accent : c.muted);
        painter.drawText(QRect(x + textWidth + kChipGap, 0, width() - x - textWidth - kChipGap, height()),
                         Qt::AlignVCenter | Qt::AlignLeft, m_tag);
    }
}
