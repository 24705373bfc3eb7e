#include "server/search/search_fan_out.h"

#include "server/music_service.h"

#include <exception>

namespace velorin {

namespace {

// Every page of one list, in server order.
template <typename T, typename Query>
QCoro::Task<QList<T>> collectPages(MusicService& client, QString keyword,
                                   QCoro::Task<PagedResult<T>> (MusicService::*list)(Query))
{
    QList<T> items;
    for (int page = 1;; ++page) {
        Query query;
        query.pageSize = kSearchPageSize;
        query.page = page;
        query.searchText = keyword;
        const PagedResult<T> result = co_await (client.*list)(query);
        items.append(result.items);
        if (isLastPage(result))
            break;
    }
    co_return items;
}

QCoro::Task<QList<Artist>> collectArtists(MusicService& client, QString keyword)
{
    ArtistQuery query;
    query.pageSize = 0;
    query.searchText = keyword;
    const PagedResult<Artist> result = co_await client.getArtists(query);
    co_return result.items;
}

// The whole list in one call (page size 0), by title ascending.
template <typename T, typename Query>
QCoro::Task<QList<T>> allByTitle(MusicService& client, QString keyword,
                                 QCoro::Task<PagedResult<T>> (MusicService::*list)(Query))
{
    Query query;
    query.pageSize = 0;
    query.page = 1;
    query.sortOptions = {SortOption{Sort::title, false}};
    query.searchText = keyword;
    const PagedResult<T> result = co_await (client.*list)(query);
    co_return result.items;
}

// Awaits one collection; its failure is kept so that the others are still awaited (their
// frames refer to the client and must not outlive the search).
template <typename T>
QCoro::Task<QList<T>> settle(QCoro::Task<QList<T>>& task, std::exception_ptr& firstError)
{
    try {
        co_return co_await task;
    } catch (...) {
        if (!firstError)
            firstError = std::current_exception();
    }
    co_return QList<T>{};
}

QCoro::Task<SearchResult> joinCollections(QCoro::Task<QList<Song>> songs, QCoro::Task<QList<Album>> albums,
                                          QCoro::Task<QList<Artist>> artists)
{
    std::exception_ptr firstError;
    SearchResult result;
    result.songs = co_await settle(songs, firstError);
    result.albums = co_await settle(albums, firstError);
    result.artists = co_await settle(artists, firstError);
    if (firstError)
        std::rethrow_exception(firstError);
    co_return result;
}

} // namespace

QCoro::Task<SearchResult> pagedListSearch(MusicService& client, QString keyword)
{
    // Tasks start at once, so the three collections run side by side.
    auto songs = collectPages(client, keyword, &MusicService::getSongs);
    auto albums = collectPages(client, keyword, &MusicService::getAlbums);
    auto artists = collectArtists(client, keyword);
    co_return co_await joinCollections(std::move(songs), std::move(albums), std::move(artists));
}

QCoro::Task<SearchResult> singleListSearch(MusicService& client, QString keyword)
{
    auto artists = collectArtists(client, keyword);
    auto albums = allByTitle(client, keyword, &MusicService::getAlbums);
    auto songs = allByTitle(client, keyword, &MusicService::getSongs);
    co_return co_await joinCollections(std::move(songs), std::move(albums), std::move(artists));
}

} // namespace velorin
