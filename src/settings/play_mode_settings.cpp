/*
 * Converts the loop switch and seven play modes to and from JSON, the modes as enum indexes.
 * Reordering the PlayMode constants would therefore change what saved settings mean.
 */
#include "settings/play_mode_settings.h"

#include "settings/settings_fields.h"

namespace velorin {

PlayModeSettings PlayModeSettings::fromJson(const QJsonObject& j)
{
    using jsonfield::enumValue;
    // An object holding just allSong gets shuffle in the other six modes; if the whole key is
    // missing, loadRecord uses a default record instead, with all in each.
    PlayModeSettings s;
    s.loopMode = jsonfield::boolean(j, "loopMode", false);
    s.allSong = enumValue(j, "allSong", PlayMode::shuffle);
    s.localSong = enumValue(j, "localSong", PlayMode::shuffle);
    s.starredSong = enumValue(j, "starredSong", PlayMode::shuffle);
    s.suggestSong = enumValue(j, "suggestSong", PlayMode::shuffle);
    s.albumSong = enumValue(j, "albumSong", PlayMode::shuffle);
    s.folderSong = enumValue(j, "folderSong", PlayMode::shuffle);
    s.artistSong = enumValue(j, "artistSong", PlayMode::shuffle);
    return s;
}

QJsonObject PlayModeSettings::toJson() const
{
    return {
        {"loopMode", loopMode},
        {"allSong", enumIndex(allSong)},
        {"localSong", enumIndex(localSong)},
        {"starredSong", enumIndex(starredSong)},
        {"suggestSong", enumIndex(suggestSong)},
        {"albumSong", enumIndex(albumSong)},
        {"folderSong", enumIndex(folderSong)},
        {"artistSong", enumIndex(artistSong)},
    };
}

} // namespace velorin
