#include "server/data/library_search_result.h"

#include <algorithm>
#include <cstdlib>

namespace velorin {

namespace {

constexpr int kNoMatch = 99999;

template <class Row>
void sortRows(QList<Row>& rows, const QString& keyword)
{
    std::sort(rows.begin(), rows.end(), [&keyword](const Row& a, const Row& b) {
        return relevanceScore(a, keyword) < relevanceScore(b, keyword);
    });
}

} // namespace

int relevanceScore(const QString& name, const QString& keyword)
{
    if (name.isEmpty() || !name.contains(keyword, Qt::CaseSensitive))
        return kNoMatch;
    return int(std::abs(name.size() - keyword.size()));
}

int relevanceScore(const SongRow& song, const QString& keyword)
{
    return relevanceScore(song.title, keyword);
}

int relevanceScore(const AlbumRow& album, const QString& keyword)
{
    return relevanceScore(album.title, keyword);
}

int relevanceScore(const ArtistRow& artist, const QString& keyword)
{
    return relevanceScore(artist.name, keyword);
}

LibrarySearchResult LibrarySearchResult::fromServer(const SearchResult& reply)
{
    LibrarySearchResult result;
    for (const Song& song : reply.songs)
        result.songs.append(SongRow::fromServer(song));
    for (const Album& album : reply.albums)
        result.albums.append(AlbumRow::fromServer(album));
    for (const Artist& artist : reply.artists)
        result.artists.append(ArtistRow::fromServer(artist));
    return result;
}

void LibrarySearchResult::sortByRelevance(const QString& keyword)
{
    sortRows(songs, keyword);
    sortRows(albums, keyword);
    sortRows(artists, keyword);
}

} // namespace velorin
