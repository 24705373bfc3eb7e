#include "app/models/app_context_model.h"

#include "app/models/theme_mode.h"
#include "settings/global_settings.h"

namespace velorin {

bool AppContextModel::isDefaultTheme() const
{
    return GlobalSettings::instance().theme.themeType == ThemeType::defaultTheme;
}

bool AppContextModel::isDark() const
{
    return isDefaultTheme() || isDarkMode(themeModeFromSettings(GlobalSettings::instance().theme.themeType));
}

} // namespace velorin
