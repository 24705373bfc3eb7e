#pragma once

#include "database/sqlite_connection.h"

namespace velorin {

// The user's own order of playlists; `id` is the playlist's `SongListRow::listKey`.
struct LocalPlaylistRow {
    QString id;
    qint64 orderIndex = 0;

    SqlRow toRow() const;
    static LocalPlaylistRow fromRow(const SqlRow& row);
};

// One entry of a playlist's song list; `songListId` is the playlist's `listKey`, `songId` the song's row key.
struct SongListRelationRow {
    QString songListId;
    QString songListName;
    QString songId;
    QString songTitle;
    qint64 listIndex = 0;
    QString removeId;   // the id with which the server removes this entry

    SqlRow toRow() const;
    static SongListRelationRow fromRow(const SqlRow& row);
};

} // namespace velorin
