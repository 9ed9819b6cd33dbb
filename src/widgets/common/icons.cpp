/*
 * Draws icons by writing their names as text in the icon font, which turns each name into a glyph.
 * Every route ends in icons::paint: pixmap calls it on a transparent image, icon collects two such
 * pixmaps, and IconLabel calls it while painting itself. The test for a missing font therefore
 * sits in that one function.
 */
#include "widgets/common/icons.h"

#include <QFontDatabase>
#include <QPainter>
#include <QPixmap>

namespace icons {

namespace {
const QString kFamily = QStringLiteral("Material Icons");
}

bool available()
{
    // Looked up on the first call and kept for the life of the process, so a font added afterwards
    // goes unnoticed. QFontDatabase needs the application object to exist by then.
    static const bool installed = QFontDatabase::families().contains(kFamily);
    return installed;
}

QFont font(int pixelSize)
{
    QFont f(kFamily);
    f.setPixelSize(pixelSize);
    f.setStyleStrategy(QFont::NoFontMerging); // a missing ligature must not fall back to text
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

void paint(QPainter &painter, const QRectF &rect, const QString &name, const QColor &color)
{
    // Without the font Qt would substitute another family and print the name itself as letters.
    if (!available() || name.isEmpty())
        return;
    painter.save();
    // The glyph takes the shorter side, cut to whole pixels: a 20 by 16.5 rectangle gives a 16
    // pixel font.
    painter.setFont(font(static_cast<int>(std::min(rect.width(), rect.height()))));
    painter.setPen(color);
    painter.drawText(rect, Qt::AlignCenter, name);
    painter.restore();
}

QPixmap pixmap(const QString &name, const QColor &color, int size, qreal devicePixelRatio)
{
    // The image is allocated in device pixels but painted in logical ones: size 20 at ratio 2
    // holds 40 by 40 pixels, while the rectangle passed to paint stays 20 by 20.
    QPixmap result(QSize(size, size) * devicePixelRatio);
    result.setDevicePixelRatio(devicePixelRatio);
    result.fill(Qt::transparent);
    QPainter painter(&result);
    painter.setRenderHint(QPainter::TextAntialiasing);
    paint(painter, QRectF(0, 0, size, size), name, color);
    return result;
}

QIcon icon(const QString &name, const QColor &color, int size)
{
    QIcon result;
    result.addPixmap(pixmap(name, color, size, 1.0));
    result.addPixmap(pixmap(name, color, size, 2.0));
    return result;
}

} // namespace icons

IconLabel::IconLabel(const QString &name, int size, QWidget *parent)
    : QWidget(parent)
    , m_name(name)
    , m_size(size)
{
    setFixedSize(size, size);
    // Clicks go through to the widget underneath, so an icon placed on a button or card does not
    // swallow them.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void IconLabel::setIconName(const QString &name)
{
    if (m_name == name)
        return;
    m_name = name;
    update();
}

void IconLabel::setColor(const QColor &color)
{
    if (m_color == color)
        return;
    m_color = color;
    update();
}

void IconLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // An invalid colour means "none set", so passing a default QColor to setColor returns the icon
    // to the palette.
    const QColor color = m_color.isValid()
        ? m_color
        : palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText);
    // Drawn at its own size in the middle of whatever room the layout gives it, so a row can
    // give an icon the same box as a picture it stands in for.
    QRect box(0, 0, m_size, m_size);
    box.moveCenter(rect().center());
    // In a widget smaller than the icon the box shrinks and the glyph with it, instead of being
    // cut off.
    icons::paint(painter, box.intersected(rect()), m_name, color);
}
