#pragma once

#include "database/sqlite_connection.h"

namespace velorin {

// The unique index of a song's row key (`_id`), which every look-up and upsert by key uses. A
// first copy into an empty section leaves it out while it appends (its random keys would make
// each commit rewrite pages all over it) and makes it once at its end, from sorted keys.
// Whether the song table has a unique index of `_id` alone (this one, or the primary key of a
// table not yet rebuilt without it).
bool hasSongKeyIndex(SqliteConnection& db);
void dropSongKeyIndex(SqliteConnection& db);
// Makes the index when it is missing. Rows appended meanwhile under a key already held (a song
// listed twice, or written by another writer) are folded first: the one written last stays.
void restoreSongKeyIndex(SqliteConnection& db);

} // namespace velorin
