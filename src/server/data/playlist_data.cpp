/*
 * Keeps the song_list table in step with the music server and reads it back. In direct mode the
 * server's playlists are stored before they are returned; other modes, an empty reply and a
 * failure all end in the stored rows of the same server and section. A single playlist is asked of
 * the server in every mode, and the answer replaces its row or has it deleted.
 */
#include "server/data/playlist_data.h"

#include "database/row_deletes.h"
#include "database/schema.h"
#include "server/data/data_support.h"

namespace velorin {

QCoro::Task<QList<SongListRow>> playlistsExt(std::shared_ptr<MusicService> server)
{
    const ServerScope scope = scopeOf(*server);
    if (scope.directMode) {
        // The exception is carried out of the handler because C++ allows no co_await inside a
        // catch block, and the fallback below has to await the database.
        std::exception_ptr failure;
        try {
            const PagedResult<Playlist> reply = co_await server->getPlaylists(0);
            if (!reply.items.isEmpty()) {
                QList<SongListRow> rows;
                for (const Playlist& playlist : reply.items)
                    rows.append(SongListRow::fromServer(playlist));
                // Still inside the try: when this write throws, the fetched rows are given up and
                // the stored ones are returned.
                co_await saveSongLists(rows);
                co_return rows;
            }
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure)
            logDataError(QStringLiteral("playlistsExt"), failure);
    }
    co_return co_await localPlaylists(scope.sectionId, scope.serverId);
}

QCoro::Task<QList<SongListRow>> localPlaylists(QString sectionId, QString serverId)
{
    auto db = requireAppDatabase();
    const SqlRows rows = co_await db->rawQuery(
        QStringLiteral("SELECT * FROM song_list WHERE server_id = ? AND section_id = ?"), {serverId, sectionId});
    QList<SongListRow> result;
    for (const SqlRow& row : rows)
        result.append(SongListRow::fromRow(row));
    co_return result;
}

QCoro::Task<> saveSongLists(QList<SongListRow> playlists)
{
    auto db = requireAppDatabase();
    Batch batch;
    for (const SongListRow& playlist : playlists)
        batch.insert(QStringLiteral("song_list"), playlist.toRow(), ConflictAlgorithm::replace);
    if (!batch.isEmpty())
        co_await db->commit(std::move(batch), false);
}

QCoro::Task<std::optional<SongListRow>> playlistDetailExt(std::shared_ptr<MusicService> server, QString playlistId)
{
    const ServerScope scope = scopeOf(*server);
    std::exception_ptr failure;
    try {
        const std::optional<Playlist> playlist = co_await server->getPlaylist(playlistId);
        if (!playlist) {
            // Only a reply without the playlist deletes the row; an exception from the server
            // leaves it stored.
            co_await deleteSongList(playlistId, scope.sectionId, scope.serverId);
            co_return std::nullopt;
        }
        SongListRow row = SongListRow::fromServer(*playlist);
        co_await saveSongList(row);
        co_return row;
    } catch (...) {
        failure = std::current_exception();
    }
    // Reached only through the catch, since both outcomes inside the try return.
    logDataError(QStringLiteral("playlistDetailExt"), failure);
    co_return std::nullopt;
}

QCoro::Task<qint64> saveSongList(SongListRow playlist)
{
    auto db = appDatabase();
    if (!db)
        co_return 0;
    co_return co_await db->insert(QStringLiteral("song_list"), playlist.toRow(), ConflictAlgorithm::replace);
}

QCoro::Task<int> updateSongList(SongListRow playlist)
{
    auto db = requireAppDatabase();
    // The row is looked up by the key the playlist carries now, so a key that is not stored
    // changes nothing and gives 0.
    co_return co_await db->update(QStringLiteral("song_list"), playlist.toRow(), QStringLiteral("_id = ?"),
        {playlist.listKey});
}

} // namespace velorin
