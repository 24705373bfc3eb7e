#pragma once

#include "database/album_row.h"
#include "database/artist_row.h"
#include "database/song_row.h"
#include "model/paged_result.h"
#include "server/data/library_search_result.h"
#include "server/music_service.h"

#include <QCoro/QCoroTask>
#include <QList>

#include <memory>

namespace velorin {

// Songs, albums and artists for a keyword, sorted by relevance: the server's search in direct
// mode (stored), else, or when that fails, the stored rows.
QCoro::Task<LibrarySearchResult> search(std::shared_ptr<MusicService> server, QString keyword);
// Title, artist or album contains the keyword; every server and section, newest first.
QCoro::Task<QList<SongRow>> searchLocalSongs(QString keyword);
// Title or artist contains the keyword; every server and section, all rows (page 1, page size 20).
QCoro::Task<PagedResult<AlbumRow>> searchLocalAlbums(QString keyword);
// Name contains the keyword; every server and section.
QCoro::Task<QList<ArtistRow>> searchLocalArtists(QString keyword);

} // namespace velorin
