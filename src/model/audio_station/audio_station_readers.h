#pragma once

#include "base/clock.h"
#include "model/album.h"
#include "model/artist.h"
#include "model/folder.h"
#include "model/playlist.h"
#include "model/song.h"

#include <QJsonObject>

namespace velorin {

// Readers of one list entry of a Synology web-API reply. Every record gets server type
// "audioStation" and section "default". Album and artist ids are the md5Hex of the name, so a
// song's album and artist ids meet the ids of the album and artist lists. A value of the wrong
// type or a missing required value throws ReadError. `clock` gives the time of reading.

// The entry needs "additional" with "song_tag" and "song_audio"; "song_rating" may be absent.
// `position` (0-based in the reply's list) becomes the creation time: 1970-01-01 00:00 local
// plus that many minutes, so a sort by creation time keeps the reply order. Rating 5 is starred.
Song parseAudioStationSong(const QJsonObject& entry, int position, const QString& serverId,
                           const Clock& clock = Clock::system());
// The album artist is "album_artist", else "display_artist", else "".
Album parseAudioStationAlbum(const QJsonObject& entry, const QString& serverId, const Clock& clock = Clock::system());
// A blank name is shown as "[Unknown]"; the id is still the md5Hex of the name as received.
Artist parseAudioStationArtist(const QJsonObject& entry, const QString& serverId);
// The shared-songs list "__SYNO_AUDIO_SHARED_SONGS__" is shown as "共享歌曲".
Playlist parseAudioStationPlaylist(const QJsonObject& entry, const QString& owner, const QString& serverId,
                                   const Clock& clock = Clock::system());
// A personal folder at the top level gets " (home)" behind its title.
Folder parseAudioStationFolder(const QJsonObject& entry, bool topLevel, const QString& serverId);

} // namespace velorin
