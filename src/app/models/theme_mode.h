#pragma once

#include "model/enums.h"

namespace velorin {

enum class ThemeMode { light, dark, system };

// dark for darkTheme and defaultTheme, light for lightTheme, the system's for systemTheme.
ThemeMode themeModeFromSettings(ThemeType type);

// Whether a mode draws dark; "system" follows the lightness of the platform's window colour.
bool isDarkMode(ThemeMode mode);

} // namespace velorin
