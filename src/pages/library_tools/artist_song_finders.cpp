/*
 * Supplies the functions that fetch an artist's songs for the finder pages, and the location that
 * opens such a page. Both readers filter by the artist and sort by rating, highest first; one
 * yields full rows, the other outlines.
 */
#include "pages/library_tools/artist_song_finders.h"

#include "app/router/app_router.h"
#include "app/router/route_queries.h"
#include "server/data/song_data.h"

namespace velorin {

ArtistSongsReader programArtistSongsReader()
{
    // Nothing is captured and the arguments come by value, so they live in the coroutine's frame
    // and outlast the call that started it.
    return [](std::shared_ptr<MusicService> server, QString artistId) -> QCoro::Task<QList<SongRow>> {
        SongsOptions options;
        options.filters = QList<FilterItem>{{FilterType::artist, artistId}};
        options.sortTypes = sortList({SortType::ratingDesc});
        const PagedResult<SongRow> answer = co_await songs(std::move(server), 0, std::move(options));
        co_return answer.items;
    };
}

ArtistSongOutlinesReader programArtistSongOutlinesReader()
{
    return [](std::shared_ptr<MusicService> server, QString artistId) -> QCoro::Task<QList<SongOutline>> {
        SongsOptions options;
        options.filters = QList<FilterItem>{{FilterType::artist, artistId}};
        options.sortTypes = sortList({SortType::ratingDesc});
        co_return co_await songOutlines(std::move(server), std::move(options));
    };
}

QString artistToolLocation(const QString& path, const ArtistRow& artist)
{
    return AppRouter::locationOf(path, artistRowToQuery(artist));
}

} // namespace velorin
