#pragma once

#include "model/enums.h"

#include <QJsonObject>

#include <optional>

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

    // Where a stored volume that is no number leaves the player.
    static constexpr double kUnreadableVolume = 0.5;
    // A volume a control may set: within 0 to 1; none for a value that is no number (NaN, ±∞).
    static std::optional<double> acceptedVolume(double volume);
    // The record's volume: 1 when none was stored, within 0 to 1, and kUnreadableVolume for a
    // stored null or value that is no number (NaN); text that is no number is a ReadError.
    static double storedVolume(const QJsonObject& json);

    static PlayerSettings fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
};

} // namespace velorin
