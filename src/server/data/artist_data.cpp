/*
 * Loads artists from the server or the artist table and keeps the table up to date with what the
 * server returned. In the list path each fetched page is converted, saved and collected before the
 * next is requested, and an exception on the way is logged and turns the call into a table read
 * with the same filters. The detail path writes too: a found artist is saved, and one the server
 * does not know loses its row.
 */
#include "server/data/artist_data.h"

#include "database/schema.h"
#include "server/data/data_support.h"
#include "server/data/request_values.h"

#include <algorithm>

namespace velorin {

namespace {

// The placeholders bind by position: server id, section id, item id. The functions below take
// these three in the opposite order, so the argument lists must turn them round.
const QString kItem = QStringLiteral("server_id = ? AND section_id = ? AND item_id = ?");

QCoro::Task<QList<ArtistRow>> artistsFromServer(std::shared_ptr<MusicService> server, ServerScope scope,
    QList<FilterItem> filters)
{
    ArtistQuery query;
    for (const FilterItem& item : filters)
        applySharedFilter(query, item, scope);
    query.pageSize = kAllPagesPageSize;

    // The callbacks capture these locals by reference. That holds because the loop is awaited
    // here, which keeps this frame alive until the last call.
    QList<ArtistRow> collected;
    co_await forEachServerPage<Artist>(
        QStringLiteral("artistsExt"),
        [&](int page) {
            ArtistQuery pageQuery = query;
            pageQuery.page = page;
            return server->getArtists(pageQuery);
        },
        [&](PagedResult<Artist>& reply) -> QCoro::Task<> {
            QList<ArtistRow> rows;
            for (const Artist& artist : reply.items)
                rows.append(ArtistRow::fromServer(artist));
            // Storing inside the loop means that when a later page throws, the pages before it are
            // already in the table for the caller's fallback read.
            co_await saveArtists(rows);
            collected.append(rows);
        },
        [](const Artist& artist) { return artist.itemId; });
    // The order is made over the whole list, since pages sorted one by one would not join up.
    // Artists that compare equal keep the server's order.
    std::stable_sort(collected.begin(), collected.end(),
        [](const ArtistRow& a, const ArtistRow& b) { return compareArtistRowsByIndex(a, b) < 0; });
    co_return collected;
}

} // namespace

QCoro::Task<QList<ArtistRow>> artistsExt(std::shared_ptr<MusicService> server, std::optional<QList<FilterItem>> filters,
    bool force)
{
    const ServerScope scope = scopeOf(*server);
    if (scope.directMode || force) {
        // C++ does not allow co_await inside a catch handler, so the exception is carried out of
        // it and the database is read afterwards.
        std::exception_ptr failure;
        try {
            co_return co_await artistsFromServer(server, scope, filters.value_or(QList<FilterItem>()));
        } catch (...) {
            failure = std::current_exception();
        }
        logDataError(QStringLiteral("artistsExt"), failure);
    }
    // Reached when the server was not asked or when it threw. A successful but empty reply has
    // already been returned above as an empty list.
    co_return co_await localArtists(withServerSection(filters, scope.serverId, scope.sectionId), scope.serverType);
}

QCoro::Task<QList<ArtistRow>> localArtists(QList<FilterItem> filters, std::optional<QString> serverType)
{
    auto db = requireAppDatabase();
    const auto where = artistWhereClause(filters, serverType.value_or(currentServerType()));
    QString text = QStringLiteral("SELECT * FROM artist");
    QVariantList args;
    // Without a condition the statement reads the artists of every server and section, so a caller
    // that wants one section must say so in the filters.
    if (where) {
        text += QStringLiteral(" WHERE ") + where->text;
        args = where->args;
    }
    text += QStringLiteral(" ORDER BY index_type, name");
    QList<ArtistRow> result;
    for (const SqlRow& row : co_await db->rawQuery(text, args))
        result.append(ArtistRow::fromRow(row));
    co_return result;
}

QCoro::Task<std::optional<ArtistRow>> artistDetailExt(std::shared_ptr<MusicService> server, QString artistId,
    std::optional<QString> artistName)
{
    const ServerScope scope = scopeOf(*server);
    std::exception_ptr failure;
    try {
        const QString key = scope.kind == MusicServerType::audioStation && artistName ? *artistName : artistId;
        const std::optional<Artist> artist = co_await server->getArtistInfo(key);
        // An empty answer and an exception differ: only the empty answer deletes the stored row,
        // while a failed request leaves it as it was.
        if (!artist) {
            co_await deleteArtistRow(artistId, scope.sectionId, scope.serverId);
            co_return std::nullopt;
        }
        ArtistRow row = ArtistRow::fromServer(*artist);
        co_await saveArtist(row);
        co_return row;
    } catch (...) {
        failure = std::current_exception();
    }
    logDataError(QStringLiteral("artistDetailExt"), failure);
    co_return std::nullopt;
}

QCoro::Task<std::optional<ArtistRow>> artistRowByItemId(QString artistItemId, QString sectionId, QString serverId)
{
    auto db = requireAppDatabase();
    const SqlRows rows = co_await db->rawQuery(QStringLiteral("SELECT * FROM artist WHERE ") + kItem
            + QStringLiteral(" LIMIT 1"),
        {serverId, sectionId, artistItemId});
    if (rows.isEmpty())
        co_return std::nullopt;
    co_return ArtistRow::fromRow(rows.first());
}

QCoro::Task<int> deleteArtistRow(QString artistItemId, QString sectionId, QString serverId)
{
    auto db = requireAppDatabase();
    co_return co_await db->remove(QStringLiteral("artist"), kItem, {serverId, sectionId, artistItemId});
}

QCoro::Task<qint64> saveArtist(ArtistRow artist)
{
    auto db = requireAppDatabase();
    // With `replace`, a row that clashes with a stored one on a unique key takes its place whole,
    // so columns missing from the new row are not kept.
    co_return co_await db->insert(QStringLiteral("artist"), artist.toRow(), ConflictAlgorithm::replace);
}

QCoro::Task<> saveArtists(QList<ArtistRow> artists)
{
    auto db = requireAppDatabase();
    Batch batch;
    for (const ArtistRow& artist : artists)
        batch.insert(QStringLiteral("artist"), artist.toRow(), ConflictAlgorithm::replace);
    // An empty list commits nothing, though the database must still be available.
    if (!batch.isEmpty())
        co_await db->commit(std::move(batch), false);
}

} // namespace velorin
