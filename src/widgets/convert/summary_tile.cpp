/*
 * Shows a caption and icon above a value on a rounded card of fixed width. The full value stays in
 * m_full and also feeds the tooltip and accessible description, while the label gets only what
 * fit() makes of it. Card colours are looked up from the palette on each paint.
 */
#include "widgets/convert/summary_tile.h"

#include "widgets/common/icons.h"
#include "widgets/common/rows/fit_lines.h"
#include "widgets/common/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {
constexpr int kWidth = 168;

} // namespace

SummaryTile::SummaryTile(const QString &iconName, const QString &caption, QWidget *parent)
    : QFrame(parent)
    , m_value(new QLabel(this))
{
    setFixedWidth(kWidth);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(4);
    auto *head = new QHBoxLayout;
    head->setSpacing(4);
    auto *icon = new IconLabel(iconName, 14, this);
    icon->setColor(QColor(theme::kAccentBlue));
    head->addWidget(icon);
    auto *label = new QLabel(caption, this);
    label->setForegroundRole(QPalette::PlaceholderText);
    QFont small = label->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    label->setFont(small);
    head->addWidget(label, 1);
    column->addLayout(head);
    QFont bold = m_value->font();
    bold.setWeight(QFont::DemiBold);
    m_value->setFont(bold);
    m_value->setObjectName(QStringLiteral("tileValue"));
    column->addWidget(m_value);
    setAccessibleName(caption);
}

void SummaryTile::setValue(const QString &value)
{
    // An unchanged value skips the text fitting, so callers may set it on every refresh.
    if (m_full == value)
        return;
    m_full = value;
    setAccessibleDescription(value);
    setToolTip(value);
    fit();
}

void SummaryTile::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    fit();
}

void SummaryTile::fit()
{
    // 24 is the layout's left and right margins of 12, leaving 168 - 24 = 144 pixels for text;
    // change them together. Starting from m_full keeps repeated fits from working on already
    // fitted text.
    m_value->setText(fitLines(m_full, m_value->font(), kWidth - 24));
}

void SummaryTile::paintEvent(QPaintEvent *)
{
    const theme::Colors &c = theme::colors(palette());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // The half-pixel inset centres the one-pixel outline on whole pixels, keeping it sharp and
    // inside the widget.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    painter.fillPath(shape, c.card);
    painter.setPen(QPen(c.divider, 1.0));
    painter.drawPath(shape);
}
