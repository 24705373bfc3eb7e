#pragma once

#include "database/song_page_rows.h"
#include "database/sqlite_connection.h"

#include <QCoro/QCoroTask>
#include <QStringList>

namespace velorin {

// Indexes that let a sorted song-list page walk its section in order and stop after one page,
// instead of sorting the whole section: one per song sort column, each led by server and
// section. The schema itself stays as the database layer defines it; these are added with
// IF NOT EXISTS after every open, so they cost nothing on a file that has them.
// Also one for an album's songs, which no sort index narrows, and the schema's unique key of
// a song (server, section, item), so that a copy cut off before rebuilding it gets it back.
QStringList songListIndexStatements();
void createSongListIndexes(SqliteConnection& db);
// The index a statement of songListIndexStatements creates.
QString indexNameOf(const QString& statement);
// The same on appDatabase, and the planner's statistics when the file has none yet; does
// nothing without an open database.
QCoro::Task<> ensureSongListIndexes();

// A first full copy of a library: beginSongBulkCopy makes the automatic WAL checkpoints of the
// connection rare (the WAL stays under the bulk bound, 64 MiB, where no reader holds it back)
// and answers how the copy of `expectedSongs` (0: not known) writes its songs. One into a table
// that already holds more rows goes straight into the table and its list indexes, a commit at
// a time in key order: building them again would read all those rows. Any other would insert
// into a dozen indexes with random keys, and rewrite most of their pages at each commit once
// they outgrow the cache (at 10,000 songs the inserts into the indexes kept already cost more
// than building them afterwards): it gathers its rows in a stage (see staged_song_copy.h) and
// has the list indexes dropped (the unique key among them kept) and built once at its end; what
// it staged moves into the table in parts during the walk, moveSongBulkCopyPart after each
// `rowsPerMove` rows. endSongBulkCopy moves what is still
// staged (a copy of unknown size decides there), builds the indexes, checkpoints once and
// restores the automatic checkpoints (the task form leaves the move and the build queued on
// the database, before anything asked of it later). A copy cut off by a kill loses what it
// staged, and may leave the indexes missing, which ensureSongListIndexes builds at the next
// start.
// songBulkCopyBuilt waits for the task form's move and build, and raises their failure (nothing
// when none is running). On a database file the task form's checkpoint runs on a connection of
// its own while the synchronisation goes on; settleSongBulkCopy waits for the build and for it,
// checkpoints what was written since and restores the automatic checkpoints (nothing when no
// copy ended).
struct SongBulkCopy {
    SongRowWrites writes = SongRowWrites::merged;
    qint64 rowsPerMove = 0;
};
SongBulkCopy beginSongBulkCopy(SqliteConnection& db, qint64 expectedSongs);
void moveSongBulkCopyPart(SqliteConnection& db);
void endSongBulkCopy(SqliteConnection& db);
QCoro::Task<SongBulkCopy> beginSongBulkCopy(qint64 expectedSongs);
QCoro::Task<> endSongBulkCopy();
QCoro::Task<> songBulkCopyBuilt();
QCoro::Task<> settleSongBulkCopy();
// The WAL pages a first copy lets pass before a checkpoint (tests make it small), which also
// sizes the parts of its move.
void setBulkCopyWalBound(int pages);
// Tests raise the size up to which a first copy's rows are moved into the list indexes kept
// (none by default, 0), which is also the smallest part moved during a walk.
void setIndexedMoveRows(qint64 rows);

// The page cache of appDatabase while a synchronisation writes (small: the writes append and
// read little back), and the list-sized one of every other time (kPageCacheKiB). Nothing
// without an open database.
QCoro::Task<> useWritePageCache();
// Between the two, for rows added to a held mirror: its indexes take them at random places and
// read their pages back within the commit.
QCoro::Task<> useInsertPageCache();
QCoro::Task<> useListPageCache();

// Recounts the planner's statistics (ANALYZE). Without them SQLite would walk a sort index
// through a whole section to find the dozen songs of one album, or the few that hold a
// keyword. Run after a sync has rewritten the library; about a second for 100,000 songs.
void refreshListStatistics(SqliteConnection& db);
QCoro::Task<> refreshListStatistics();

} // namespace velorin
