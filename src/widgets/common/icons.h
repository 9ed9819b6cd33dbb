#pragma once

#include <QColor>
#include <QIcon>
#include <QRectF>
#include <QString>
#include <QWidget>

class QPainter;

// Icons from the Material Icons font (Debian fonts-material-design-icons-iconfont), drawn by
// ligature name ("movie", "settings", "folder_open") in whatever colour the caller gives, so
// they follow the theme and stay sharp at any size.
namespace icons {

// The icon font at a pixel size.
QFont font(int pixelSize);
// Whether the font is installed (without it icons are blank, never missing glyph boxes).
bool available();

void paint(QPainter &painter, const QRectF &rect, const QString &name, const QColor &color);
QPixmap pixmap(const QString &name, const QColor &color, int size, qreal devicePixelRatio = 1.0);
QIcon icon(const QString &name, const QColor &color, int size = 20);

} // namespace icons

// A single icon as a widget, coloured from its palette (or a colour given).
class IconLabel final : public QWidget
{
    Q_OBJECT

public:
    explicit IconLabel(const QString &name, int size = 20, QWidget *parent = nullptr);

    void setIconName(const QString &name);
    const QString &iconName() const { return m_name; }
    // A fixed colour; without one the icon takes the palette's text colour.
    void setColor(const QColor &color);
    QSize sizeHint() const override { return {m_size, m_size}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_name;
    int m_size;
    QColor m_color;
};
