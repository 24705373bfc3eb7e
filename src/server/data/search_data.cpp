#include "server/data/search_data.h"

#include "database/schema.h"
#include "database/song_store.h"
#include "server/data/album_data.h"
#include "server/data/artist_data.h"
#include "server/data/data_support.h"

namespace velorin {

namespace {

QString likeAnywhere(const QString& keyword)
{
    return QLatin1Char('%') + keyword + QLatin1Char('%');
}

QCoro::Task<LibrarySearchResult> searchServer(std::shared_ptr<MusicService> server, QString keyword)
{
    SearchOptions options;
    options.searchAll = true;
    LibrarySearchResult result = LibrarySearchResult::fromServer(co_await server->serverSearch(keyword, options));
    if (!result.songs.isEmpty()) {
        co_await saveFoldersOfSongs(result.songs);
        co_await saveSongs(result.songs);
    }
    if (!result.albums.isEmpty())
        co_await saveAlbums(result.albums);
    if (!result.artists.isEmpty())
        co_await saveArtists(result.artists);
    co_return result;
}

} // namespace

QCoro::Task<LibrarySearchResult> search(std::shared_ptr<MusicService> server, QString keyword)
{
    const ServerScope scope = scopeOf(*server);
    if (scope.directMode) {
        std::exception_ptr failure;
        try {
            LibrarySearchResult result = co_await searchServer(server, keyword);
            result.sortByRelevance(keyword);
            co_return result;
        } catch (...) {
            failure = std::current_exception();
        }
        logDataError(QStringLiteral("search"), failure);
    }
    LibrarySearchResult result;
    result.songs = co_await searchLocalSongs(keyword);
    result.albums = (co_await searchLocalAlbums(keyword)).items;
    if (scope.kind == MusicServerType::audioStation)
        result.artists = co_await artistsExt(server, QList<FilterItem>{{FilterType::keyword, keyword}});
    else
        result.artists = co_await searchLocalArtists(keyword);
    result.sortByRelevance(keyword);
    co_return result;
}

QCoro::Task<QList<SongRow>> searchLocalSongs(QString keyword)
{
    auto db = requireAppDatabase();
    const QString like = likeAnywhere(keyword);
    QList<SongRow> result;
    for (const SqlRow& row : co_await db->rawQuery(joinedSongSelect()
                 + QStringLiteral(" WHERE a.title LIKE ? OR a.artist LIKE ? OR a.album LIKE ? ORDER BY a.create_time DESC"),
             {like, like, like}))
        result.append(songFromRow(row));
    co_return result;
}

QCoro::Task<PagedResult<AlbumRow>> searchLocalAlbums(QString keyword)
{
    auto db = requireAppDatabase();
    const QString like = likeAnywhere(keyword);
    const QString condition = QStringLiteral(" WHERE title LIKE ? OR artist LIKE ?");
    PagedResult<AlbumRow> result;
    for (const SqlRow& row : co_await db->rawQuery(QStringLiteral("SELECT * FROM album") + condition, {like, like}))
        result.items.append(AlbumRow::fromRow(row));
    result.total = countOf(co_await db->rawQuery(QStringLiteral("SELECT count(*) AS count FROM album") + condition, {like, like}));
    result.page = 1;
    result.pageSize = 20;
    co_return result;
}

QCoro::Task<QList<ArtistRow>> searchLocalArtists(QString keyword)
{
    auto db = requireAppDatabase();
    QList<ArtistRow> result;
    for (const SqlRow& row :
        co_await db->rawQuery(QStringLiteral("SELECT * FROM artist WHERE name LIKE ?"), {likeAnywhere(keyword)}))
        result.append(ArtistRow::fromRow(row));
    co_return result;
}

} // namespace velorin
