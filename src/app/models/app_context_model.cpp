/*
 * Answers both theme questions from the global singletons on each read and stores nothing itself.
 */
#include "app/models/app_context_model.h"

#include "app/theme/app_theme.h"
#include "settings/global_settings.h"

namespace velorin {

bool AppContextModel::isDefaultTheme() const
{
    return GlobalSettings::instance().theme.themeType == ThemeType::defaultTheme;
}

bool AppContextModel::isDark() const
{
    // The default theme counts as dark whatever AppTheme reports.
    return isDefaultTheme() || AppTheme::instance().dark();
}

} // namespace velorin
