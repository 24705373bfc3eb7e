#pragma once

#include "database/folder_row.h"
#include "database/song_row.h"
#include "database/sqlite_connection.h"

#include <QList>

namespace velorin {

// The rows of many song pages, written in one transaction: the folders first (kept when
// present), then each song (its row written only when it changed) and its local state when one is attached.
// The statements are prepared once per connection and bound straight from the row values,
// the same columns and values as SongRow::toRow, FolderRow::toRow and LocalSongRow::toRow.
struct SongPageRows {
    QList<FolderRow> folders;
    QList<SongRow> songs;

    bool isEmpty() const { return folders.isEmpty() && songs.isEmpty(); }
    qsizetype size() const { return songs.size(); }
};

// How the song rows meet the ones stored.
enum class SongRowWrites {
    // A new row for each new key; a row stored under the key is updated where it differs. The
    // key index is made first where a first copy left it out.
    merged,
    // A first copy into an empty section: while the key index is left out (see
    // song_key_index.h), each row is appended and a key written twice is folded when the index
    // is made again; with the index there, as merged.
    appended,
};

// Inside the caller's transaction.
void writeSongPageRows(SqliteConnection& db, const SongPageRows& rows, SongRowWrites writes = SongRowWrites::merged);

} // namespace velorin
