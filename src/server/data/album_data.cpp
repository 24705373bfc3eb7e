/*
 * Supplies album lists and single albums from the music server or from the local album table. In
 * direct mode or when forced, albumsExt and albumDetailExt ask the server first and store its
 * answer; if that throws, the error is logged and the local rows are used. Otherwise they read the
 * table at once. The rankings by play time and play count are worked out locally from the song
 * table.
 */
#include "server/data/album_data.h"

#include "database/row_deletes.h"
#include "database/schema.h"
#include "server/data/data_support.h"
#include "server/data/request_values.h"

namespace velorin {

namespace {

QList<AlbumRow> albumRows(const SqlRows& rows)
{
    QList<AlbumRow> result;
    result.reserve(rows.size());
    for (const SqlRow& row : rows)
        result.append(AlbumRow::fromRow(row));
    return result;
}

// The 20 albums of the section's played songs, ranked by `rank` of each album's songs.
QCoro::Task<QList<AlbumRow>> playedAlbums(QString rank, QString sectionId, QString serverId)
{
    auto db = requireAppDatabase();
    // The rank is an SQL expression and cannot be bound, so it is put into the text; callers here
    // pass fixed expressions. The limit applies before the join, so albums without a row of their
    // own make the result shorter than 20. The outer ordering is needed because a join does not
    // promise to keep the order of the inner query.
    const QString text = QStringLiteral(
        "SELECT b.* FROM (SELECT album_id, server_id, section_id, %1 AS score FROM song"
        " WHERE last_play_time IS NOT NULL AND server_id = ? AND section_id = ?"
        " GROUP BY album_id ORDER BY score DESC LIMIT 20) a"
        " INNER JOIN album b ON b.item_id = a.album_id AND b.server_id = a.server_id AND b.section_id = a.section_id"
        " ORDER BY a.score DESC").arg(rank);
    // Bound in the order of the placeholders, server before section, which is the reverse of the
    // parameters.
    co_return albumRows(co_await db->rawQuery(text, {serverId, sectionId}));
}

QCoro::Task<PagedResult<AlbumRow>> albumsFromServer(std::shared_ptr<MusicService> server, ServerScope scope,
    AlbumsOptions options)
{
    AlbumQuery query;
    for (const FilterItem& item : options.filters.value_or(QList<FilterItem>())) {
        // The artist filter is handled apart because finding its request value has to be awaited.
        if (item.type == FilterType::artist)
            query.artistId = co_await artistRequestValue(item, scope);
        else
            applySharedFilter(query, item, scope);
    }
    query.sortOptions = serverSorts(options.sortTypes);
    query.page = options.page;
    query.pageSize = options.pageSize;
    const PagedResult<Album> reply = co_await server->getAlbums(query);

    PagedResult<AlbumRow> result;
    for (const Album& album : reply.items)
        result.items.append(AlbumRow::fromServer(album));
    // Stored before returning, so the table already has these albums when the caller gets the
    // page.
    co_await saveAlbums(result.items);
    // The total is the server's figure and not the number of items on this page.
    result.total = reply.total;
    result.page = reply.page;
    result.pageSize = reply.pageSize;
    co_return result;
}

PagedResult<AlbumRow> wholeList(QList<AlbumRow> albums)
{
    PagedResult<AlbumRow> result;
    // The sizes are read before the list is moved away. Twenty albums give total 20, page size 20
    // and page 1; an empty list gives a page size of 0.
    result.total = albums.size();
    result.pageSize = albums.size();
    result.page = 1;
    result.items = std::move(albums);
    return result;
}

} // namespace

QCoro::Task<PagedResult<AlbumRow>> albumsExt(std::shared_ptr<MusicService> server, AlbumsOptions options)
{
    const ServerScope scope = scopeOf(*server);
    if (scope.directMode || options.force) {
        std::exception_ptr failure;
        try {
            // The options are copied, not moved, because the local path below still needs them
            // after a failure.
            co_return co_await albumsFromServer(server, scope, options);
        } catch (...) {
            failure = std::current_exception();
        }
        logDataError(QStringLiteral("albumsExt"), failure);
    }
    // Play time is checked first and wins when both sorts are given. Either ranking comes back as
    // one page of at most 20 albums, and the filters and paging of the options play no part.
    if (options.sortTypes.contains(SortType::playTimeDesc))
        co_return wholeList(co_await albumsRecentlyPlayed(scope.sectionId, scope.serverId));
    if (options.sortTypes.contains(SortType::playCountDesc))
        co_return wholeList(co_await albumsOftenPlayed(scope.sectionId, scope.serverId));
    co_return co_await localAlbumsPage(withServerSection(options.filters, scope.serverId, scope.sectionId),
        options.page, options.pageSize, options.sortTypes, scope.serverType);
}

QCoro::Task<PagedResult<AlbumRow>> serverAlbumsPage(std::shared_ptr<MusicService> server, AlbumsOptions options)
{
    const ServerScope scope = scopeOf(*server);
    // There is no local fallback here: a failed request reaches the caller as an exception.
    co_return co_await albumsFromServer(server, scope, std::move(options));
}

QCoro::Task<PagedResult<AlbumRow>> localAlbumsPage(QList<FilterItem> filters, int page, int pageSize,
    QList<SortType> sortTypes, std::optional<QString> serverType)
{
    auto db = requireAppDatabase();
    // Without a given type, the conditions are built for the current server's type.
    const PageStatements sql = pageStatements(QStringLiteral("SELECT * FROM album"), QStringLiteral("album"),
        albumWhereClause(filters, serverType.value_or(currentServerType())), albumOrderBy(sortTypes), page, pageSize);
    PagedResult<AlbumRow> result;
    result.items = albumRows(co_await db->rawQuery(sql.rows, sql.rowArgs));
    // Counted by a statement of its own with its own arguments, since the rows above cover just
    // one page.
    result.total = co_await db->count(sql.count, sql.countArgs);
    result.page = page;
    result.pageSize = pageSize;
    co_return result;
}

QCoro::Task<QList<AlbumRow>> albumsOftenPlayed(QString sectionId, QString serverId)
{
    // An album ranks by its most played song and not by a sum: songs played 3 and 9 times give 9.
    return playedAlbums(QStringLiteral("max(play_count)"), std::move(sectionId), std::move(serverId));
}

QCoro::Task<QList<AlbumRow>> albumsRecentlyPlayed(QString sectionId, QString serverId)
{
    // An album ranks by the latest play among its songs.
    return playedAlbums(QStringLiteral("max(last_play_time)"), std::move(sectionId), std::move(serverId));
}

QCoro::Task<std::optional<AlbumRow>> albumDetailExt(std::shared_ptr<MusicService> server, QString albumId, bool force)
{
    const ServerScope scope = scopeOf(*server);
    if (scope.directMode || force) {
        std::exception_ptr failure;
        try {
            QString key = albumId;
            if (scope.kind == MusicServerType::audioStation) {
                // Audio Station looks albums up by name.
                const auto stored = co_await albumRowById(albumId, scope.sectionId, scope.serverId);
                // Without a stored title the id itself is sent.
                if (stored && !stored->title.isEmpty())
                    key = stored->title;
            }
            const std::optional<Album> album = co_await server->getAlbum(key);
            // An answer without an album is not a failure: the stored row is deleted and nothing
            // is returned. Only an exception leads to the local row below.
            if (!album) {
                co_await deleteAlbumRow(albumId, scope.sectionId, scope.serverId);
                co_return std::nullopt;
            }
            AlbumRow row = AlbumRow::fromServer(*album);
            co_await saveAlbumKeepingCover(row);
            co_return row;
        } catch (...) {
            failure = std::current_exception();
        }
        logDataError(QStringLiteral("albumDetailExt"), failure);
    }
    co_return co_await albumRowById(albumId, scope.sectionId, scope.serverId);
}

QCoro::Task<std::optional<AlbumRow>> albumRowById(QString albumItemId, QString sectionId, QString serverId)
{
    auto db = requireAppDatabase();
    const SqlRows rows = co_await db->rawQuery(
        QStringLiteral("SELECT * FROM album WHERE server_id = ? AND section_id = ? AND item_id = ? LIMIT 1"),
        {serverId, sectionId, albumItemId});
    if (rows.isEmpty())
        co_return std::nullopt;
    co_return AlbumRow::fromRow(rows.first());
}

QCoro::Task<qint64> saveAlbumKeepingCover(AlbumRow album)
{
    auto db = requireAppDatabase();
    // Looks for the row that the insert below would replace, by the same key.
    const SqlRows stored = co_await db->rawQuery(QStringLiteral("SELECT cached_cover_art_path, cached_cover_art_md5"
                                                                " FROM album WHERE _id = ? LIMIT 1"),
        {album.rowKey});
    if (!stored.isEmpty()) {
        const SqlRow& old = stored.first();
        const QVariant path = old.value(QStringLiteral("cached_cover_art_path"));
        const QVariant md5 = old.value(QStringLiteral("cached_cover_art_md5"));
        // A value the album brings wins; the stored one only fills a gap. Path and checksum are
        // each decided on their own.
        if (!album.cachedCoverArtPath && !path.isNull())
            album.cachedCoverArtPath = path.toString();
        if (!album.cachedCoverArtMd5 && !md5.isNull())
            album.cachedCoverArtMd5 = md5.toString();
    }
    // Replacing drops the whole old row, so cover values not carried over above would be lost.
    co_return co_await db->insert(QStringLiteral("album"), album.toRow(), ConflictAlgorithm::replace);
}

QCoro::Task<> saveAlbums(QList<AlbumRow> albums)
{
    auto db = requireAppDatabase();
    Batch batch;
    for (const AlbumRow& album : albums)
        batch.insert(QStringLiteral("album"), album.toRow(), ConflictAlgorithm::replace);
    // An empty list commits nothing.
    if (!batch.isEmpty())
        co_await db->commit(std::move(batch), false);
}

} // namespace velorin
