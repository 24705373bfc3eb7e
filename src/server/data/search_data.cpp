#include "server/data/search_data.h"

#include "database/folded_text_index.h"
#include "database/schema.h"
#include "database/song_row_reader.h"
#include "database/song_store.h"
#include "database/sqlite_connection.h"
#include "database/sql_filters.h"
#include "server/data/album_data.h"
#include "server/data/artist_data.h"
#include "server/data/data_support.h"

namespace velorin {

namespace {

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
    // All three asked at once: the database runs them back to back instead of waiting for
    // this loop, busy with the new page, to ask for the next.
    QCoro::Task<QList<SongRow>> songs = searchLocalSongs(keyword);
    QCoro::Task<PagedResult<AlbumRow>> albums = searchLocalAlbums(keyword);
    QCoro::Task<QList<ArtistRow>> artists = scope.kind == MusicServerType::audioStation
        ? artistsExt(server, QList<FilterItem>{{FilterType::keyword, keyword}})
        : searchLocalArtists(keyword);
    LibrarySearchResult result;
    result.songs = co_await std::move(songs);
    result.albums = (co_await std::move(albums)).items;
    result.artists = co_await std::move(artists);
    result.sortByRelevance(keyword);
    co_return result;
}

QCoro::Task<QList<SongRow>> searchLocalSongs(QString keyword)
{
    auto db = requireAppDatabase();
    // One job on the database's thread: a keyword of a thousand songs would otherwise hand
    // every row over as a map and build the songs from them on the window's thread.
    co_return co_await db->run<QList<SongRow>>([keyword](SqliteConnection& connection) {
        const QStringList columns{QStringLiteral("title"), QStringLiteral("artist"), QStringLiteral("album")};
        QStringList qualified;
        for (const QString& column : columns)
            qualified << QStringLiteral("a.") + column;
        SqlWhere match = keywordMatch(qualified, keyword);
        qsizetype expected = 0;
        // Search as you type repeats this over the whole library: a keyword the folded titles,
        // artists and albums kept in memory can answer is looked up there.
        if (FoldedTextIndex::canSearch(keyword)) {
            const QList<qint64> ids = connection.rowsContaining(QStringLiteral("song"), columns, keyword);
            expected = ids.size();
            match = rowIdMatch(ids);
        }
        return SongRowReader::readAll(connection,
            joinedSongSelect() + QStringLiteral(" WHERE ") + match.text + QStringLiteral(" ORDER BY a.create_time DESC"),
            match.args, {}, expected);
    });
}

QCoro::Task<PagedResult<AlbumRow>> searchLocalAlbums(QString keyword)
{
    auto db = requireAppDatabase();
    PagedResult<AlbumRow> result;
    result.items = co_await db->run<QList<AlbumRow>>([keyword](SqliteConnection& connection) {
        const SqlWhere match = keywordMatch({QStringLiteral("title"), QStringLiteral("artist")}, keyword);
        QList<AlbumRow> albums;
        for (const SqlRow& row : connection.query(QStringLiteral("SELECT * FROM album WHERE ") + match.text, match.args))
            albums.append(AlbumRow::fromRow(row));
        return albums;
    });
    // Every matching row is in the page: its count is the total.
    result.total = result.items.size();
    result.page = 1;
    result.pageSize = 20;
    co_return result;
}

QCoro::Task<QList<ArtistRow>> searchLocalArtists(QString keyword)
{
    auto db = requireAppDatabase();
    co_return co_await db->run<QList<ArtistRow>>([keyword](SqliteConnection& connection) {
        const SqlWhere match = keywordMatch({QStringLiteral("name")}, keyword);
        QList<ArtistRow> artists;
        for (const SqlRow& row : connection.query(QStringLiteral("SELECT * FROM artist WHERE ") + match.text, match.args))
            artists.append(ArtistRow::fromRow(row));
        return artists;
    });
}

} // namespace velorin
