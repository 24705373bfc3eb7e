#pragma once

#include "database/artist_row.h"
#include "database/song_outline.h"
#include "database/song_row.h"
#include "server/music_service.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

namespace velorin {

// How the finder pages read an artist's songs: every song, best rated first.
using ArtistSongsReader = std::function<QCoro::Task<QList<SongRow>>(std::shared_ptr<MusicService>, QString artistId)>;
// The program's reader: the `songs` data operation with page size 0, the artist filter and ratingDesc.
ArtistSongsReader programArtistSongsReader();
// The same songs with only what a list of them shows (songOutlines): the duplicate groups.
using ArtistSongOutlinesReader =
    std::function<QCoro::Task<QList<SongOutline>>(std::shared_ptr<MusicService>, QString artistId)>;
ArtistSongOutlinesReader programArtistSongOutlinesReader();

// The query parameters of the finder pages: the artist's row, as the artist page hands it on.
QString artistToolLocation(const QString& path, const ArtistRow& artist);

} // namespace velorin
