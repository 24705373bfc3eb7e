#pragma once

#include "model/enums.h"

#include <QJsonObject>

namespace velorin {

// "play_mode_settings": the play mode a queue takes when started from each kind of list.
// The record defaults are `all`; a field missing from a stored object reads as `shuffle`.
struct PlayModeSettings {
    bool loopMode = false;
    PlayMode allSong = PlayMode::all;      // page kind "all_music"
    PlayMode localSong = PlayMode::all;    // "local_music"
    PlayMode starredSong = PlayMode::all;  // "starred_music"
    PlayMode suggestSong = PlayMode::all;  // "suggest"
    PlayMode albumSong = PlayMode::all;    // "album" and "song_list"
    PlayMode folderSong = PlayMode::all;   // "folder"
    PlayMode artistSong = PlayMode::all;   // an artist's songs

    static PlayModeSettings fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
};

} // namespace velorin
