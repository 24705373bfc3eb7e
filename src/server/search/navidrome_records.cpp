/*
 * Reads one Navidrome JSON object into a song or playlist, giving the model's parser the id of the
 * client's own server.
 */
#include "server/search/navidrome_records.h"

#include "model/navidrome_readers.h"
#include "server/music_service.h"

namespace velorin {

Song navidromeSongFromJson(const MusicService& client, const QJsonObject& object)
{
    return parseNavidromeSong(object, client.server().id());
}

Playlist navidromePlaylistFromJson(const MusicService& client, const QJsonObject& object)
{
    return parseNavidromePlaylist(object, client.server().id());
}

} // namespace velorin
