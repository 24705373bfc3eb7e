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

// Where the song rows go.
enum class SongRowWrites {
    // Into the song table: a new row for each new key; a row stored under the key is updated
    // where it differs.
    merged,
    // Appended to the stage of a first copy (see staged_song_copy.h), whatever they hold.
    staged,
};

// Inside the caller's transaction.
void writeSongPageRows(SqliteConnection& db, const SongPageRows& rows, SongRowWrites writes = SongRowWrites::merged);

// Every column of a song row, in the order the writer binds them; and of a folder row.
const QStringList& songRowColumns();
const QStringList& folderRowColumns();

} // namespace velorin
