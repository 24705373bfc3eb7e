#pragma once

#include "database/album_row.h"
#include "database/artist_row.h"
#include "database/song_row.h"
#include "server/music_service_types.h"

#include <QList>
#include <QString>

namespace velorin {

// What a keyword search answers with: songs, albums and artists.
struct LibrarySearchResult {
    QList<SongRow> songs;
    QList<AlbumRow> albums;
    QList<ArtistRow> artists;

    // The reply's records as rows without a sync id, in the reply's order.
    static LibrarySearchResult fromServer(const SearchResult& reply);
    // Each list in place, best match first (see relevanceScore); equal scores keep no set order.
    void sortByRelevance(const QString& keyword);

    bool isEmpty() const { return songs.isEmpty() && albums.isEmpty() && artists.isEmpty(); }
};

// 99999 when the name is empty or does not contain the keyword (case-sensitive), else the
// difference in UTF-16 length between name and keyword.
int relevanceScore(const QString& name, const QString& keyword);
int relevanceScore(const SongRow& song, const QString& keyword);
int relevanceScore(const AlbumRow& album, const QString& keyword);
int relevanceScore(const ArtistRow& artist, const QString& keyword);

} // namespace velorin
