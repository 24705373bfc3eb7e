/*
 * Creates and upgrades the tables of the program's SQLite file, opens it and holds the shared
 * connection. databaseOpenOptions hands createSchema, upgradeSchema and onDatabaseOpened to
 * Database::open as callbacks. A new file gets the CREATE texts directly, an older one climbs the
 * upgrade ladder, so a change of shape has to go into both, along with a higher kDatabaseVersion;
 * the download failure columns are the exception and are added after opening. openDatabase only
 * returns the connection: it becomes visible to appDatabase and requireAppDatabase once
 * setAppDatabase has stored it.
 */
#include "database/schema.h"

#include "base/app_paths.h"
#include "base/logging.h"

#include <QDir>
#include <QFileInfo>

namespace velorin {

namespace schema {

// A song has two identities: `_id`, the joined row key, and the server's own ids, which
// createSongUniqueIndex keeps unique. An upgraded table holds the same columns in another order,
// because ADD COLUMN appends, so SQL on it must name its columns rather than rely on position.
QString createSongTable()
{
    return QStringLiteral(
        "CREATE TABLE song (_id TEXT PRIMARY KEY, server_type TEXT NOT NULL, server_id TEXT NOT NULL, "
        "section_id TEXT NOT NULL, item_id TEXT NOT NULL, title TEXT NOT NULL, album TEXT NOT NULL, "
        "artist TEXT NOT NULL, album_artist TEXT, disc_number INTEGER, disc_subtitle TEXT, track INTEGER, "
        "year INTEGER, cover_art_id TEXT, size INTEGER DEFAULT 0, content_type TEXT, suffix TEXT, starred TEXT, "
        "duration INTEGER DEFAULT 0, bit_rate INTEGER DEFAULT 0, path TEXT, play_count INTEGER DEFAULT 0, "
        "create_time TEXT, album_id TEXT NOT NULL, artist_id TEXT NOT NULL, album_artist_id TEXT, "
        "type TEXT NOT NULL, last_play_time TEXT, lyric TEXT, rating INTEGER DEFAULT 0, title_alpha TEXT, "
        "artist_alpha TEXT, album_alpha TEXT, sync_id TEXT, album_peak REAL DEFAULT 0.0, "
        "track_peak REAL DEFAULT 0.0, album_gain REAL DEFAULT 0.0, track_gain REAL DEFAULT 0.0, "
        "folder_id TEXT, media_source_id TEXT)");
}

// The same item_id may occur in two sections or on two servers, but only once within one section.
// The index names columns that step 18 adds to older files, so there it can only be made after
// them.
QString createSongUniqueIndex()
{
    return QStringLiteral("CREATE UNIQUE INDEX song_unique_index ON song (server_id, section_id, item_id)");
}

// Kept apart from song, so the upgrade steps that empty song leave these rows in place.
QString createLocalSongTable()
{
    return QStringLiteral(
        "CREATE TABLE local_song (_id TEXT PRIMARY KEY, cached_file_path TEXT, recommend_date TEXT, "
        "last_queue_order INTEGER, lyric_offset INTEGER, saved_lyrics TEXT, last_play_progress INTEGER)");
}

// The default of 1 for public applies only when an INSERT leaves the column out; a stored NULL
// stays NULL, and SongListRow::fromRow reads it as not public. The count column is spelled
// songCount, and the row maps use that exact spelling.
QString createSongListTable()
{
    return QStringLiteral(
        "CREATE TABLE song_list (_id TEXT PRIMARY KEY, server_type TEXT NOT NULL, server_id TEXT NOT NULL, "
        "section_id TEXT NOT NULL, item_id TEXT NOT NULL, name TEXT NOT NULL, songCount INTEGER DEFAULT 0, "
        "duration INTEGER DEFAULT 0, public INTEGER DEFAULT 1, rules TEXT, owner TEXT NOT NULL, "
        "create_time TEXT NOT NULL, update_time TEXT NOT NULL, sync_id TEXT)");
}

QString createSongListUniqueIndex()
{
    return QStringLiteral("CREATE UNIQUE INDEX song_list_unique_index ON song_list (server_id, section_id, item_id)");
}

// The key is the list plus remove_id, not the song, so a list may hold one song twice: ("L", "1")
// and ("L", "2") can both point at song S. Step 16 rebuilds older tables into this shape.
QString createSongListRelationTable()
{
    return QStringLiteral(
        "CREATE TABLE song_list_relation (song_list_id TEXT NOT NULL, song_list_name TEXT NOT NULL, "
        "song_id TEXT NOT NULL, song_title TEXT NOT NULL, list_index INTEGER NOT NULL, remove_id TEXT NOT NULL, "
        "PRIMARY KEY (song_list_id, remove_id))");
}

QString createAlbumTable()
{
    return QStringLiteral(
        "CREATE TABLE album (_id TEXT PRIMARY KEY, server_type TEXT NOT NULL, server_id TEXT NOT NULL, "
        "section_id TEXT NOT NULL, item_id TEXT NOT NULL, title TEXT NOT NULL, artist TEXT NOT NULL, "
        "year INTEGER NOT NULL, cover_art_id TEXT NOT NULL, duration INTEGER NOT NULL, create_time TEXT NOT NULL, "
        "artist_id TEXT NOT NULL, song_count INTEGER NOT NULL, cached_cover_art_path TEXT, cached_cover_art_md5 TEXT, "
        "title_alpha TEXT, artist_alpha TEXT, sync_id TEXT, album_artist TEXT, album_artist_id TEXT, rating REAL, "
        "starred TEXT)");
}

// The index spans section_id as well, although its name mentions only the server and the item.
QString createAlbumUniqueIndex()
{
    return QStringLiteral("CREATE UNIQUE INDEX index_album_server_id_item_id ON album (server_id, section_id, item_id)");
}

QString createArtistTable()
{
    return QStringLiteral(
        "CREATE TABLE artist (_id TEXT PRIMARY KEY, server_type TEXT NOT NULL, server_id TEXT NOT NULL, "
        "section_id TEXT NOT NULL, item_id TEXT NOT NULL, name TEXT NOT NULL, biography TEXT, "
        "album_count INTEGER NOT NULL, song_count INTEGER, play_count INTEGER, rating INTEGER, size REAL, "
        "artist_image_url TEXT, index_type TEXT NOT NULL, play_date TEXT, starred TEXT, sync_id TEXT)");
}

QString createArtistUniqueIndex()
{
    return QStringLiteral("CREATE UNIQUE INDEX index_artist_server_id_item_id ON artist (server_id, section_id, item_id)");
}

// create_time is an INTEGER here, while the other tables keep it as TEXT. The two failure columns
// are left out on purpose: addDownloadFailureColumns adds them after opening, to new files too, so
// adding them here alone would not reach existing files.
QString createDownloadTaskTable()
{
    return QStringLiteral(
        "CREATE TABLE download_task (_id TEXT PRIMARY KEY NOT NULL, title TEXT NOT NULL, quality INTEGER NOT NULL, "
        "download_url TEXT NOT NULL, suffix TEXT NOT NULL, create_time INTEGER NOT NULL, "
        "downloaded_bytes INTEGER NOT NULL, total_bytes INTEGER NOT NULL, download_status INTEGER NOT NULL)");
}

// Step 10 creates this table in its current shape, server columns included, which is why step 18
// must not add them again for files older than 10.
QString createFolderTable()
{
    return QStringLiteral(
        "CREATE TABLE folder (_id TEXT PRIMARY KEY, server_id TEXT NOT NULL, server_type TEXT NOT NULL, "
        "section_id TEXT NOT NULL, folder_name TEXT NOT NULL, folder_name_alpha TEXT, folder_path TEXT NOT NULL, "
        "parent_id TEXT)");
}

QString createLocalPlaylistTable()
{
    return QStringLiteral("CREATE TABLE local_playlist (_id TEXT PRIMARY KEY, order_index INTEGER NOT NULL)");
}

} // namespace schema

namespace {

// Table and column names cannot be bound as parameters, so they are pasted into the text; pass
// only constants. `column` is the full definition, such as "sync_id TEXT". The two-argument arg()
// fills both places in one pass, so a percent sign in either text is not expanded again.
QString addColumn(const QString& table, const QString& column)
{
    return QStringLiteral("ALTER TABLE %1 ADD COLUMN %2").arg(table, column);
}

// Removes the rows but keeps the table and its indexes.
QString deleteAll(const QString& table)
{
    return QStringLiteral("DELETE FROM ") + table;
}

// Step 18: scope a server table by server and section. The table is emptied first, so the
// NOT NULL columns without a default can be added.
void addServerColumns(Batch& batch, const QString& table, const QString& uniqueIndex)
{
    // Has to come before the additions below: SQLite refuses a NOT NULL column without a default
    // while the table still has rows.
    batch.execute(deleteAll(table));
    for (const char* column : {"server_type", "server_id", "section_id", "item_id"})
        batch.execute(addColumn(table, QString::fromLatin1(column) + QStringLiteral(" TEXT NOT NULL")));
    // Last, because it names columns the loop has just added. On the emptied table it cannot meet
    // duplicates.
    batch.execute(uniqueIndex);
}

} // namespace

// Builds the newest shape directly, without running any upgrade step; `version` only goes into the
// log. Each index follows its table, since it cannot be made before the table exists.
void createSchema(SqliteConnection& db, int version)
{
    logInfo(QStringLiteral("正在创建数据库, 版本：%1").arg(version));
    Batch batch;
    batch.execute(schema::createSongTable());
    batch.execute(schema::createSongUniqueIndex());
    batch.execute(schema::createLocalSongTable());
    batch.execute(schema::createSongListTable());
    batch.execute(schema::createSongListUniqueIndex());
    batch.execute(schema::createSongListRelationTable());
    batch.execute(schema::createAlbumTable());
    batch.execute(schema::createAlbumUniqueIndex());
    batch.execute(schema::createArtistTable());
    batch.execute(schema::createArtistUniqueIndex());
    batch.execute(schema::createDownloadTaskTable());
    batch.execute(schema::createFolderTable());
    batch.execute(schema::createLocalPlaylistTable());
    // The batch was built without a connection, so no statement reaches the file before this call.
    batch.applyTo(db, false);
}

// The steps are separate ifs, not a choice of one: a file at version 12 runs the steps for 13, 14,
// 16, 17, 18 and 19 in that order. `newVersion` is only logged. Steps that call a schema::
// function create the table as it looks today, so a later step adding a column to such a table
// needs a lower bound on oldVersion, or it fails on a duplicate column.
void upgradeSchema(SqliteConnection& db, int oldVersion, int newVersion)
{
    logInfo(QStringLiteral("升级数据库： %1 to %2").arg(oldVersion).arg(newVersion));
    const QString song = QStringLiteral("song");
    const QString localSong = QStringLiteral("local_song");
    const QString album = QStringLiteral("album");
    const QString artist = QStringLiteral("artist");
    const QString songList = QStringLiteral("song_list");
    const QString relation = QStringLiteral("song_list_relation");
    const QString folder = QStringLiteral("folder");
    Batch batch;
    if (oldVersion < 2) {
        batch.execute(addColumn(song, QStringLiteral("disc_number INTEGER")));
        batch.execute(addColumn(song, QStringLiteral("disc_subtitle TEXT")));
        batch.execute(addColumn(localSong, QStringLiteral("last_queue_order INTEGER")));
    }
    if (oldVersion < 3)
        batch.execute(schema::createDownloadTaskTable());
    // The table may hold rows, so a NOT NULL column needs a default that is not NULL; step 6 does
    // the same for remove_id.
    if (oldVersion < 4)
        batch.execute(addColumn(relation, QStringLiteral("list_index INTEGER NOT NULL DEFAULT 0")));
    if (oldVersion < 5) {
        batch.execute(addColumn(album, QStringLiteral("title_alpha TEXT")));
        batch.execute(addColumn(album, QStringLiteral("artist_alpha TEXT")));
        batch.execute(addColumn(song, QStringLiteral("title_alpha TEXT")));
        batch.execute(addColumn(song, QStringLiteral("artist_alpha TEXT")));
        batch.execute(addColumn(song, QStringLiteral("album_alpha TEXT")));
        batch.execute(addColumn(localSong, QStringLiteral("lyric_offset INTEGER")));
    }
    if (oldVersion < 6)
        batch.execute(addColumn(relation, QStringLiteral("remove_id TEXT NOT NULL DEFAULT ''")));
    if (oldVersion < 7) {
        for (const QString& table : {songList, artist, album, song})
            batch.execute(addColumn(table, QStringLiteral("sync_id TEXT")));
    }
    if (oldVersion < 8) {
        for (const char* column : {"album_peak", "track_peak", "album_gain", "track_gain"})
            batch.execute(addColumn(song, QString::fromLatin1(column) + QStringLiteral(" REAL DEFAULT 0.0")));
    }
    // A table created by step 3 already has the column.
    if (oldVersion >= 3 && oldVersion <= 8)
        batch.execute(addColumn(QStringLiteral("download_task"), QStringLiteral("quality INTEGER NOT NULL DEFAULT 2")));
    // The folder table has to exist from here on, since steps 12 and 18 empty it.
    if (oldVersion < 10) {
        batch.execute(schema::createFolderTable());
        batch.execute(addColumn(song, QStringLiteral("folder_id TEXT")));
    }
    if (oldVersion < 11)
        batch.execute(addColumn(localSong, QStringLiteral("saved_lyrics TEXT")));
    // Emptying song and folder here drops the rows written before the new columns existed; they
    // have to be filled again from elsewhere.
    if (oldVersion < 12) {
        batch.execute(addColumn(localSong, QStringLiteral("last_play_progress INTEGER")));
        batch.execute(addColumn(song, QStringLiteral("album_artist TEXT")));
        batch.execute(addColumn(song, QStringLiteral("album_artist_id TEXT")));
        batch.execute(deleteAll(song));
        batch.execute(addColumn(album, QStringLiteral("album_artist TEXT")));
        batch.execute(addColumn(album, QStringLiteral("album_artist_id TEXT")));
        batch.execute(deleteAll(folder));
    }
    if (oldVersion < 13)
        batch.execute(addColumn(song, QStringLiteral("media_source_id TEXT")));
    if (oldVersion < 14) {
        batch.execute(deleteAll(song));
        batch.execute(addColumn(album, QStringLiteral("rating REAL")));
        batch.execute(addColumn(album, QStringLiteral("starred TEXT")));
        batch.execute(deleteAll(album));
    }
    // SQLite cannot add a primary key to an existing table, so the table is rebuilt. The old one
    // is renamed first to free the name for the new one. Versions 14 and 15 both take this step as
    // their first.
    if (oldVersion < 16) {
        batch.execute(QStringLiteral("ALTER TABLE song_list_relation RENAME TO song_list_relation_temp"));
        batch.execute(schema::createSongListRelationTable());
        // The old table had no such key, so rows that agree in song_list_id and remove_id would
        // break it. OR REPLACE keeps the one copied last: of two rows ("L", "5"), one remains.
        batch.execute(QStringLiteral(
            "INSERT OR REPLACE INTO song_list_relation (song_list_id, song_list_name, song_id, song_title, list_index, remove_id) "
            "SELECT song_list_id, song_list_name, song_id, song_title, list_index, remove_id FROM song_list_relation_temp"));
        // Only after the copy, as this table held the sole copy of the rows.
        batch.execute(QStringLiteral("DROP TABLE song_list_relation_temp"));
    }
    if (oldVersion < 17)
        batch.execute(schema::createLocalPlaylistTable());
    // A file below 18 loses its rows of album, artist, song_list, song and folder here.
    // local_song, download_task, song_list_relation and local_playlist are not emptied.
    if (oldVersion < 18) {
        addServerColumns(batch, album, schema::createAlbumUniqueIndex());
        addServerColumns(batch, artist, schema::createArtistUniqueIndex());
        addServerColumns(batch, songList, schema::createSongListUniqueIndex());
        addServerColumns(batch, song, schema::createSongUniqueIndex());
        // Emptied before the columns are added, for the same reason as in addServerColumns.
        batch.execute(deleteAll(folder));
        // A folder table created by step 10 has these columns already.
        if (oldVersion >= 10) {
            // No item_id in this list, because the folder table has none.
            for (const char* column : {"server_type", "server_id", "section_id"})
                batch.execute(addColumn(folder, QString::fromLatin1(column) + QStringLiteral(" TEXT NOT NULL")));
        }
    }
    if (oldVersion < 19)
        batch.execute(addColumn(songList, QStringLiteral("rules TEXT")));
    batch.applyTo(db, false);
}

// Why a download failed, kept past a restart: two nullable columns at the end of
// download_task, added to a file of any build that lacks them. The version stays, so earlier
// builds still open the file; they read the columns they know and leave these empty.
void addDownloadFailureColumns(SqliteConnection& db)
{
    // Asks the file for its real columns instead of trusting its version, since two files of the
    // same version may differ in these two.
    QStringList present;
    for (const QVariantMap& column : db.query(QStringLiteral("PRAGMA table_info(download_task)")))
        present << column.value(QStringLiteral("name")).toString();
    // table_info gives no rows for a table that does not exist, and ALTER TABLE would then fail.
    if (present.isEmpty())
        return;
    // Each column is checked by itself, so a file holding only one gets the other, and a repeated
    // open changes nothing.
    for (const char* column : {"failure_kind", "failure_detail"}) {
        if (!present.contains(QLatin1String(column)))
            db.execute(addColumn(QStringLiteral("download_task"), QString::fromLatin1(column) + QStringLiteral(" TEXT")));
    }
}

// Comes after creation or upgrade, so download_task already has its base shape when the failure
// columns are checked.
void onDatabaseOpened(SqliteConnection& db)
{
    addDownloadFailureColumns(db);
    logInfo(QStringLiteral("数据库版本：%1").arg(db.userVersion()));
}

// Only builds the path; openDatabase makes the folder.
QString databaseFilePath()
{
    return QDir(AppPaths::supportFolder()).filePath(QStringLiteral("velorin.db"));
}

// Returns a fresh value on each call, so a caller can replace one callback without affecting the
// next open.
DatabaseOpenOptions databaseOpenOptions()
{
    DatabaseOpenOptions options;
    options.version = kDatabaseVersion;
    options.onCreate = createSchema;
    options.onUpgrade = upgradeSchema;
    // Only reports. A file at version 20 met by a program at 19 is logged here, and refuseNewer
    // below asks for the open to be refused.
    options.onNewer = [](SqliteConnection&, int fileVersion) {
        logWarning(QStringLiteral("数据库版本 %1 高于本程序的版本 %2，不打开，保持原样").arg(fileVersion).arg(kDatabaseVersion));
    };
    options.checkFile = true;
    options.refuseNewer = true;
    options.onOpen = onDatabaseOpened;
    return options;
}

QCoro::Task<std::shared_ptr<Database>> openDatabase()
{
    co_return co_await openDatabase(databaseOpenOptions());
}

// Takes the options by value, because the coroutine may still need them after the caller's object
// is gone.
QCoro::Task<std::shared_ptr<Database>> openDatabase(DatabaseOpenOptions options)
{
    const QString path = databaseFilePath();
    logInfo(QStringLiteral("数据库位置：") + path);
    // A failure here shows up as a failed open right after.
    QDir().mkpath(QFileInfo(path).absolutePath());
    co_return co_await Database::open(path, std::move(options));
}


namespace {
// A static inside a function is made at its first use, so it does not depend on the start-up order
// of other globals. Returning a reference lets the setter and both getters work on the same
// pointer.
std::shared_ptr<Database>& appDatabaseSlot()
{
    static std::shared_ptr<Database> db;
    return db;
}
} // namespace

// Returns a copy of the shared pointer, so a caller in the middle of its work keeps its connection
// even if the slot is changed meanwhile.
std::shared_ptr<Database> appDatabase()
{
    return appDatabaseSlot();
}

// Passing null clears the slot. The previous connection lives on until its last holder lets go.
void setAppDatabase(std::shared_ptr<Database> db)
{
    appDatabaseSlot() = std::move(db);
}

// For callers that cannot go on without a database. The check and the result use the same copy, so
// the returned pointer is not null.
std::shared_ptr<Database> requireAppDatabase()
{
    auto db = appDatabaseSlot();
    if (!db)
        throw SqliteError(21, QStringLiteral("no database is open"));
    return db;
}

} // namespace velorin
