#include "server/data/library_search_result.h"

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

namespace velorin {

namespace {

constexpr int kNoMatch = 99999;

template <class Row>
void sortRows(QList<Row>& rows, const QString& keyword)
{
    // Each score once, and the sort moves numbers instead of whole rows. std::sort meets the
    // same comparisons in the same places as over the rows themselves, so rows of equal score
    // end in the same order as before.
    std::vector<std::pair<int, qsizetype>> order;
    order.reserve(size_t(rows.size()));
    for (qsizetype i = 0; i < rows.size(); ++i)
        order.emplace_back(relevanceScore(rows[i], keyword), i);
    std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QList<Row> sorted;
    sorted.reserve(rows.size());
    for (const auto& [score, at] : order)
        sorted.append(std::move(rows[at]));
    rows = std::move(sorted);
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
