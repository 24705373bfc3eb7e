#include "server/data/search_data.h"

#include "database/folded_text_index.h"
#include "database/schema.h"
#include "database/song_store.h"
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
    const QStringList columns{QStringLiteral("a.title"), QStringLiteral("a.artist"), QStringLiteral("a.album")};
    const SqlWhere match = keywordMatch(columns, keyword);
    QString condition = match.text;
    QVariantList args = match.args;
    // Search as you type repeats this over the whole library: a wildcard-free keyword is looked
    // up in the folded titles, artists and albums the database keeps in memory between changes.
    if (match.text.startsWith(QLatin1String("contains_text(")) && FoldedTextIndex::canSearch(keyword)) {
        const QList<qint64> ids = co_await db->rowsContaining(
            QStringLiteral("song"), {QStringLiteral("title"), QStringLiteral("artist"), QStringLiteral("album")}, keyword);
        const SqlWhere rows = rowIdMatch(ids);
        condition = rows.text;
        args = rows.args;
    }
    QList<SongRow> result;
    for (const SqlRow& row : co_await db->rawQuery(
             joinedSongSelect() + QStringLiteral(" WHERE ") + condition + QStringLiteral(" ORDER BY a.create_time DESC"), args))
        result.append(songFromRow(row));
    co_return result;
}

QCoro::Task<PagedResult<AlbumRow>> searchLocalAlbums(QString keyword)
{
    auto db = requireAppDatabase();
    const SqlWhere match = keywordMatch({QStringLiteral("title"), QStringLiteral("artist")}, keyword);
    const QString condition = QStringLiteral(" WHERE ") + match.text;
    PagedResult<AlbumRow> result;
    for (const SqlRow& row : co_await db->rawQuery(QStringLiteral("SELECT * FROM album") + condition, match.args))
        result.items.append(AlbumRow::fromRow(row));
    result.total = co_await db->count(QStringLiteral("SELECT count(*) FROM album") + condition, match.args);
    result.page = 1;
    result.pageSize = 20;
    co_return result;
}

QCoro::Task<QList<ArtistRow>> searchLocalArtists(QString keyword)
{
    auto db = requireAppDatabase();
    const SqlWhere match = keywordMatch({QStringLiteral("name")}, keyword);
    QList<ArtistRow> result;
    for (const SqlRow& row : co_await db->rawQuery(QStringLiteral("SELECT * FROM artist WHERE ") + match.text, match.args))
        result.append(ArtistRow::fromRow(row));
    co_return result;
}

} // namespace velorin
