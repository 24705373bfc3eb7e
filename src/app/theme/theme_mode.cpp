#include "app/theme/theme_mode.h"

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
