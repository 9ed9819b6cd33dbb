#pragma once

#include "models/enums.h"

#include <QColor>
#include <QPalette>

namespace theme {

inline constexpr QRgb kAccentBlue = 0xFF0078D4;
inline constexpr QRgb kLightPageBackground = 0xFFF3F3F3;
inline constexpr QRgb kDarkPageBackground = 0xFF202020;

// Whether a mode resolves to dark, given the palette the system offers.
bool isDark(ThemeMode mode, const QPalette &systemPalette);

// The complete palette of the light or dark theme.
QPalette palette(bool dark);

} // namespace theme
