#pragma once

#include "database/sqlite_connection.h"

#include <QString>

namespace velorin {

// A first copy of a section's songs gathers its rows in a temporary table without any index
// (a file of its own, not memory) and moves them into the song table at its end, in the order
// of their row key. The key's index then fills from one end: rows in the order the server
// lists them land all over it, and every commit rewrites most of its pages.
//
// beginStagedSongCopy starts an empty stage (one left by a copy cut off goes); rows are added
// with writeSongPageRows (SongRowWrites::staged). orderStagedSongs sorts the keys once and
// answers the rows staged; moveStagedSongs then moves them in that order, a part at a time,
// into the song table (a key staged twice keeps the row staged last, and replaces a row the
// table holds under it), each call in a transaction of its own; dropStagedSongCopy ends the
// stage, moved or not.
inline const QString kStagedSongTable = QStringLiteral("temp.staged_song");
void beginStagedSongCopy(SqliteConnection& db);
bool hasStagedSongCopy(SqliteConnection& db);
qint64 orderStagedSongs(SqliteConnection& db);
// The ordered rows after the first `movedBefore`, `rows` of them.
void moveStagedSongs(SqliteConnection& db, qint64 movedBefore, qint64 rows);
void dropStagedSongCopy(SqliteConnection& db);

} // namespace velorin
