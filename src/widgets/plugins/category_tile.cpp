/*
 * Paints a plugin category as a rounded, tinted square with a symbol in the accent colour. The
 * category is fixed at construction, while the colours are read from the palette at each paint.
 */
#include "widgets/plugins/category_tile.h"

#include "widgets/common/icons.h"
#include "widgets/common/theme.h"

#include <QPainter>
#include <QPainterPath>

CategoryTile::CategoryTile(PluginCategory category, QWidget *parent)
    : QWidget(parent)
    , m_category(category)
{
    setFixedSize(sizeHint());
}

QString CategoryTile::iconName(PluginCategory category)
{
    switch (category) {
    case PluginCategory::speechToText:
        return QStringLiteral("graphic_eq");
    case PluginCategory::audioSeparation:
        return QStringLiteral("library_music");
    case PluginCategory::videoProcessing:
        return QStringLiteral("movie");
    case PluginCategory::imageProcessing:
        return QStringLiteral("photo");
    // Shares the fallback symbol below with any value outside the enum.
    case PluginCategory::other:
        break;
    }
    return QStringLiteral("inventory_2");
}

void CategoryTile::paintEvent(QPaintEvent *)
{
    const theme::Colors &c = theme::colors(palette());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 10, 10);
    painter.fillPath(shape, theme::Colors::tint(c.accent, theme::isDark(palette()) ? 0.25 : 0.12));
    // The inset of 10 on each side leaves a 24 by 24 symbol in the 44 by 44 tile.
    icons::paint(painter, QRectF(rect()).adjusted(10, 10, -10, -10), iconName(m_category), c.accent);
}
