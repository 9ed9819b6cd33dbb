#pragma once

// How the window is coloured; stored as its index (0, 1, 2) in the preference store.
enum class ThemeMode { system, light, dark };
