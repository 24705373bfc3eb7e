/*
 * Translates the personalization record between its members and a flat JSON object. fromJson
 * passes a fallback for each field that equals the member default in the header, so an object
 * without some fields still loads. toJson writes every field, so after one save the fallbacks are
 * no longer needed.
 */
#include "settings/personalization_settings.h"

#include "settings/settings_fields.h"

namespace velorin {

PersonalizationSettings PersonalizationSettings::fromJson(const QJsonObject& j)
{
    using namespace jsonfield;
    PersonalizationSettings s;
    s.autoOpenPlayingPage = boolean(j, "autoOpenPlayingPage", true);
    s.allowPlayWithOtherApps = boolean(j, "allowPlayWithOtherApps", false);
    s.showHomeSuggestion = boolean(j, "showHomeSuggestion", false);
    s.homeSuggestionType = enumValue(j, "homeSuggestionType", HomeSuggestionType::song);
    s.artistGrid = boolean(j, "artistGrid", false);
    s.showTitleInControlBar = boolean(j, "showTitleInControlBar", false);
    s.doubleClickToPlay = boolean(j, "doubleClickToPlay", false);
    // Change 15 here and in the header together, or a record lacking this field would differ from
    // a new one.
    s.rewindSeconds = int(integer(j, "rewindSeconds", 15));
    s.tvMode = boolean(j, "tvMode", false);
    return s;
}

QJsonObject PersonalizationSettings::toJson() const
{
    return {
        {"autoOpenPlayingPage", autoOpenPlayingPage},
        {"allowPlayWithOtherApps", allowPlayWithOtherApps},
        {"showHomeSuggestion", showHomeSuggestion},
        {"homeSuggestionType", enumIndex(homeSuggestionType)},
        {"artistGrid", artistGrid},
        {"showTitleInControlBar", showTitleInControlBar},
        {"doubleClickToPlay", doubleClickToPlay},
        {"rewindSeconds", rewindSeconds},
        {"tvMode", tvMode},
    };
}

} // namespace velorin
