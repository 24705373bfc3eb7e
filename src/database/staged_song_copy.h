#pragma once

#include "database/sqlite_connection.h"

#include <QString>

namespace velorin {

// A first copy of a section's songs gathers its rows in a temporary table without any index
// (a file of its own, not memory) and moves them into the song table a large batch at a time,
// each batch in the order of its row keys. The key's index then takes each batch in one sweep:
// rows in the order the server lists them land all over it, and every commit rewrites most of
// its pages. The folders of those songs wait beside them and move with them, for the same
// reason (the folder key's index).
//
// beginStagedSongCopy starts an empty stage (one left by a copy cut off goes); rows are added
// with writeSongPageRows (SongRowWrites::staged). moveStagedSongs moves what the stage holds,
// `rowsPerCommit` rows per transaction, and empties it: a key staged twice keeps the row staged
// last, and replaces a row the table holds under it. dropStagedSongCopy ends the stage, moved
// or not.
inline const QString kStagedSongTable = QStringLiteral("temp.staged_song");
inline const QString kStagedFolderTable = QStringLiteral("temp.staged_folder");
void beginStagedSongCopy(SqliteConnection& db);
bool hasStagedSongCopy(SqliteConnection& db);
void moveStagedSongs(SqliteConnection& db, qint64 rowsPerCommit);
void dropStagedSongCopy(SqliteConnection& db);

} // namespace velorin
