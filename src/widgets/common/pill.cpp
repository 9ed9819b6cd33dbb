/*
 * Measures and paints a small label whose background is a faint tint of its own text colour. The
 * tone picks that one colour in paintEvent, and the icon, text and background all derive from it.
 * sizeHint and paintEvent share pillFont, so the text is measured in the same font it is drawn in.
 */
#include "widgets/common/pill.h"

#include "widgets/common/icons.h"
#include "widgets/common/theme.h"

#include <QPainter>
#include <QPainterPath>

namespace {
constexpr int kPillIconSize = 14;

QFont pillFont(const QFont &base)
{
    QFont font = base;
    // Scales the widget's own font, so 10 points become 8.5. It relies on a size given in points,
    // as pointSizeF returns -1 for a font sized in pixels.
    font.setPointSizeF(font.pointSizeF() * 0.85);
    font.setWeight(QFont::DemiBold);
    return font;
}
} // namespace

Pill::Pill(const QString &text, QWidget *parent)
    : QWidget(parent)
    , m_text(text)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(text);
}

void Pill::setText(const QString &text)
{
    // An unchanged text costs neither a new layout nor a repaint.
    if (m_text == text)
        return;
    m_text = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

void Pill::setTone(Tone tone)
{
    m_tone = tone;
    update();
}

void Pill::setIconName(const QString &name)
{
    m_iconName = name;
    updateGeometry();
    update();
}

QSize Pill::sizeHint() const
{
    const int icon = m_iconName.isEmpty() ? 0 : kPillIconSize + 4;
    // A text 30 pixels wide needs 30 + 16 = 46, or 64 with an icon, which takes 14 plus a gap of
    // 4.
    return {QFontMetrics(pillFont(font())).horizontalAdvance(m_text) + 16 + icon, 22};
}

void Pill::paintEvent(QPaintEvent *)
{
    const theme::Colors &c = theme::colors(palette());
    QColor ink = c.accent;
    switch (m_tone) {
    case Tone::accent:
        break;
    case Tone::success:
        ink = c.success;
        break;
    case Tone::warning:
        ink = c.warning;
        break;
    case Tone::error:
        ink = c.error;
        break;
    case Tone::neutral:
        ink = c.muted;
        break;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    shape.addRoundedRect(box, box.height() / 2, box.height() / 2);
    painter.fillPath(shape, theme::Colors::tint(ink, 0.14));
    // The text starts at 8, or at 26 after an icon. It may run to 6 pixels from the right edge,
    // while the size hint reserves 8, which leaves 2 spare.
    int x = 8;
    if (!m_iconName.isEmpty()) {
        icons::paint(painter, QRectF(x, (height() - kPillIconSize) / 2.0, kPillIconSize, kPillIconSize), m_iconName,
                     ink);
        x += kPillIconSize + 4;
    }
    painter.setFont(pillFont(font()));
    painter.setPen(ink);
    painter.drawText(rect().adjusted(x, 0, -6, 0), Qt::AlignVCenter | Qt::AlignLeft, m_text);
}
