/*
 * Writes database files with the tables of an older schema version, and reads the layout of a file
 * back as sorted lists and numbers that tests can compare. A test would write an old file, have it
 * upgraded, and then hold its columns, indexes and version against those of another file. The
 * functions work on a path and open their own connection, so the file is all they share.
 */
#include "legacy_schema.h"

#include "database/schema.h"
#include "database/sqlite_connection.h"

#include <stdexcept>

namespace velorin::test {
namespace {

// The tables as the ladder implies they were before each step: version 1 lacks everything
// the steps 2 to 19 add; 10, 17 and 19 are 1 plus the steps below them.
QStringList legacyTables(int version)
{
    // These are the column lists of version 1. The strings that are not const grow in the blocks
    // below, and the CREATE statements are put together from them at the end.
    QString song = QStringLiteral(
        "_id TEXT PRIMARY KEY, title TEXT NOT NULL, album TEXT NOT NULL, artist TEXT NOT NULL, track INTEGER, "
        "year INTEGER, cover_art_id TEXT, size INTEGER DEFAULT 0, content_type TEXT, suffix TEXT, starred TEXT, "
        "duration INTEGER DEFAULT 0, bit_rate INTEGER DEFAULT 0, path TEXT, play_count INTEGER DEFAULT 0, "
        "create_time TEXT, album_id TEXT NOT NULL, artist_id TEXT NOT NULL, type TEXT NOT NULL, "
        "last_play_time TEXT, lyric TEXT, rating INTEGER DEFAULT 0");
    QString localSong = QStringLiteral("_id TEXT PRIMARY KEY, cached_file_path TEXT, recommend_date TEXT");
    QString songList = QStringLiteral(
        "_id TEXT PRIMARY KEY, name TEXT NOT NULL, songCount INTEGER DEFAULT 0, duration INTEGER DEFAULT 0, "
        "public INTEGER DEFAULT 1, owner TEXT NOT NULL, create_time TEXT NOT NULL, update_time TEXT NOT NULL");
    QString relation = QStringLiteral(
        "song_list_id TEXT NOT NULL, song_list_name TEXT NOT NULL, song_id TEXT NOT NULL, song_title TEXT NOT NULL");
    QString album = QStringLiteral(
        "_id TEXT PRIMARY KEY, title TEXT NOT NULL, artist TEXT NOT NULL, year INTEGER NOT NULL, "
        "cover_art_id TEXT NOT NULL, duration INTEGER NOT NULL, create_time TEXT NOT NULL, artist_id TEXT NOT NULL, "
        "song_count INTEGER NOT NULL, cached_cover_art_path TEXT, cached_cover_art_md5 TEXT");
    QString artist = QStringLiteral(
        "_id TEXT PRIMARY KEY, name TEXT NOT NULL, biography TEXT, album_count INTEGER NOT NULL, song_count INTEGER, "
        "play_count INTEGER, rating INTEGER, size REAL, artist_image_url TEXT, index_type TEXT NOT NULL, "
        "play_date TEXT, starred TEXT");
    // This list and the folder list stay const: version 1 has neither table, and from version 10
    // on they are used as they stand, apart from the server columns that version 19 adds to
    // folder.
    const QString downloadTask = QStringLiteral(
        "_id TEXT PRIMARY KEY NOT NULL, title TEXT NOT NULL, quality INTEGER NOT NULL, download_url TEXT NOT NULL, "
        "suffix TEXT NOT NULL, create_time INTEGER NOT NULL, downloaded_bytes INTEGER NOT NULL, "
        "total_bytes INTEGER NOT NULL, download_status INTEGER NOT NULL");
    const QString folder = QStringLiteral(
        "_id TEXT PRIMARY KEY, folder_name TEXT NOT NULL, folder_name_alpha TEXT, folder_path TEXT NOT NULL, parent_id TEXT");

    QStringList tables;
    // The version tests build on each other: 17 passes this one and the next, so it gets the
    // columns of both, and 19 passes all three.
    if (version >= 10) {
        song += QStringLiteral(", disc_number INTEGER, disc_subtitle TEXT, title_alpha TEXT, artist_alpha TEXT, "
                               "album_alpha TEXT, sync_id TEXT, album_peak REAL DEFAULT 0.0, track_peak REAL DEFAULT 0.0, "
                               "album_gain REAL DEFAULT 0.0, track_gain REAL DEFAULT 0.0, folder_id TEXT");
        localSong += QStringLiteral(", last_queue_order INTEGER, lyric_offset INTEGER");
        songList += QStringLiteral(", sync_id TEXT");
        album += QStringLiteral(", title_alpha TEXT, artist_alpha TEXT, sync_id TEXT");
        artist += QStringLiteral(", sync_id TEXT");
        tables << QStringLiteral("CREATE TABLE download_task (%1)").arg(downloadTask)
               << QStringLiteral("CREATE TABLE folder (%1)").arg(folder);
    }
    // SQLite wants table constraints after the last column, so the relation's PRIMARY KEY has to
    // end its string. That is why its three forms sit in branches that exclude one another and are
    // not appended step by step.
    if (version >= 17) {
        song += QStringLiteral(", album_artist TEXT, album_artist_id TEXT, media_source_id TEXT");
        localSong += QStringLiteral(", saved_lyrics TEXT, last_play_progress INTEGER");
        album += QStringLiteral(", album_artist TEXT, album_artist_id TEXT, rating REAL, starred TEXT");
        // With remove_id in the key, a list can hold the same song twice. The older key of list
        // and song allows it once.
        relation += QStringLiteral(", list_index INTEGER NOT NULL, remove_id TEXT NOT NULL, PRIMARY KEY (song_list_id, remove_id)");
        tables << QStringLiteral("CREATE TABLE local_playlist (_id TEXT PRIMARY KEY, order_index INTEGER NOT NULL)");
    } else if (version >= 10) {
        // Here the two columns have defaults, which the version 17 form lacks. columnSignature
        // shows that difference, so it must be kept.
        relation += QStringLiteral(", list_index INTEGER NOT NULL DEFAULT 0, remove_id TEXT NOT NULL DEFAULT '', "
                                   "PRIMARY KEY (song_list_id, song_id)");
    } else {
        relation += QStringLiteral(", PRIMARY KEY (song_list_id, song_id)");
    }
    if (version >= 19) {
        const QString server = QStringLiteral(", server_type TEXT NOT NULL, server_id TEXT NOT NULL, section_id TEXT NOT NULL");
        // Songs, albums, artists and song lists get the server columns and an item_id. The
        // local_song and song_list_relation tables get neither.
        for (QString* table : {&song, &album, &artist, &songList})
            *table += server + QStringLiteral(", item_id TEXT NOT NULL");
        songList += QStringLiteral(", rules TEXT");
        // The folder statement is already in the list, so changing a string would not reach it. It
        // is found by building the same text again, and the two formats must stay identical or
        // nothing is replaced. Folder gets no item_id.
        tables.replaceInStrings(QStringLiteral("CREATE TABLE folder (%1)").arg(folder),
                                QStringLiteral("CREATE TABLE folder (%1%2)").arg(folder, server));
    }
    tables << QStringLiteral("CREATE TABLE song (%1)").arg(song)
           << QStringLiteral("CREATE TABLE local_song (%1)").arg(localSong)
           << QStringLiteral("CREATE TABLE song_list (%1)").arg(songList)
           << QStringLiteral("CREATE TABLE song_list_relation (%1)").arg(relation)
           << QStringLiteral("CREATE TABLE album (%1)").arg(album)
           << QStringLiteral("CREATE TABLE artist (%1)").arg(artist);
    // The indexes follow the tables because SQLite cannot index a table that does not exist yet.
    // Their text comes from the schema module, so a change there changes these legacy files too.
    if (version >= 19)
        tables << schema::createSongUniqueIndex() << schema::createAlbumUniqueIndex() << schema::createArtistUniqueIndex()
               << schema::createSongListUniqueIndex();
    return tables;
}

} // namespace

void writeLegacyDatabase(const QString& path, int version)
{
    // Without this check a version such as 12 would get the tables of version 10 under the wrong
    // number.
    if (version != 1 && version != 10 && version != 17 && version != 19)
        throw std::invalid_argument("no legacy schema for that version");
    // The statements are plain CREATE TABLE, which SQLite refuses for a table that exists, so the
    // path must not lead to a file that already has them.
    SqliteConnection db(path);
    for (const QString& statement : legacyTables(version))
        db.execute(statement);
    // The tables do not tell their version themselves; this number is what userVersion() reads
    // back.
    db.setUserVersion(version);
}

// Gives one string per column in the form name|type|notnull|default|pk, so "size INTEGER DEFAULT
// 0" becomes size|INTEGER|0|0|0. A missing default leaves its place empty, and a table that does
// not exist gives an empty list.
QStringList columnSignature(const QString& path, const QString& table)
{
    SqliteConnection db(path);
    QStringList columns;
    for (const SqlRow& row : db.query(QStringLiteral("SELECT * FROM pragma_table_info(?)"), {table})) {
        columns << QStringList{row.value("name").toString(), row.value("type").toString(), row.value("notnull").toString(),
                               row.value("dflt_value").toString(), row.value("pk").toString()}
                       .join(QLatin1Char('|'));
    }
    // ALTER TABLE puts a new column at the end, so an upgraded table can differ from a fresh one
    // in column order alone. Sorting makes the two compare equal.
    columns.sort();
    return columns;
}

QStringList uniqueIndexes(const QString& path)
{
    SqliteConnection db(path);
    QStringList result;
    for (const SqlRow& t : db.query(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"))) {
        const QString table = t.value("name").toString();
        for (const SqlRow& index : db.query(QStringLiteral("SELECT * FROM pragma_index_list(?)"), {table})) {
            // Origin c marks an index made by CREATE INDEX. Those that SQLite creates itself for
            // PRIMARY KEY and UNIQUE clauses have another origin and are left out.
            if (index.value("unique").toInt() != 1 || index.value("origin").toString() != QLatin1String("c"))
                continue;
            QStringList columns;
            for (const SqlRow& c : db.query(QStringLiteral("SELECT name FROM pragma_index_info(?)"), {index.value("name")}))
                columns << c.value("name").toString();
            // The columns keep their order inside the index, since that order is part of what the
            // index is. The finished entries, of the form table:index(column,column), are what
            // gets sorted.
            result << QStringLiteral("%1:%2(%3)").arg(table, index.value("name").toString(), columns.join(QLatin1Char(',')));
        }
    }
    result.sort();
    return result;
}

QStringList tableNames(const QString& path)
{
    SqliteConnection db(path);
    QStringList names;
    // SQLite's own tables, such as sqlite_sequence, are listed too if the file has them.
    for (const SqlRow& row : db.query(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name")))
        names << row.value("name").toString();
    return names;
}

int userVersion(const QString& path)
{
    SqliteConnection db(path);
    return db.userVersion();
}

int rowCount(const QString& path, const QString& table)
{
    SqliteConnection db(path);
    // A table name cannot be bound as a value, so it is joined into the text and must be a valid
    // name as it stands. count(*) gives one row even for an empty table, so first() has something
    // to read.
    return db.query(QStringLiteral("SELECT count(*) AS n FROM ") + table).first().value("n").toInt();
}

} // namespace velorin::test
