#pragma once

#include "database/song_row.h"
#include "database/sqlite_connection.h"
#include "model/playlist.h"

#include <QList>
#include <optional>

namespace velorin {

// A playlist as the database holds it. `listKey` joins server type, server id, section id and
// item id; it is the row's `_id`, the `song_list_id` of its relation rows and the `_id` of its
// local_playlist row, so playlists of two servers never collide.
struct SongListRow : Playlist {
    QString listKey;
    std::optional<QString> syncId;
    QList<SongRow> songs;   // in memory only

    SongListRow() = default;
    explicit SongListRow(const Playlist& playlist, std::optional<QString> syncId = {});

    static SongListRow fromServer(const Playlist& playlist);
    static SongListRow fromRow(const SqlRow& row);
    // The 14 columns of table song_list.
    SqlRow toRow() const;
};

SongListRow songListFromServer(const Playlist& playlist);
SongListRow songListFromRow(const SqlRow& row);

} // namespace velorin
