#pragma once

#include "app/theme/app_theme.h"
#include "model/enums.h"

namespace velorin {

// The theme mode a stored theme type asks for: the default theme is the dark one.
AppTheme::Mode themeModeFromSettings(ThemeType type);

// The mode the window shows for a stored type: the TV layout is drawn for the dark theme (a black
// background, white focus, no theme-type choice), so it is dark whatever type is stored.
AppTheme::Mode shownThemeMode(ThemeType type, bool tvMode);

// Shows `mode` as the theme type a user would pick for it: the stored type when it already gives
// that mode, else the light theme or the default (dark) one. Only the running settings change, the
// store does not: pictures and walks through the window see what a user can reach, never the
// default theme's background under light texts.
void showThemeModeAsChosen(AppTheme::Mode mode);

// The brightness `mode` gives while the system is in `system` brightness.
Brightness brightnessOf(AppTheme::Mode mode, Brightness system);

} // namespace velorin
