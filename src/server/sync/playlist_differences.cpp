/*
 * Compares a server's playlist list with the stored rows of one section, read in a single query,
 * and answers true at the first mismatch.
 */
#include "server/sync/playlist_differences.h"

#include "database/schema.h"
#include "database/song_list_row.h"

#include <QHash>

namespace velorin {

QCoro::Task<bool> playlistsDifferFromMirror(QString sectionId, QString serverId, QList<Playlist> listed)
{
    const SqlRows rows = co_await requireAppDatabase()->rawQuery(
        QStringLiteral("SELECT s.item_id, s.songCount, s.update_time, (SELECT count(*) FROM song_list_relation r"
                       " WHERE r.song_list_id = s._id) AS entries FROM song_list s WHERE s.server_id = ? AND s.section_id = ?"),
        {serverId, sectionId});
    // With equal sizes, a playlist held only here leaves a listed one without a row, so the loop
    // below needs no second pass the other way.
    if (rows.size() != listed.size())
        co_return true;
    // The pointers refer into `rows`, which must stay unchanged while this is used.
    QHash<QString, const SqlRow*> held;
    for (const SqlRow& row : rows)
        held.insert(row.value(QStringLiteral("item_id")).toString(), &row);
    for (const Playlist& playlist : std::as_const(listed)) {
        const SqlRow* row = held.value(playlist.itemId);
        if (!row)
            co_return true;
        const qint64 count = row->value(QStringLiteral("songCount")).toLongLong();
        // A stored count of 12 with 9 entries differs, whatever the server says.
        const qint64 entries = row->value(QStringLiteral("entries")).toLongLong();
        // A listing without counts leaves the stored one as the entries made it.
        if (entries != count || (playlist.songCount > 0 && playlist.songCount != count))
            co_return true;
        if (SongListRow::fromServer(playlist).toRow().value(QStringLiteral("update_time")).toString()
            != row->value(QStringLiteral("update_time")).toString())
            co_return true;
    }
    co_return false;
}

} // namespace velorin
