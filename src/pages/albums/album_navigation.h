#pragma once

#include "database/album_row.h"
#include "database/song_row.h"
#include "player/page_info.h"

#include <QString>
#include <QVariantMap>

namespace velorin {

// How an album's year reads under its song list's title: "Unknown" for 1970 and before, or the
// year as stored (the played-albums rows of the home page show it as it is).
enum class AlbumYearText { knownOnly, asStored };

// The song list of one album, as the "songs" route reads it.
PageInfo albumSongsPageInfo(const AlbumRow& album, AlbumYearText year = AlbumYearText::knownOnly);
// "/songs" with the album's page description as query parameters.
QString albumSongsLocation(const AlbumRow& album, AlbumYearText year = AlbumYearText::knownOnly);

// The album artists joined with "/", else the album's artists.
QString albumArtistLine(const AlbumRow& album);
// The cover request a CoverCard takes: the album's cover, asked of the album's own server.
QVariantMap albumCoverRequest(const AlbumRow& album);
// The same for a song's album; the artist text is the album artists first.
QVariantMap songAlbumCoverRequest(const SongRow& song);

} // namespace velorin
