/*
 * Stores which songs belong to which playlist, one song_list_relation row per entry, and the
 * user-side order of playlists in local_playlist. Entries fetched with their songs are written
 * together with the song and folder rows, in one transaction. Lookups and deletions then work by
 * playlist key, song key or remove_id. For the order, localPlaylistOrders loads the stored
 * positions into a map that sortByLocalPlaylistOrder applies to a list in memory.
 */
#include "server/data/playlist_relations.h"

#include "database/schema.h"
#include "database/song_page_rows.h"
#include "database/song_store.h"

#include <algorithm>

namespace velorin {

namespace {

const QString kRelation = QStringLiteral("song_list_relation");

// The song keys go after the arguments already there because the inList condition stands last in
// the WHERE text: playlist p with songs a and b binds p, a, b.
QVariantList withKeys(QVariantList args, const QStringList& keys)
{
    for (const QString& key : keys)
        args << key;
    return args;
}

} // namespace

// Adds or overwrites entries but removes none; clearing a playlist's old entries is left to
// savePlaylistEntries with replacing set, or to deleteSongListRelations.
QCoro::Task<> saveSongListRelations(QList<SongListRelationRow> relations)
{
    auto db = requireAppDatabase();
    Batch batch;
    for (const SongListRelationRow& relation : relations)
        batch.insert(kRelation, relation.toRow(), ConflictAlgorithm::replace);
    if (!batch.isEmpty())
        co_await db->commit(std::move(batch), false);
}

QCoro::Task<> savePlaylistEntries(QString playlistKey, bool replacing, QList<SongListRelationRow> relations,
                                  QList<SongRow>& songs)
{
    auto db = requireAppDatabase();
    Batch entries;
    // The removal is queued ahead of the inserts; after them it would delete the new entries too.
    // Without replacing, the entries already stored stay and these are added to them.
    if (replacing)
        entries.remove(kRelation, QStringLiteral("song_list_id = ?"), {playlistKey});
    for (const SongListRelationRow& relation : relations)
        entries.insert(kRelation, relation.toRow(), ConflictAlgorithm::replace);
    SongPageRows rows;
    rows.folders = foldersOfSongs(songs);
    // The songs come in by reference, so they are copied before the first co_await, and the
    // database job works on its own copy.
    rows.songs = songs;
    // The entries and the rows of their songs share one commit, so a playlist is not left
    // committed with entries whose songs failed to be written.
    co_await db->run<void>([entries = std::move(entries), rows = std::move(rows)](SqliteConnection& connection) {
        SqliteTransaction transaction(connection);
        entries.applyTo(connection, false);
        writeSongPageRows(connection, rows);
        transaction.commit();
    });
}

QCoro::Task<> deleteSongListRelations(QString playlistKey)
{
    auto db = appDatabase();
    if (!db)
        co_return;
    co_await db->remove(kRelation, QStringLiteral("song_list_id = ?"), {playlistKey});
}

QCoro::Task<> removeSongsFromSongList(QString playlistKey, QStringList songKeys)
{
    auto db = requireAppDatabase();
    co_await db->remove(kRelation,
        QStringLiteral("song_list_id = ? AND ") + sql::inList(QStringLiteral("song_id"), songKeys.size()),
        withKeys({playlistKey}, songKeys));
}

QCoro::Task<QList<SongListRelationRow>> relationsInRemoveIdRange(QString playlistKey, qint64 lowest, qint64 highest)
{
    QList<SongListRelationRow> result;
    auto db = appDatabase();
    if (!db)
        co_return result;
    // The casts make remove_id compare and sort as a number, since as text 10 would come before 9.
    // Both bounds are included: 3 to 5 finds 3, 4 and 5. SQLite casts text that does not start
    // with a number to 0, so such an id matches a range that contains 0.
    const SqlRows rows = co_await db->rawQuery(
        QStringLiteral("SELECT * FROM song_list_relation WHERE song_list_id = ? AND CAST(remove_id AS INTEGER) >= ?"
                       " AND CAST(remove_id AS INTEGER) <= ? ORDER BY CAST(remove_id AS INTEGER) ASC"),
        {playlistKey, lowest, highest});
    for (const SqlRow& row : rows)
        result.append(SongListRelationRow::fromRow(row));
    co_return result;
}

QCoro::Task<QStringList> removeIdsOfSongs(QString playlistKey, QStringList songKeys)
{
    QStringList result;
    auto db = appDatabase();
    if (!db)
        co_return result;
    const SqlRows rows = co_await db->rawQuery(
        QStringLiteral("SELECT remove_id FROM song_list_relation WHERE song_list_id = ? AND ")
            + sql::inList(QStringLiteral("song_id"), songKeys.size()) + QStringLiteral(" ORDER BY remove_id ASC"),
        withKeys({playlistKey}, songKeys));
    for (const SqlRow& row : rows)
        result << row.value(QStringLiteral("remove_id")).toString();
    co_return result;
}

QCoro::Task<bool> isSongInSongList(QString playlistKey, QString songKey)
{
    auto db = appDatabase();
    if (!db)
        co_return false;
    const SqlRows rows = co_await db->rawQuery(
        QStringLiteral("SELECT 1 FROM song_list_relation WHERE song_list_id = ? AND song_id = ? LIMIT 1"),
        {playlistKey, songKey});
    co_return !rows.isEmpty();
}

QCoro::Task<qint64> countSongListsWithSong(QString songKey)
{
    auto db = appDatabase();
    if (!db)
        co_return 0;
    // DISTINCT counts playlists rather than entries: a song held twice by one playlist counts
    // once.
    const SqlRows rows = co_await db->rawQuery(
        QStringLiteral("SELECT count(DISTINCT song_list_id) AS count FROM song_list_relation WHERE song_id = ?"),
        {songKey});
    co_return rows.isEmpty() ? 0 : rows.first().value(QStringLiteral("count")).toLongLong();
}

QCoro::Task<> saveLocalPlaylistOrder(QList<LocalPlaylistRow> rows)
{
    auto db = requireAppDatabase();
    Batch batch;
    for (const LocalPlaylistRow& row : rows)
        batch.insert(QStringLiteral("local_playlist"), row.toRow(), ConflictAlgorithm::replace);
    if (!batch.isEmpty())
        co_await db->commit(std::move(batch), false);
}

QCoro::Task<std::optional<LocalPlaylistRow>> localPlaylistRowById(QString playlistKey)
{
    auto db = requireAppDatabase();
    const SqlRows rows = co_await db->rawQuery(
        QStringLiteral("SELECT * FROM local_playlist WHERE _id = ? LIMIT 1"), {playlistKey});
    if (rows.isEmpty())
        co_return std::nullopt;
    co_return LocalPlaylistRow::fromRow(rows.first());
}

QCoro::Task<QHash<QString, qint64>> localPlaylistOrders()
{
    auto db = appDatabase();
    // An empty map gives every playlist position 0 in sortByLocalPlaylistOrder, which leaves them
    // sorted by creation time alone.
    if (!db)
        co_return {};
    const SqlRows rows = co_await db->rawQuery(QStringLiteral("SELECT * FROM local_playlist"), {});
    QHash<QString, qint64> orders;
    for (const SqlRow& row : rows) {
        const LocalPlaylistRow order = LocalPlaylistRow::fromRow(row);
        orders.insert(order.id, order.orderIndex);
    }
    co_return orders;
}

void sortByLocalPlaylistOrder(QList<SongListRow>& playlists, const QHash<QString, qint64>& orders)
{
    // A playlist without a stored position counts as 0 and so comes before the positive ones;
    // equal positions put the newest first. With A at 2, B at 1 and C not stored, the result is C,
    // B, A. Playlists equal in both keep their incoming order, as the sort is stable.
    std::stable_sort(playlists.begin(), playlists.end(), [&orders](const SongListRow& a, const SongListRow& b) {
        const qint64 left = orders.value(a.listKey, 0);
        const qint64 right = orders.value(b.listKey, 0);
        if (left != right)
            return left < right;
        return a.createTime > b.createTime;
    });
}

} // namespace velorin
