/*
 * Reads songs, their keys and outlines, playlist entries and single songs, from the server or from
 * the stored rows. In direct mode or when forced, the server is asked first and its answer is
 * saved; a playlist asks it in every mode. An exception on that way is kept, logged and followed
 * by the stored rows. The local reads share one path: text filters become row ids, the rest a SQL
 * condition, and orderedSongPageQuery puts the statement together, while small random pages are
 * drawn from row ids in memory.
 */
#include "server/data/song_data.h"

#include "base/network_state.h"
#include "database/playlist_rows.h"
#include "database/row_deletes.h"
#include "database/row_values.h"
#include "database/folded_text_index.h"
#include "database/schema.h"
#include "database/song_row_reader.h"
#include "database/song_store.h"
#include "server/data/album_data.h"
#include "server/data/artist_data.h"
#include "server/data/data_support.h"
#include "server/data/playlist_relations.h"
#include "server/data/request_values.h"
#include "server/music_service_manager.h"

#include <QHash>
#include <QRandomGenerator>

#include <algorithm>
#include <iterator>

namespace velorin {

namespace {

// Takes the place of the caller's page size, "all rows" included, when an Audio Station request
// mixes random with another sort.
constexpr int kAudioStationRandomPageSize = 2000;
// Larger random pages (and "all rows") sort in SQL: one bound value per drawn row.
constexpr int kMaxDrawnPage = 1000;

// The filters a folded text index in memory answers (a keyword, an artist's id), taken out of
// `filters` and answered as the rows they match together; none when there are none. In SQL
// each would call contains_text on every song of the section.
QCoro::Task<std::optional<QList<qint64>>> rowsOfTextFilters(std::shared_ptr<Database> db, QList<FilterItem>& filters)
{
    std::optional<QList<qint64>> rows;
    // The index moves on only past an item that stays; removing an answered one brings the next
    // item to the same place.
    for (qsizetype i = 0; i < filters.size();) {
        const FilterItem& item = filters[i];
        // The columns of the SQL condition, split so the keyword shares the search's index.
        QList<QStringList> columnSets;
        QString needle;
        if (item.type == FilterType::keyword) {
            needle = item.value.toString().toLower();
            columnSets = {{QStringLiteral("title"), QStringLiteral("artist"), QStringLiteral("album")},
                          {QStringLiteral("album_artist")}};
        } else if (item.type == FilterType::artist) {
            // The slashes bound the id: "/12/" is not found inside "/112/", where a bare 12 would
            // be.
            needle = QLatin1Char('/') + item.value.toString() + QLatin1Char('/');
            columnSets = {{QStringLiteral("artist_id")}, {QStringLiteral("album_artist_id")}};
        }
        // An item the index cannot answer stays in `filters`, so the SQL condition built from that
        // list afterwards still applies it.
        if (columnSets.isEmpty() || !FoldedTextIndex::canSearch(needle)) {
            ++i;
            continue;
        }
        QList<qint64> matched;
        for (const QStringList& columns : std::as_const(columnSets))
            matched += co_await db->rowsContaining(QStringLiteral("song"), columns, needle);
        // A song can match in both column sets and then stands here twice: {3, 7} and {2, 7}
        // become {2, 3, 7}. The intersection below also needs both of its lists sorted.
        std::sort(matched.begin(), matched.end());
        matched.erase(std::unique(matched.begin(), matched.end()), matched.end());
        // Filters narrow each other: {2, 3, 7} and then {3, 9} leave {3}. A list that becomes
        // empty stays set, which says that no song matches; only an unset value says that there
        // was no text filter.
        if (rows) {
            QList<qint64> both;
            std::set_intersection(rows->begin(), rows->end(), matched.begin(), matched.end(), std::back_inserter(both));
            rows = std::move(both);
        } else {
            rows = std::move(matched);
        }
        filters.removeAt(i);
    }
    co_return rows;
}

QList<SongRow> songRows(const SqlRows& rows)
{
    QList<SongRow> result;
    result.reserve(rows.size());
    for (const SqlRow& row : rows)
        result.append(songFromRow(row));
    return result;
}

QList<SongRow> rowsFromServer(const QList<Song>& songs)
{
    QList<SongRow> rows;
    rows.reserve(songs.size());
    for (const Song& song : songs)
        rows.append(SongRow::fromServer(song));
    return rows;
}

// The request values of the filter items, a later item of a kind replacing an earlier one.
QCoro::Task<SongQuery> songQueryOf(ServerScope scope, QList<FilterItem> filters)
{
    const bool audioStation = scope.kind == MusicServerType::audioStation;
    SongQuery query;
    for (const FilterItem& item : filters) {
        // A kind answered there is done; the switch below sees only the kinds that are special to
        // songs.
        if (applySharedFilter(query, item, scope))
            continue;
        switch (item.type) {
        case FilterType::artist: query.artistId = co_await artistRequestValue(item, scope); break;
        case FilterType::album:
            if (audioStation) {
                // Audio Station filters an album's songs by its album artist.
                const auto album = co_await albumRowById(item.value.toString(), scope.sectionId, scope.serverId);
                if (album && !album->albumArtists.isEmpty())
                    query.artistId = album->albumArtists.first();
            } else {
                query.albumId = item.value.toString();
            }
            break;
        // For Audio Station the albumId field carries the album's name, and it comes from this
        // item alone, because the album item above fills in the artist instead. The other kinds
        // leave the name out and use the id.
        case FilterType::albumName:
            if (audioStation)
                query.albumId = item.value.toString();
            break;
        case FilterType::fileType: query.suffix = item.value.toString().toLower(); break;
        default: break;
        }
    }
    co_return query;
}

// Needs `sorts` to hold a list, as it is dereferenced without a check; songs() fills in the
// default before calling. Whatever is thrown here, by the request or by the saving, reaches
// songs(), which then answers from the stored rows.
QCoro::Task<PagedResult<SongRow>> songsFromServer(std::shared_ptr<MusicService> server, ServerScope scope,
    int pageSize, SongsOptions options, SortList sorts)
{
    SongQuery query = co_await songQueryOf(scope, options.filters.value_or(QList<FilterItem>()));
    // Must come before the two lines that read `sorts` into the query. For example, random with
    // addTimeDesc and a page size of 50 becomes one page of 2000 sorted by addTimeDesc, with
    // query.random false.
    if (scope.kind == MusicServerType::audioStation && sorts->size() >= 2 && sorts->contains(SortType::random)) {
        sorts->removeAll(SortType::random);
        pageSize = kAudioStationRandomPageSize;
    }
    query.sortOptions = serverSorts(*sorts);
    query.random = sorts->contains(SortType::random);

    PagedResult<SongRow> result;
    // A page size below 1 means every song: the pages are fetched one after another and gathered,
    // and options.page plays no part.
    if (pageSize < 1) {
        QList<Song> collected;
        co_await forEachServerPage<Song>(
            QStringLiteral("songs"),
            [&](int page) {
                // Each request gets its own copy with its page set, so the filters and sorts
                // prepared above stay the same from page to page.
                SongQuery pageQuery = query;
                pageQuery.page = page;
                pageQuery.pageSize = kAllPagesPageSize;
                return server->getSongs(pageQuery);
            },
            [&](PagedResult<Song>& reply) -> QCoro::Task<> {
                collected.append(reply.items);
                co_return;
            },
            [](const Song& song) { return song.id; });
        result = allPagesResult(rowsFromServer(collected));
    } else {
        query.pageSize = pageSize;
        query.page = options.page;
        const PagedResult<Song> reply = co_await server->getSongs(query);
        result.items = rowsFromServer(reply.items);
        result.total = reply.total;
        result.page = reply.page;
        result.pageSize = reply.pageSize;
    }
    // The folders are written before the songs, so when that step throws, no song of this answer
    // has been saved yet.
    co_await saveFoldersOfSongs(result.items);
    co_await saveSongs(result.items);
    co_return result;
}

// The order within a playlist, where b is the playlist entry and a the song: sorting by time added
// follows the entry's list_index, and the other sorts use the song's own columns.
QString playlistOrder(SortType sort)
{
    switch (sort) {
    case SortType::addTimeAsc: return QStringLiteral("b.list_index ASC");
    case SortType::addTimeDesc: return QStringLiteral("b.list_index DESC");
    case SortType::random: return QStringLiteral("random()");
    default: return QStringLiteral("a.") + songOrderBy(sort);
    }
}

} // namespace

// Answers one page, newest added first unless the options name sorts. The server's page is saved
// as it is read, so the local branch can answer from it later.
QCoro::Task<PagedResult<SongRow>> songs(std::shared_ptr<MusicService> server, int pageSize, SongsOptions options)
{
    const ServerScope scope = scopeOf(*server);
    SortList sorts = options.sortTypes ? options.sortTypes : sortList({SortType::addTimeDesc});
    if (scope.directMode || options.force) {
        // The exception is carried out of the handler because C++ allows no co_await inside a
        // catch block, and the fallback has to await the database.
        std::exception_ptr failure;
        try {
            // Awaited inside the try block, so a failure that comes up only while the request runs
            // is caught here as well.
            co_return co_await songsFromServer(server, scope, pageSize, options, sorts);
        } catch (...) {
            failure = std::current_exception();
        }
        logDataError(QStringLiteral("songs"), failure);
    }
    // The song table holds the songs of several servers, so the stored rows are narrowed to this
    // server and section.
    co_return co_await localSongsPage(withServerSection(options.filters, scope.serverId, scope.sectionId),
        options.page, pageSize, *sorts, scope.serverType);
}

namespace {

// The filters of a song page as one condition (" WHERE …", empty for none) with its arguments;
// the text filters are taken out of `filters` as they are matched.
// the text filters are taken out of `filters` as they are matched.
QCoro::Task<std::pair<QString, QVariantList>> songPageCondition(std::shared_ptr<Database> db,
    QList<FilterItem>& filters, const std::optional<QString>& serverType)
{
    // Has to run before songWhereClause: it takes the items it answers out of `filters`, and the
    // clause is built from what is left.
    const std::optional<QList<qint64>> textRows = co_await rowsOfTextFilters(db, filters);
    auto where = songWhereClause(filters, serverType.value_or(currentServerType()));
    if (textRows) {
        // The placeholders are bound by position, so the arguments are joined in the same order as
        // the texts, row ids first.
        const SqlWhere rows = rowIdMatch(*textRows);
        where = where ? SqlWhere{rows.text + QStringLiteral(" AND ") + where->text, rows.args + where->args} : rows;
    }
    if (!where)
        co_return std::pair<QString, QVariantList>{};
    co_return std::pair<QString, QVariantList>{QStringLiteral(" WHERE ") + where->text, where->args};
}

// The page query in SQL order selecting `columns` of song a (and local_song b when
// `joinLocal`): the page is chosen on song alone, so only its rows are joined.
QString orderedSongPageQuery(const QString& columns, bool joinLocal, const QString& condition,
    const QList<SortType>& sortTypes, int page, int pageSize, bool countInPass, QVariantList& rowArgs)
{
    // The inner query reads song alone, so bare column names will do there. The outer one may join
    // local_song, which has an _id too, so its terms carry the alias.
    QString order = songOrderBy(sortTypes);
    QString outerOrder = order;   // random() orders both
    if (!sortTypes.contains(SortType::random)) {
        QStringList terms;
        for (SortType sort : sortTypes)
            terms << QStringLiteral("a.") + songOrderBy(sort);
        // Rows that tie on every term (songs added at one time) come in row order, as the
        // term's index holds them: a page and the whole list, read with or without a limit,
        // agree on where each row stands, so a row picked by its place is the row shown there.
        if (!terms.isEmpty()) {
            // The tie term takes the direction of the last sort term: an order ending in " DESC"
            // adds a.rowid DESC. The same term goes into the inner order, so the rows chosen for a
            // page and their order within it follow one rule.
            terms << (order.endsWith(QLatin1String(" DESC")) ? QStringLiteral("a.rowid DESC") : QStringLiteral("a.rowid ASC"));
            order += QStringLiteral(", ") + terms.last();
        }
        outerOrder = terms.join(QStringLiteral(", "));
    }
    const QString joined = joinLocal ? QStringLiteral(" LEFT JOIN local_song b ON a._id = b._id") : QString();
    // With countInPass even a list of all rows takes the longer way below, because the total comes
    // out of the inner query. This branch leaves rowArgs as it got them.
    if (pageSize < 1 && !countInPass && !sortTypes.contains(SortType::random)) {
        // Every row, in an order that ties nowhere: no page to choose first, and the term's
        // index gives the order without a sort.
        QString text = QStringLiteral("SELECT ") + columns + QStringLiteral(" FROM song a") + joined + condition;
        if (!outerOrder.isEmpty())
            text += QStringLiteral(" ORDER BY ") + outerOrder;
        return text;
    }
    // The window count is taken before the limit: with 130 matches and a page size of 50, each of
    // the 50 rows carries page_total 130. A page past the end has no row and so brings no total.
    QString inner = QStringLiteral("SELECT a.rowid AS page_row")
        + (countInPass ? QStringLiteral(", count(*) OVER () AS page_total") : QString())
        + QStringLiteral(" FROM song a") + condition;
    if (!order.isEmpty())
        inner += QStringLiteral(" ORDER BY ") + order;
    // The limit follows the condition in the text, so rowArgs must come in already holding the
    // condition's arguments, in their order.
    inner += limitClause(page, pageSize, rowArgs);
    // page_total has to stay the last column, because localSongsPage reads it by that position.
    QString text = QStringLiteral("SELECT ") + columns + (countInPass ? QStringLiteral(", p.page_total") : QString())
        + QStringLiteral(" FROM (") + inner + QStringLiteral(") p INNER JOIN song a ON a.rowid = p.page_row") + joined;
    // The order is stated again because SQL does not promise that a join keeps the order of its
    // subquery.
    if (!outerOrder.isEmpty())
        text += QStringLiteral(" ORDER BY ") + outerOrder;
    return text;
}

} // namespace

// Gives only the row keys, in list order. The server branch goes through songs() with page size 0,
// so the songs are saved on the way and a failed request ends in the stored rows.
QCoro::Task<QStringList> songKeys(std::shared_ptr<MusicService> server, SongsOptions options)
{
    const ServerScope scope = scopeOf(*server);
    SortList sorts = options.sortTypes ? options.sortTypes : sortList({SortType::addTimeDesc});
    if (scope.directMode || options.force) {
        options.sortTypes = sorts;
        const PagedResult<SongRow> read = co_await songs(server, 0, options);
        QStringList keys;
        keys.reserve(read.items.size());
        for (const SongRow& song : read.items)
            keys << song.rowKey;
        co_return keys;
    }
    co_return co_await localSongKeys(withServerSection(options.filters, scope.serverId, scope.sectionId), *sorts,
        scope.serverType);
}

// Chooses between server and stored rows as songKeys does. The server branch reads whole songs and
// reduces them to outlines; the local one selects just the outline's columns.
QCoro::Task<QList<SongOutline>> songOutlines(std::shared_ptr<MusicService> server, SongsOptions options)
{
    const ServerScope scope = scopeOf(*server);
    SortList sorts = options.sortTypes ? options.sortTypes : sortList({SortType::addTimeDesc});
    if (scope.directMode || options.force) {
        options.sortTypes = sorts;
        co_return SongOutline::of((co_await songs(server, 0, options)).items);
    }
    co_return co_await localSongOutlines(withServerSection(options.filters, scope.serverId, scope.sectionId), *sorts,
        scope.serverType);
}

QCoro::Task<QList<SongOutline>> localSongOutlines(QList<FilterItem> filters, QList<SortType> sortTypes,
    std::optional<QString> serverType)
{
    auto db = requireAppDatabase();
    const std::pair<QString, QVariantList> where = co_await songPageCondition(db, filters, serverType);
    // The condition's arguments are kept twice: orderedSongPageQuery can add the limit's values to
    // this list, and the count statement has no placeholders for them.
    QVariantList rowArgs = where.second;
    const QString text = orderedSongPageQuery(SongOutline::columns(QStringLiteral("a")), false, where.first, sortTypes,
        1, 0, false, rowArgs);
    const QString countSql = QStringLiteral("SELECT count(*) FROM song a") + where.first;
    const QVariantList countArgs = where.second;
    co_return co_await db->run<QList<SongOutline>>([text, rowArgs, countSql, countArgs](SqliteConnection& connection) {
        // Costs one more query, but tells readAll how many rows to expect before the first is
        // read.
        const qint64 expected = connection.count(countSql, countArgs);
        // The connection keeps this statement for reuse, so it is reset on both ways out; a SELECT
        // left unfinished would hold its SQLite read transaction open.
        SqliteStatement& statement = connection.cached(text);
        statement.bind(rowArgs);
        try {
            QList<SongOutline> rows = SongOutline::readAll(statement, expected);
            statement.reset();
            return rows;
        } catch (...) {
            statement.reset();
            throw;
        }
    });
}

QCoro::Task<QStringList> localSongKeys(QList<FilterItem> filters, QList<SortType> sortTypes,
    std::optional<QString> serverType)
{
    auto db = requireAppDatabase();
    // Keys come in the order of the remaining sorts. With random alone nothing remains, and the
    // query is built without an ORDER BY. It also means the direct form of the query is used, with
    // no inner page.
    sortTypes.removeAll(SortType::random);
    const std::pair<QString, QVariantList> where = co_await songPageCondition(db, filters, serverType);
    QVariantList rowArgs = where.second;
    const QString text = orderedSongPageQuery(QStringLiteral("a._id"), false, where.first, sortTypes, 1, 0, false, rowArgs);
    co_return co_await db->run<QStringList>([text, rowArgs](SqliteConnection& connection) {
        QStringList keys;
        SqliteStatement& statement = connection.cached(text);
        statement.bind(rowArgs);
        try {
            while (statement.step())
                keys.append(statement.columnText(0));
        } catch (...) {
            statement.reset();
            throw;
        }
        statement.reset();
        return keys;
    });
}

// Answers a page in one of two ways: a random page of 1 to kMaxDrawnPage rows is drawn from row
// ids in memory, and the rest is ordered in SQL. The total comes from the drawn ids, from the
// query itself, or from a count of its own.
QCoro::Task<PagedResult<SongRow>> localSongsPage(QList<FilterItem> filters, int page, int pageSize,
    QList<SortType> sortTypes, std::optional<QString> serverType)
{
    auto db = requireAppDatabase();
    // A keyword scans the section anyway: the same pass counts it.
    const bool countInPass = std::any_of(filters.begin(), filters.end(),
        [](const FilterItem& item) { return item.type == FilterType::keyword; });
    // Has to follow countInPass, because it can take the keyword item out of `filters`, and the
    // test above would then miss it.
    const std::pair<QString, QVariantList> where = co_await songPageCondition(db, filters, serverType);
    const QString& condition = where.first;
    const QVariantList& args = where.second;
    PagedResult<SongRow> result;
    result.page = page;
    result.pageSize = pageSize;
    const QString joined = QStringLiteral("SELECT a.*, ") + localSongColumns(QStringLiteral("b"));

    const bool random = sortTypes.contains(SortType::random);
    // Random decides alone here: other sorts in the list have no effect on a drawn page.
    if (random && pageSize >= 1 && pageSize <= kMaxDrawnPage) {
        // Every random page is a fresh draw, so it needs the section's rows, not a sort of them:
        // the row ids stay in memory until a song changes, and each page samples them.
        const QList<qint64> ids = co_await db->rowIds(QStringLiteral("SELECT a.rowid FROM song a") + condition, args);
        result.total = ids.size();
        // Widened before multiplying, so a high page number does not overflow int. A page below 1
        // counts as the first.
        const qint64 skipped = qint64(pageSize) * (qMax(page, 1) - 1);
        // With 120 ids and a page size of 50, page 3 skips 100 and draws 20, while page 4 skips
        // 150 and returns the total without items. An empty section also ends here, so the IN list
        // below has at least one value.
        if (skipped >= ids.size())
            co_return result;
        const qsizetype wanted = qMin<qsizetype>(pageSize, ids.size() - skipped);
        QList<qint64> drawn;
        drawn.reserve(wanted);
        std::sample(ids.begin(), ids.end(), std::back_inserter(drawn), wanted, *QRandomGenerator::global());
        // std::sample keeps the ids in the order they had in the list, so the draw is random only
        // in which songs it holds until this shuffle.
        std::shuffle(drawn.begin(), drawn.end(), *QRandomGenerator::global());
        // SQL returns the rows of an IN list in an order of its own; this map leads each one back
        // to its place in the draw. After a draw of {9, 4}, row 9 goes to place 0 and row 4 to
        // place 1.
        QHash<qint64, qsizetype> position;
        QVariantList drawnArgs;
        for (qsizetype i = 0; i < drawn.size(); ++i) {
            position.insert(drawn[i], i);
            drawnArgs << drawn[i];
        }
        // One placeholder for each drawn id: three ids repeat "?," to "?,?,?,", and the last comma
        // is cut off.
        const SqlRows rows = co_await db->rawQuery(joined
                + QStringLiteral(", a.rowid AS page_row FROM song a LEFT JOIN local_song b ON a._id = b._id WHERE a.rowid IN (")
                + QStringLiteral("?,").repeated(drawn.size()).chopped(1) + QStringLiteral(")"),
            drawnArgs);
        QList<SongRow> ordered(drawn.size());
        // A song deleted between reading the ids and this query has no row. Its place stays
        // unmarked and is left out below, so the page is then shorter than asked.
        QList<bool> found(drawn.size(), false);
        for (const SqlRow& row : rows) {
            const qsizetype at = position.value(row.value(QStringLiteral("page_row")).toLongLong(), -1);
            if (at >= 0) {
                ordered[at] = songFromRow(row);
                found[at] = true;
            }
        }
        for (qsizetype i = 0; i < ordered.size(); ++i)
            if (found[i])
                result.items.append(std::move(ordered[i]));
        co_return result;
    }

    QVariantList rowArgs = args;
    const QString text = orderedSongPageQuery(QStringLiteral("a.*, ") + localSongColumns(QStringLiteral("b")), true,
        condition, sortTypes, page, pageSize, countInPass, rowArgs);
    // Rows become songs on the database's thread: for a whole library that is seconds of work
    // the window would otherwise not draw through.
    struct PageRows {
        QList<SongRow> items;
        // Stays unset when the job learned no total; the count then runs after it.
        std::optional<qint64> total;
    };
    const QString countSql = QStringLiteral("SELECT count(*) FROM song a") + condition;
    const bool everyRow = pageSize < 1;
    PageRows read = co_await db->run<PageRows>([text, rowArgs, countInPass, everyRow, countSql, args](SqliteConnection& connection) {
        PageRows out;
        // Every row of a large list: room for all of them at once, not grown row by row.
        if (everyRow && !countInPass)
            out.total = connection.count(countSql, args);
        // The window total is the same on every row, so the first one is enough, and it is found
        // as the last column.
        out.items = SongRowReader::readAll(connection, text, rowArgs, [&](const SqliteStatement& row, int at) {
            if (countInPass && at == 0)
                out.total = row.columnInt64(row.columnCount() - 1);
        }, out.total.value_or(0));
        return out;
    });
    result.items = std::move(read.items);
    // No total was read for an ordinary page without a keyword, nor for a keyword page that
    // brought no row, such as one past the end. Only these pay for a separate count.
    if (read.total)
        result.total = *read.total;
    else
        result.total = co_await db->count(countSql, args);
    co_return result;
}

// Asks the server whatever the mode. The stored entries answer when anything in the try block
// throws, a failed save included.
QCoro::Task<PagedResult<SongRow>> songsInPlaylist(std::shared_ptr<MusicService> server, QString playlistId,
    QString playlistName, int pageSize, SortType sortType, int page)
{
    const ServerScope scope = scopeOf(*server);
    const QString listKey = playlistKeyOf(scope, playlistId);
    std::exception_ptr failure;
    try {
        const QList<SortOption> sorts = serverSorts({sortType});
        PagedResult<Song> reply;
        if (pageSize < 1) {
            QList<Song> collected;
            // The entries that could not be read are kept apart, since they decide below whether
            // the stored entries may be replaced.
            const UnreadableItems unreadable = co_await forEachServerPage<Song>(
                QStringLiteral("songsInPlaylist"),
                [&](int p) { return server->getPlaylistSongs(playlistId, p, kAllPagesPageSize, sorts); },
                [&](PagedResult<Song>& r) -> QCoro::Task<> {
                    collected.append(r.items);
                    co_return;
                },
                [](const Song& song) { return song.id; });
            reply = allPagesResult(collected);
            // allPagesResult is given only the songs that were read, so the count and ids of the
            // unreadable ones are carried over here.
            reply.unreadable = unreadable.count;
            reply.unreadableIds = unreadable.ids;
        } else {
            reply = co_await server->getPlaylistSongs(playlistId, page, pageSize, sorts);
        }

        PagedResult<SongRow> result;
        result.total = reply.total;
        result.page = reply.page;
        result.pageSize = reply.pageSize;
        result.unreadable = reply.unreadable;
        result.unreadableIds = reply.unreadableIds;
        // Positions in the playlist, so a later page continues the order of the first.
        const qint64 firstIndex = pageSize < 1 ? 0 : qint64(pageSize) * (qMax(page, 1) - 1);
        QList<SongListRelationRow> relations;
        for (qsizetype i = 0; i < reply.items.size(); ++i) {
            const Song& song = reply.items[i];
            SongRow row = SongRow::fromServer(song);
            // One entry without a removal id gives up the whole answer. Nothing of it has been
            // saved at this point, so the fallback reads the stored entries as they were.
            if (!song.removeId)
                throw std::runtime_error("playlist entry without removal id: " + song.id.toStdString());
            SongListRelationRow relation;
            relation.songListId = listKey;
            relation.songListName = playlistName;
            relation.songId = row.rowKey;
            relation.songTitle = row.title;
            // On page 3 with a page size of 50, firstIndex is 100, so the fourth entry gets
            // position 103.
            relation.listIndex = firstIndex + i;
            relation.removeId = *song.removeId;
            relations.append(relation);
            // Moved only now, because the relation above still reads the key and title from the
            // row.
            result.items.append(std::move(row));
        }
        // An answer of every entry replaces the ones held; entries that could not be read
        // leave the ones held in their places.
        co_await savePlaylistEntries(listKey, pageSize < 1 && reply.unreadable == 0, relations, result.items);
        co_return result;
    } catch (...) {
        failure = std::current_exception();
    }
    logDataError(QStringLiteral("songsInPlaylist"), failure);
    co_return co_await localSongsInPlaylist(listKey, scope.serverId, scope.sectionId, page, pageSize, sortType);
}

// Reads the entries with the songs they point to. A song that is in the playlist twice gives two
// rows, and an entry whose song is not stored is missing from both the items and the total.
QCoro::Task<PagedResult<SongRow>> localSongsInPlaylist(QString playlistKey, QString serverId, QString sectionId,
    int page, int pageSize, SortType sortType)
{
    auto db = requireAppDatabase();
    // Names the join condition again because the count below lists the two tables with a comma and
    // has no ON. Both queries must therefore call song a and the entries b.
    const QString condition = QStringLiteral(
        " WHERE a._id = b.song_id AND b.song_list_id = ? AND a.server_id = ? AND a.section_id = ?");
    const QVariantList args{playlistKey, serverId, sectionId};
    QVariantList rowArgs = args;
    const QString text = QStringLiteral("SELECT a.*, ") + localSongColumns(QStringLiteral("c"))
        + QStringLiteral(", b.song_list_id, b.remove_id FROM song a INNER JOIN song_list_relation b ON a._id = b.song_id"
                         " LEFT JOIN local_song c ON a._id = c._id")
        + condition + QStringLiteral(" ORDER BY ") + playlistOrder(sortType) + limitClause(page, pageSize, rowArgs);

    PagedResult<SongRow> result;
    result.items = songRows(co_await db->rawQuery(text, rowArgs));
    result.total = co_await db->count(QStringLiteral("SELECT count(*) FROM song a, song_list_relation b") + condition, args);
    result.page = page;
    result.pageSize = pageSize;
    co_return result;
}

QCoro::Task<std::optional<SongRow>> songDetailExt(std::shared_ptr<MusicService> server, QString itemId, bool force)
{
    const ServerScope scope = scopeOf(*server);
    if (scope.directMode || force) {
        std::exception_ptr failure;
        try {
            const std::optional<Song> song = co_await server->getSong(itemId);
            // An empty answer is not a failure: the server no longer has the song, so the stored
            // row is deleted and nothing is returned. Only an exception leads to the stored row
            // below.
            if (!song) {
                co_await deleteSongByItemId(itemId, scope.sectionId, scope.serverId);
                co_return std::nullopt;
            }
            SongRow row = SongRow::fromServer(*song);
            co_await row.save();
            co_await row.attachLocalSong();
            co_return row;
        } catch (...) {
            failure = std::current_exception();
        }
        logDataError(QStringLiteral("songDetailExt"), failure);
    }
    co_return co_await songByServerItemId(scope.serverId, itemId);
}

QCoro::Task<SongRow> refreshSongFromServer(SongRow song)
{
    // The song's own server: another may have become the current one since it was stored.
    std::shared_ptr<MusicService> server = musicServiceManager().musicServerOf(song.serverId);
    // Without a server for the song or a usable network, the given song comes back unchanged.
    if (!server || !isNetworkUsable())
        co_return song;
    const std::optional<SongRow> fresh = co_await songDetailExt(server, song.id);
    // The caller gets a song in any case: when no fresh row is found, even because the server no
    // longer has the song, the one passed in is returned.
    co_return fresh ? *fresh : song;
}

} // namespace velorin
