/*
 * Stores songs and their folders and reads them back. Reads join song as "a" with local_song as
 * "b" and turn each result row into a SongRow, mostly through rawQuery, while songsByKeys steps
 * one prepared statement. Batches are gathered in a SongPageRows and written by writeRows in one
 * transaction. Folder rows are worked out from the text of a song's path; this also sets folderId
 * on the songs passed in, so it has to run before saveSongs if the stored songs are to carry it.
 */
#include "database/song_store.h"

#include "database/key_lookup.h"
#include "database/song_row_reader.h"

#include "database/folder_row.h"
#include "database/schema.h"
#include "database/song_page_rows.h"
#include "model/pinyin.h"

#include <QSet>

namespace velorin {

namespace {

QList<SongRow> songRows(const SqlRows& rows)
{
    QList<SongRow> result;
    result.reserve(rows.size());
    for (const SqlRow& row : rows)
        result.append(songFromRow(row));
    return result;
}

// `where` is pasted into the SQL, so callers pass fixed text with the aliases a and b and hand the
// values over in `args`. Without an ORDER BY, SQLite decides which of several matches comes back.
QCoro::Task<std::optional<SongRow>> firstSong(QString where, QVariantList args)
{
    auto db = requireAppDatabase();
    const SqlRows rows = co_await db->rawQuery(joinedSongSelect() + QStringLiteral(" WHERE ") + where + QStringLiteral(" LIMIT 1"), args);
    if (rows.isEmpty())
        co_return std::nullopt;
    co_return songFromRow(rows.first());
}

// Digit runs padded, short pinyin, upper-cased: folders sort like titles.
QString folderNameKey(const QString& name)
{
    return shortPinyin(padDigitRuns(name)).toUpper();
}

// One transaction on the database thread, through the statements the sync writes with.
QCoro::Task<> writeRows(SongPageRows rows)
{
    if (rows.isEmpty())
        co_return;
    co_await requireAppDatabase()->run<void>([rows = std::move(rows)](SqliteConnection& connection) {
        // If a write throws, commit() is not reached and the transaction's destructor rolls the
        // whole batch back.
        SqliteTransaction transaction(connection);
        writeSongPageRows(connection, rows);
        transaction.commit();
    });
}

} // namespace

// The LEFT JOIN keeps songs without a local_song row; their local columns read as NULL. The text
// ends after the join so that callers can append their WHERE.
QString joinedSongSelect()
{
    return QStringLiteral("SELECT a.*, ") + localSongColumns(QStringLiteral("b"))
        + QStringLiteral(" FROM song a LEFT JOIN local_song b ON a._id = b._id");
}

QCoro::Task<> saveSongs(QList<SongRow> songs)
{
    SongPageRows rows;
    rows.songs = std::move(songs);
    co_await writeRows(std::move(rows));
}

// Example: "/music/rock/a.flac" on server "s", section "1", gives "/", "/music" and "/music/rock"
// with ids "s_1_/", "s_1_/music" and "s_1_/music/rock". A bare "a.flac" gives no folder.
QList<FolderRow> foldersOfPath(const QString& songPath, const QString& serverId, const QString& serverType,
    const QString& sectionId)
{
    QList<FolderRow> folders;
    QString path = songPath;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (path.isEmpty())
        return folders;
    // The directory part: everything before the last component.
    QStringList components = path.split(QLatin1Char('/'));
    components.removeLast();
    const bool rooted = path.startsWith(QLatin1Char('/'));
    // Doubled slashes leave empty parts too, so "/a//b.mp3" still gives "/" and "/a". The leading
    // slash is noted beforehand, because this removes its trace.
    components.removeAll(QString());
    if (rooted)
        components.prepend(QStringLiteral("/"));

    const QString prefix = serverId + QLatin1Char('_') + sectionId + QLatin1Char('_');
    QString previous;
    for (const QString& component : components) {
        QString folderPath;
        if (previous.isEmpty())
            folderPath = component;
        else if (previous.endsWith(QLatin1Char('/')))
            folderPath = previous + component;
        else
            folderPath = previous + QLatin1Char('/') + component;
        FolderRow row;
        row.id = prefix + folderPath;
        row.serverId = serverId;
        row.serverType = serverType;
        row.sectionId = sectionId;
        row.folderName = component;
        row.folderNameAlpha = folderNameKey(component);
        row.folderPath = folderPath;
        // The topmost folder keeps its parentId unset.
        if (!previous.isEmpty())
            row.parentId = prefix + previous;
        folders.append(row);
        previous = folderPath;
    }
    return folders;
}

// Each path yields its parents first and a skipped folder was added earlier, so parents precede
// children across the whole result. A song whose path gives no folder keeps the folderId it had.
QList<FolderRow> foldersOfSongs(QList<SongRow>& songs)
{
    QList<FolderRow> rows;
    QSet<QString> seen;
    for (SongRow& song : songs) {
        const QList<FolderRow> folders = foldersOfPath(song.path.value_or(QString()), song.serverId, song.serverType, song.sectionId);
        for (const FolderRow& folder : folders) {
            const QString id = folder.id.value_or(QString());
            if (!seen.contains(id)) {
                seen.insert(id);
                rows.append(folder);
            }
        }
        if (!folders.isEmpty())
            song.folderId = folders.last().id;
    }
    return rows;
}

// Writes the folders only; the new folderId values stay in memory until the songs themselves are
// saved.
QCoro::Task<> saveFoldersOfSongs(QList<SongRow>& songs)
{
    SongPageRows rows;
    rows.folders = foldersOfSongs(songs);
    co_await writeRows(std::move(rows));
}

QCoro::Task<std::optional<SongRow>> songById(QString songKey)
{
    return firstSong(QStringLiteral("a._id = ?"), {songKey});
}

QCoro::Task<std::optional<SongRow>> songByServerItemId(QString serverId, QString itemId)
{
    return firstSong(QStringLiteral("a.server_id = ? AND a.item_id = ?"), {serverId, itemId});
}

QCoro::Task<QList<SongRow>> songsByItemIds(QStringList itemIds, QString serverId)
{
    auto db = requireAppDatabase();
    if (itemIds.isEmpty())
        co_return {};
    // The server id comes first because its mark precedes those of the id list.
    QVariantList args{serverId};
    for (const QString& id : itemIds)
        args.append(id);
    const QString text = joinedSongSelect() + QStringLiteral(" WHERE a.server_id = ? AND ")
        + sql::inList(QStringLiteral("a.item_id"), itemIds.size()) + QStringLiteral(" ORDER BY a.create_time DESC");
    co_return songRows(co_await db->rawQuery(text, args));
}

QCoro::Task<QList<SongRow>> songsByKeys(QStringList songKeys)
{
    auto db = requireAppDatabase();
    if (songKeys.isEmpty())
        co_return {};
    co_return co_await db->run<QList<SongRow>>([songKeys = std::move(songKeys)](SqliteConnection& connection) {
        // one transaction for every read: a statement on its own locks the file each time
        SqliteTransaction transaction(connection);
        // This reference points into the connection's statement cache, which a request for new SQL
        // text may empty. Nothing in the loop may therefore ask the connection for another
        // statement.
        SqliteStatement& read = connection.cached(joinedSongSelect() + QStringLiteral(" WHERE a._id = ?"));
        QList<SongRow> songs;
        songs.reserve(songKeys.size());
        std::optional<SongRowReader> reader;
        try {
            for (const QString& key : songKeys) {
                if (!stepWithKey(read, key))
                    continue;
                if (!reader)
                    reader.emplace(read);
                songs.append(reader->read());
            }
        } catch (...) {
            read.reset();
            throw;
        }
        // Reset before commit(), which goes through the same cache and could delete this
        // statement.
        read.reset();
        transaction.commit();
        return songs;
    });
}

// SQLite keeps the table order of a CROSS JOIN, so local_song stays the outer loop. A queued entry
// whose song row is gone drops out.
QCoro::Task<QList<SongRow>> queueSongs()
{
    auto db = requireAppDatabase();
    // The local rows lead: a scan of them, not of the whole song table.
    const QString text = QStringLiteral("SELECT a.*, ") + localSongColumns(QStringLiteral("b"))
        + QStringLiteral(" FROM local_song b CROSS JOIN song a ON a._id = b._id"
                         " WHERE b.last_queue_order IS NOT NULL ORDER BY b.last_queue_order ASC");
    co_return songRows(co_await db->rawQuery(text));
}

QCoro::Task<qint64> countSongsOfSection(QString sectionId, QString serverId)
{
    auto db = requireAppDatabase();
    const SqlRows rows = co_await db->rawQuery(
        QStringLiteral("SELECT count(*) AS n FROM song WHERE server_id = ? AND section_id = ?"), {serverId, sectionId});
    // count(*) yields a row even when nothing matches, so first() has one to read.
    co_return rows.first().value("n").toLongLong();
}

QCoro::Task<> updateSongRow(SongRow song)
{
    auto db = appDatabase();
    if (!db)
        co_return;
    co_await db->update("song", song.toRow(), QStringLiteral("_id = ?"), {song.rowKey});
}

QCoro::Task<int> dbUpdate(std::shared_ptr<Database> db, QString table, QVariantMap values, QString where,
    QVariantList whereArgs)
{
    if (!db)
        throw SqliteError(21, QStringLiteral("no database is open"));
    co_return co_await db->update(table, values, where, whereArgs);
}

} // namespace velorin
