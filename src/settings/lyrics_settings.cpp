/*
 * Converts one switch to and from JSON, reading it as off when the stored object lacks it.
 */
#include "settings/lyrics_settings.h"

#include "settings/settings_fields.h"

namespace velorin {

LyricsSettings LyricsSettings::fromJson(const QJsonObject& j)
{
    LyricsSettings s;
    s.ignoreShortLyrics = jsonfield::boolean(j, "ignoreShortLyrics", false);
    return s;
}

QJsonObject LyricsSettings::toJson() const
{
    return {{"ignoreShortLyrics", ignoreShortLyrics}};
}

} // namespace velorin
