#pragma once

#include "model/playlist.h"
#include "model/song.h"

#include <QJsonObject>

namespace velorin {

class MusicService;

// One Navidrome native-API object read for the client's server.
Song navidromeSongFromJson(const MusicService& client, const QJsonObject& object);
Playlist navidromePlaylistFromJson(const MusicService& client, const QJsonObject& object);

} // namespace velorin
