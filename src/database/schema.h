#pragma once

#include "database/database.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <memory>

namespace velorin {

constexpr int kDatabaseVersion = 19;

// The CREATE statements of the current schema, shared by creation and by the upgrade steps
// that create a table anew.
namespace schema {
QString createSongTable();
QString createSongUniqueIndex();
QString createLocalSongTable();
QString createSongListTable();
QString createSongListUniqueIndex();
QString createSongListRelationTable();
QString createAlbumTable();
QString createAlbumUniqueIndex();
QString createArtistTable();
QString createArtistUniqueIndex();
QString createDownloadTaskTable();
QString createFolderTable();
QString createLocalPlaylistTable();
} // namespace schema

// The creation step for a new file (version 0).
void createSchema(SqliteConnection& db, int version);
// The upgrade ladder for a file between versions 1 and 19; every step in one batch.
void upgradeSchema(SqliteConnection& db, int oldVersion, int newVersion);
// Runs after every successful open.
void onDatabaseOpened(SqliteConnection& db);

// "velorin.db" in the application-support folder.
QString databaseFilePath();

// The open options of the program's database; tests replace single steps.
DatabaseOpenOptions databaseOpenOptions();

// Opens, creates or upgrades the program's database file and returns the connection.
QCoro::Task<std::shared_ptr<Database>> openDatabase();
// The same with other steps (tests inject a failing upgrade this way).
QCoro::Task<std::shared_ptr<Database>> openDatabase(DatabaseOpenOptions options);

// The one open connection of the program; null while none is open (start-up failed or has not run).
std::shared_ptr<Database> appDatabase();
void setAppDatabase(std::shared_ptr<Database> db);
// appDatabase(), or an error saying there is no database.
std::shared_ptr<Database> requireAppDatabase();

} // namespace velorin
