#pragma once

#include "settings/server_enums.h"

#include <QJsonObject>
#include <QStringList>

#include <optional>

namespace velorin {

// "transform_settings": network, transcoding, cache and download choices.
struct TransformSettings {
    bool forceOfflineMode = false;
    bool allowMobileStream = false;
    AudioQuality ngOnlineAudioQuality = AudioQuality::standard;
    AudioQuality wifiOnlineAudioQuality = AudioQuality::origin;
    AudioFormat transcodeFormats = AudioFormat::mp3;
    bool saveWhenStreaming = true;
    // "starred_music", "frequently_song" or playlist ids; the record defaults have none.
    std::optional<QStringList> autoDownloadSongTypes;
    AudioQuality autoDownloadAudioQuality = AudioQuality::origin;
    int downloadLimit = 2;  // gigabytes of audio cache
    AudioQuality lastDownloadAudioQuality = AudioQuality::origin;
    std::optional<QString> lastDownloadPath;

    static TransformSettings fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
};

} // namespace velorin
