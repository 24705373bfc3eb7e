/*
 * Translates between the stored theme setting, the mode the app shows and the resulting
 * brightness. showThemeModeAsChosen updates the setting first, then applies the mode, then fires
 * the event.
 */
#include "app/theme/theme_mode.h"

#include "app/flags/app_flags.h"
#include "base/app_events.h"
#include "base/event_bus.h"
#include "settings/global_settings.h"

namespace velorin {

AppTheme::Mode themeModeFromSettings(ThemeType type)
{
    switch (type) {
    case ThemeType::darkTheme:
    case ThemeType::defaultTheme: return AppTheme::Mode::dark;
    case ThemeType::lightTheme: return AppTheme::Mode::light;
    case ThemeType::systemTheme: return AppTheme::Mode::system;
    }
    return AppTheme::Mode::system;
}

AppTheme::Mode shownThemeMode(ThemeType type, bool tvMode)
{
    return tvMode ? AppTheme::Mode::dark : themeModeFromSettings(type);
}

void showThemeModeAsChosen(AppTheme::Mode mode)
{
    ThemeType& type = GlobalSettings::instance().theme.themeType;
    // darkTheme and defaultTheme both mean dark, so a stored darkTheme survives choosing dark
    // again. Coming from light, dark is stored as defaultTheme.
    if (themeModeFromSettings(type) != mode)
        type = mode == AppTheme::Mode::light ? ThemeType::lightTheme
             : mode == AppTheme::Mode::dark  ? ThemeType::defaultTheme
                                             : ThemeType::systemTheme;
    AppTheme& theme = AppTheme::instance();
    // In TV mode the choice is stored all the same, but dark is what gets shown.
    theme.applyThemeChange(theme.themeColor(), shownThemeMode(type, AppFlags::instance().tvMode()));
    // the shell redraws its background and transparency
    appEventBus().fire(SettingsChangedEvent{});
}

Brightness brightnessOf(AppTheme::Mode mode, Brightness system)
{
    switch (mode) {
    case AppTheme::Mode::dark: return Brightness::dark;
    case AppTheme::Mode::light: return Brightness::light;
    case AppTheme::Mode::system: return system;
    }
    return system;
}

} // namespace velorin
