#pragma once

#include "model/enums.h"

#include <QJsonObject>

namespace velorin {

// "player_settings": player, desktop-lyric and long-audio choices.
// Its reader also takes numeric text for the display type and the four reals.
struct PlayerSettings {
    bool enableLockLyric = false;
    bool enableStatusBarLyric = false;
    bool enableDesktopLyric = false;
    DesktopLyricDisplayType desktopLyricDisplayType = DesktopLyricDisplayType::singleLine;
    double desktopLyricOffset = 20.0;
    double desktopLyricTextSize = 14.0;
    qint64 desktopLyricTextColor = 4294967295;  // ARGB, opaque white
    double desktopLyricOpacity = 1.0;
    bool enableSystemStatusBarLyric = false;
    bool showAllSongList = false;
    int privacyVersion = 1;
    bool stopWhenSongFinished = false;
    bool autoPlayOnStart = false;
    int macStatusBarWidth = 300;
    int longAudioMinDuration = 7;  // minutes
    bool excludeLongAudio = false;
    bool saveLongAudioProgress = false;
    double volume = 1.0;

    static PlayerSettings fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
};

} // namespace velorin
