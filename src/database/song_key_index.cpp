/*
 * Checks, drops and restores the unique index on a song's `_id`, so that a bulk copy can append
 * without it.
 */
#include "database/song_key_index.h"

#include "database/schema.h"

#include <sqlite3.h>

namespace velorin {

// Joining an index's column names leaves exactly '_id' only for an index on that column alone.
bool hasSongKeyIndex(SqliteConnection& db)
{
    SqliteStatement& unique = db.cached(QStringLiteral(
        "SELECT 1 FROM pragma_index_list('song') AS l WHERE l.\"unique\" = 1 AND "
        "(SELECT group_concat(name) FROM pragma_index_info(l.name)) = '_id' LIMIT 1"));
    const bool found = unique.step();
    // An unfinished statement would hold its read open and block a later DROP INDEX.
    unique.reset();
    return found;
}

void dropSongKeyIndex(SqliteConnection& db)
{
    db.execute(QStringLiteral("DROP INDEX IF EXISTS ") + schema::kSongKeyIndex);
}

void restoreSongKeyIndex(SqliteConnection& db)
{
    if (hasSongKeyIndex(db))
        return;
    try {
        db.execute(schema::createSongKeyIndex());
        return;
    } catch (const SqliteError& error) {
        // The low byte is the primary code: 2067 & 0xff is 19, SQLITE_CONSTRAINT.
        if ((error.code() & 0xff) != SQLITE_CONSTRAINT)
            throw;
    }
    db.execute(QStringLiteral(
        "DELETE FROM song WHERE _id IS NOT NULL AND rowid NOT IN (SELECT max(rowid) FROM song WHERE _id IS NOT NULL GROUP BY _id)"));
    db.execute(schema::createSongKeyIndex());
}

} // namespace velorin
