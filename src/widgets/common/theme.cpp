/*
 * Chooses between a light and a dark set of colours and turns the chosen set into a Qt palette. A
 * palette's window colour decides: isDark() reads it, colors() returns the matching table, and
 * palette() stores that table's page colour as the window colour. A widget can therefore look up
 * its theme's colours from its own palette alone.
 */
#include "widgets/common/theme.h"

#include <QWidget>

namespace theme {

bool isDark(ThemeMode mode, const QPalette &systemPalette)
{
    switch (mode) {
    case ThemeMode::light:
        return false;
    case ThemeMode::dark:
        return true;
    case ThemeMode::system:
        break;
    }
    // The system's window colour tells whether the desktop runs a dark scheme.
    return isDark(systemPalette);
}

// Grey 127 counts as dark and grey 128 as light.
bool isDark(const QPalette &palette)
{
    return palette.color(QPalette::Window).lightness() < 128;
}

QPalette palette(bool dark)
{
    // A palette built from one colour has it as its window colour, which is what colors() looks
    // at. kDarkPageBackground must therefore have a lightness below 128 and kLightPageBackground
    // one of 128 or more.
    const Colors &c = colors(dark ? QPalette(QColor::fromRgba(kDarkPageBackground))
                                  : QPalette(QColor::fromRgba(kLightPageBackground)));
    QPalette p;
    p.setColor(QPalette::Window, c.page);
    p.setColor(QPalette::WindowText, c.text);
    p.setColor(QPalette::Base, c.card);
    p.setColor(QPalette::AlternateBase, c.page);
    p.setColor(QPalette::Text, c.text);
    p.setColor(QPalette::Button, c.card);
    p.setColor(QPalette::ButtonText, c.text);
    p.setColor(QPalette::ToolTipBase, c.card);
    p.setColor(QPalette::ToolTipText, c.text);
    p.setColor(QPalette::PlaceholderText, c.muted);
    // The toolkit's accent is the same blue in both themes; the dark theme draws accent ink
    // (text, icons) in a lighter blue that reads on dark grey.
    p.setColor(QPalette::Highlight, QColor::fromRgba(kAccentBlue));
    p.setColor(QPalette::HighlightedText, QColor(Qt::white));
    p.setColor(QPalette::Link, c.accent);
    p.setColor(QPalette::Mid, c.outline);
    p.setColor(QPalette::Midlight, c.divider);
    p.setColor(QPalette::Light, dark ? QColor(0x3A, 0x3A, 0x3A) : QColor(0xFF, 0xFF, 0xFF));
    p.setColor(QPalette::Dark, dark ? QColor(0x14, 0x14, 0x14) : QColor(0xB0, 0xB0, 0xB0));
    // Has to follow the calls above, because setColor() without a group sets the role for all
    // groups and would overwrite these.
    for (const QPalette::ColorRole role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, c.muted);
    p.setColor(QPalette::Disabled, QPalette::Highlight, c.outline);
    return p;
}

// Qt sets this attribute on the top-level window, not on the focused widget, when focus is moved
// by keyboard.
bool showsFocusRing(const QWidget *widget)
{
    return widget->hasFocus() && widget->window()->testAttribute(Qt::WA_KeyboardFocusChange);
}

// Replaces the colour's alpha instead of scaling it, so an opacity of 0.5 gives half opacity
// whatever the alpha was.
QColor Colors::tint(const QColor &color, double opacity)
{
    QColor tinted = color;
    tinted.setAlphaF(static_cast<float>(opacity));
    return tinted;
}

const Colors &colors(const QPalette &palette)
{
    // The values are matched to the fields of Colors by position, so both tables must keep the
    // same order. Both are static, so a returned reference stays valid after the call.
    static const Colors light{
        QColor::fromRgba(kAccentBlue), QColor::fromRgba(kAccentBlue), QColor(Qt::white),
        QColor(0xC4, 0x2B, 0x1C),      QColor(0x10, 0x7C, 0x10),      QColor(0xC2, 0x6A, 0x00),
        QColor(0x1B, 0x1B, 0x1B),      QColor(0x61, 0x61, 0x61),      QColor(0xC8, 0xC8, 0xC8),
        QColor(0xE6, 0xE6, 0xE6),      QColor(0xFF, 0xFF, 0xFF),      QColor::fromRgba(kLightPageBackground),
        QColor(0, 0, 0, 14),           QColor(0xF7, 0xF7, 0xF7)};
    // Dark: the light blue reads as ink on dark grey, but white text needs the deeper blue
    // behind it.
    static const Colors dark{
        QColor(0x4C, 0xA3, 0xE8),  QColor::fromRgba(kAccentBlue), QColor(Qt::white),
        QColor(0xFF, 0x99, 0xA4),  QColor(0x6C, 0xCB, 0x5F),      QColor(0xFC, 0xC4, 0x4B),
        QColor(0xFF, 0xFF, 0xFF),  QColor(0xB4, 0xB4, 0xB4),      QColor(0x55, 0x55, 0x55),
        QColor(0x3A, 0x3A, 0x3A),  QColor(0x2B, 0x2B, 0x2B),      QColor::fromRgba(kDarkPageBackground),
        QColor(255, 255, 255, 18), QColor(0x32, 0x32, 0x32)};
    return isDark(palette) ? dark : light;
}

} // namespace theme
