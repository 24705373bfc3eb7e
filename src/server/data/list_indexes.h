#pragma once

#include "database/sqlite_connection.h"

#include <QCoro/QCoroTask>
#include <QStringList>

namespace velorin {

// Indexes that let a sorted song-list page walk its section in order and stop after one page,
// instead of sorting the whole section: one per song sort column, each led by server and
// section. The schema itself stays as the database layer defines it; these are added with
// IF NOT EXISTS after every open, so they cost nothing on a file that has them.
QStringList songListIndexStatements();
void createSongListIndexes(SqliteConnection& db);
// The same on appDatabase; does nothing without an open database.
QCoro::Task<> ensureSongListIndexes();

} // namespace velorin
