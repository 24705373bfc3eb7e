/*
 * Maps four switches to and from a flat JSON object; the key texts in the two directions must stay
 * equal, or a saved choice would be lost on the next load.
 */
#include "settings/gesture_settings.h"

#include "settings/settings_fields.h"

namespace velorin {

GestureSettings GestureSettings::fromJson(const QJsonObject& j)
{
    // Each fallback repeats the member default in the header, so change both together.
    GestureSettings s;
    s.doubleTapBarCover = jsonfield::boolean(j, "doubleTapBarCover", false);
    s.doubleTapBarLyric = jsonfield::boolean(j, "doubleTapBarLyric", false);
    s.doubleTapNowPlayingList = jsonfield::boolean(j, "doubleTapNowPlayingList", false);
    s.preferTranslationLyricBar = jsonfield::boolean(j, "preferTranslationLyricBar", false);
    return s;
}

QJsonObject GestureSettings::toJson() const
{
    return {
        {"doubleTapBarCover", doubleTapBarCover},
        {"doubleTapBarLyric", doubleTapBarLyric},
        {"doubleTapNowPlayingList", doubleTapNowPlayingList},
        {"preferTranslationLyricBar", preferTranslationLyricBar},
    };
}

} // namespace velorin
