#pragma once

#include "models/enums.h"

#include <QColor>
#include <QPalette>

class QWidget;

// The window's colours, light and dark. Widgets never hard-code a colour: they ask for the
// colours of the palette they are drawn with, so a theme change reaches every open page.
namespace theme {

inline constexpr QRgb kAccentBlue = 0xFF0078D4;
inline constexpr QRgb kLightPageBackground = 0xFFF3F3F3;
inline constexpr QRgb kDarkPageBackground = 0xFF202020;

// Whether a mode resolves to dark, given the palette the system offers.
bool isDark(ThemeMode mode, const QPalette &systemPalette);
// Whether a palette is one of the dark ones.
bool isDark(const QPalette &palette);

// The complete palette of the light or dark theme.
QPalette palette(bool dark);

struct Colors
{
    QColor accent; // accent ink: text, icons and lines drawn on the page
    QColor accentFill; // what a primary button or a chosen chip is filled with
    QColor onAccent; // text and icons on accentFill
    QColor error;
    QColor success;
    QColor warning;
    QColor text;
    QColor muted;
    QColor outline;
    QColor divider;
    QColor card;
    QColor page;
    QColor hover;
    QColor subtleFill;

    // The accent (or any colour) at a given opacity, for tints behind selected items.
    static QColor tint(const QColor &color, double opacity);
};

const Colors &colors(const QPalette &palette);

// Whether a control should draw its focus ring: only when focus came from the keyboard, so a
// click or a dialog opening does not leave a ring where the user did not ask for one.
bool showsFocusRing(const QWidget *widget);

} // namespace theme
