/*
 * Deletes rows of several tables along two paths. Deletes by item, section or sync id pass a
 * shared WHERE clause to removeRows, which issues one statement; deletes by a list of keys go
 * through removeRowsWithKeys, which splits the list inside one transaction. Both put table names
 * and conditions into the SQL as text and bind the values, so those texts must be program
 * constants.
 */
#include "database/row_deletes.h"

#include "database/schema.h"
#include "database/sqlite_connection.h"

namespace velorin {

namespace {

// The three clauses start with server, then section, so arguments are passed in that order
// although the functions take them the other way round.
const QString kSection = QStringLiteral("server_id = ? AND section_id = ?");
const QString kItem = QStringLiteral("server_id = ? AND section_id = ? AND item_id = ?");
// The NULL test is needed because in SQL `NULL != ?` is not true, and rows that never got a sync
// id would stay.
const QString kStale = QStringLiteral("server_id = ? AND section_id = ? AND (sync_id IS NULL OR sync_id != ?)");

// "<column> in (?,?,…)" over the keys, in slices that stay under SQLite's bound-variable limit.
QCoro::Task<int> removeRowsWithKeys(QString table, QString column, QStringList keys)
{
    if (keys.isEmpty())
        co_return 0;
    co_return co_await requireAppDatabase()->run<int>([table, column, keys](SqliteConnection& connection) {
        constexpr int kSlice = 500;
        SqliteTransaction transaction(connection);
        int removed = 0;
        // 1200 keys make three statements of 500, 500 and 200, whose counts add up. The marks are
        // made per slice because the last one may be shorter.
        for (qsizetype start = 0; start < keys.size(); start += kSlice) {
            const QStringList slice = keys.mid(start, kSlice);
            QStringList marks(slice.size(), QStringLiteral("?"));
            QVariantList args;
            args.reserve(slice.size());
            for (const QString& key : slice)
                args.append(key);
            removed += connection.execute(QStringLiteral("DELETE FROM ") + table + QStringLiteral(" WHERE ") + column
                                              + QStringLiteral(" in (") + marks.join(u',') + u')',
                                          args);
        }
        transaction.commit();
        return removed;
    });
}

// Parameters are taken by value so that the coroutine keeps its own copies while it waits for the
// database.
QCoro::Task<int> removeRows(QString table, QString where, QVariantList args)
{
    auto db = requireAppDatabase();
    co_return co_await db->remove(table, where, args);
}

} // namespace

QCoro::Task<int> deleteSongList(QString itemId, QString sectionId, QString serverId)
{
    return removeRows("song_list", kItem, {serverId, sectionId, itemId});
}

QCoro::Task<int> deleteSongListsOfSection(QString sectionId, QString serverId)
{
    return removeRows("song_list", kSection, {serverId, sectionId});
}

QCoro::Task<int> deleteSongsOfSection(QString sectionId, QString serverId)
{
    return removeRows("song", kSection, {serverId, sectionId});
}

QCoro::Task<int> deleteSongByItemId(QString itemId, QString sectionId, QString serverId)
{
    return removeRows("song", kItem, {serverId, sectionId, itemId});
}

QCoro::Task<int> deleteSongsByIds(QStringList songKeys)
{
    return removeRowsWithKeys(QStringLiteral("song"), QStringLiteral("_id"), std::move(songKeys));
}

QCoro::Task<int> deleteSongListRelationsBySongIds(QStringList songKeys)
{
    return removeRowsWithKeys(QStringLiteral("song_list_relation"), QStringLiteral("song_id"), std::move(songKeys));
}

QCoro::Task<int> deleteStaleArtists(QString syncId, QString sectionId, QString serverId)
{
    return removeRows("artist", kStale, {serverId, sectionId, syncId});
}

QCoro::Task<int> deleteStaleAlbums(QString syncId, QString sectionId, QString serverId)
{
    return removeRows("album", kStale, {serverId, sectionId, syncId});
}

QCoro::Task<int> deleteAlbumRow(QString albumItemId, QString sectionId, QString serverId)
{
    return removeRows("album", kItem, {serverId, sectionId, albumItemId});
}

bool canListAllSongs(const QString& serverType, bool legacyAuthentication)
{
    // The comparison is case-sensitive, and both conditions must hold for a false: "subsonic"
    // without the legacy flag still gives true.
    return !(serverType == QLatin1String("subsonic") && legacyAuthentication);
}

} // namespace velorin
