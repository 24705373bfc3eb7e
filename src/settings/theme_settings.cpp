/*
 * Maps the theme record to and from a JSON object, key by key. The reader takes its fallbacks from
 * literals written here, not from the record's initialisers, so a new default has to be set in
 * both places. Enumerations travel as their indexes.
 */
#include "settings/theme_settings.h"

#include "settings/settings_fields.h"

namespace velorin {

ThemeSettings ThemeSettings::fromJson(const QJsonObject& j)
{
    using namespace jsonfield;
    ThemeSettings s;
    s.themeType = enumValue(j, "themeType", ThemeType::defaultTheme);
    s.transparentWindow = boolean(j, "transparentWindow", true);
    s.customBackground = optionalText(j, "customBackground");
    s.customBackgroundBlur = optionalReal(j, "customBackgroundBlur");
    s.primaryColor = optionalInteger(j, "primaryColor");
    s.ignoreEmptyLine = boolean(j, "ignoreEmptyLine", true);
    // Replaces the record's initial 4294967295 with none when the key is absent or null, so a
    // default-built record and one read from an empty object differ in this field.
    s.playingLyricColor = optionalInteger(j, "playingLyricColor");
    s.playingLyricTextSize = real(j, "playingLyricTextSize", 16.0);
    s.controllerStyle = enumValue(j, "controllerStyle", MusicControllerStyle::color);
    s.albumCoverStyle = enumValue(j, "albumCoverStyle", AlbumCoverStyle::circle);
    s.musicControllerOffset = int(integer(j, "musicControllerOffset", 0));
    s.powerSaveMode = boolean(j, "powerSaveMode", true);
    s.playingLyricCenter = boolean(j, "playingLyricCenter", true);
    return s;
}

QJsonObject ThemeSettings::toJson() const
{
    using jsonfield::orNull;
    // An unset optional is written as an explicit null, which the reader takes for none, so unset
    // colours survive a round trip.
    return {
        {"themeType", enumIndex(themeType)},
        {"transparentWindow", transparentWindow},
        {"customBackground", orNull(customBackground)},
        {"customBackgroundBlur", orNull(customBackgroundBlur)},
        {"primaryColor", orNull(primaryColor)},
        {"ignoreEmptyLine", ignoreEmptyLine},
        {"playingLyricColor", orNull(playingLyricColor)},
        {"playingLyricTextSize", playingLyricTextSize},
        {"controllerStyle", enumIndex(controllerStyle)},
        {"albumCoverStyle", enumIndex(albumCoverStyle)},
        {"musicControllerOffset", musicControllerOffset},
        {"powerSaveMode", powerSaveMode},
        {"playingLyricCenter", playingLyricCenter},
    };
}

} // namespace velorin
