/*
 * Builds a whole theme by copying the scheme and handing its roles to the controls' settings.
 */
#include "app/theme/theme_data.h"

namespace velorin {

ThemeData ThemeData::fromScheme(const ColorScheme& s)
{
    // Settings not assigned below keep their defaults, such as indicatorWeight 2, the zero
    // elevations and all of cardTheme.
    ThemeData t;
    t.colorScheme = s;
    t.indicatorTheme.color = s.surface;
    t.tabBarTheme.selectedLabelColor = s.primary;
    t.tabBarTheme.unselectedLabelColor = s.onSurfaceVariant;
    t.tabBarTheme.indicatorColor = s.primary;
    t.bottomNavigationTheme.backgroundColor = s.surfaceVariant;
    t.bottomNavigationTheme.selectedItemColor = s.onSurface;
    t.bottomNavigationTheme.unselectedItemColor = s.onSurfaceVariant;
    t.barTheme.color = s.surface;
    t.surfaceShapeTheme.color = s.secondary;
    t.panelTheme.color = s.surface;
    t.panelTheme.textColor = s.onSurface;
    return t;
}

} // namespace velorin
