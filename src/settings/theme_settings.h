#pragma once

#include "model/enums.h"

#include <QJsonObject>

#include <optional>

namespace velorin {

// "theme_settings": theme, background, colours and the lyric style.
struct ThemeSettings {
    ThemeType themeType = ThemeType::defaultTheme;
    bool transparentWindow = true;
    std::optional<QString> customBackground;    // picture path
    std::optional<double> customBackgroundBlur;  // none counts as 0
    std::optional<qint64> primaryColor;          // ARGB; none: the system's scheme
    bool ignoreEmptyLine = true;
    // The record defaults give opaque white; a stored object without the key gives none.
    std::optional<qint64> playingLyricColor = 4294967295;
    double playingLyricTextSize = 16.0;
    MusicControllerStyle controllerStyle = MusicControllerStyle::color;
    AlbumCoverStyle albumCoverStyle = AlbumCoverStyle::circle;
    int musicControllerOffset = 0;
    bool powerSaveMode = true;
    bool playingLyricCenter = true;

    static ThemeSettings fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
};

} // namespace velorin
