#pragma once

#include "app/theme/app_theme.h"
#include "model/enums.h"

namespace velorin {

// The theme mode a stored theme type asks for: the default theme is the dark one.
AppTheme::Mode themeModeFromSettings(ThemeType type);

// The brightness `mode` gives while the system is in `system` brightness.
Brightness brightnessOf(AppTheme::Mode mode, Brightness system);

} // namespace velorin
