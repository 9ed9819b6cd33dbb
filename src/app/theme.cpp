/*
 * Turns a theme mode into a dark-or-light decision and builds a matching Qt palette; both
 * functions depend on their arguments and constants alone and keep no state.
 */
#include "app/theme.h"

namespace theme {

// The palette matters just for ThemeMode::system and should be the desktop's own: one built by
// palette() would give back the theme already applied. A window colour of #2B2B2B has lightness
// 43, below 128, and counts as dark.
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
    return systemPalette.color(QPalette::Window).lightness() < 128;
}

QPalette palette(bool dark)
{
    const QColor accent = QColor::fromRgba(kAccentBlue);
    const QColor background = QColor::fromRgba(dark ? kDarkPageBackground : kLightPageBackground);
    const QColor surface = dark ? QColor(0x2B, 0x2B, 0x2B) : QColor(0xFF, 0xFF, 0xFF);
    const QColor text = dark ? QColor(0xFF, 0xFF, 0xFF) : QColor(0x1B, 0x1B, 0x1B);
    const QColor muted = dark ? QColor(0x9E, 0x9E, 0x9E) : QColor(0x70, 0x70, 0x70);

    QPalette p;
    p.setColor(QPalette::Window, background);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, surface);
    p.setColor(QPalette::AlternateBase, background);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, surface);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::ToolTipBase, surface);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, muted);
    p.setColor(QPalette::Highlight, accent);
    p.setColor(QPalette::HighlightedText, QColor(Qt::white));
    p.setColor(QPalette::Link, accent);
    // These follow the general colours because setColor() without a group writes every group,
    // disabled included, and would overwrite them.
    p.setColor(QPalette::Disabled, QPalette::Text, muted);
    p.setColor(QPalette::Disabled, QPalette::WindowText, muted);
    p.setColor(QPalette::Disabled, QPalette::ButtonText, muted);
    return p;
}

} // namespace theme
