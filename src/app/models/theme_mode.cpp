#include "app/models/theme_mode.h"

#include <QGuiApplication>
#include <QPalette>

namespace velorin {

ThemeMode themeModeFromSettings(ThemeType type)
{
    switch (type) {
    case ThemeType::darkTheme:
    case ThemeType::defaultTheme:
        return ThemeMode::dark;
    case ThemeType::lightTheme:
        return ThemeMode::light;
    case ThemeType::systemTheme:
        break;
    }
    return ThemeMode::system;
}

bool isDarkMode(ThemeMode mode)
{
    if (mode != ThemeMode::system)
        return mode == ThemeMode::dark;
    // Qt 6.4 has no colour-scheme query: a dark window colour means a dark desktop
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return false;
    return QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
}

} // namespace velorin
