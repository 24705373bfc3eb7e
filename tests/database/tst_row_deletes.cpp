/*
 * Checks that each delete removes exactly the rows it names. The helpers build artists, albums and
 * playlists on servers S1 and S2, often with the same item id, so a delete that ignored the server
 * or section would take a row too many. Each test compares both the returned number of deleted
 * rows and what is left in the table. The delete functions work on the database set with
 * setAppDatabase. The last test needs no database and covers canListAllSongs.
 */
#include "database/album_row.h"
#include "database/artist_row.h"
#include "database/row_deletes.h"
#include "database/song_list_row.h"
#include "database/song_store.h"

#include "db_fixture.h"

#include <QtTest>

using namespace velorin;

namespace {

// syncId marks the sync that last saw the artist; nullopt makes a row that carries no such mark.
void addArtist(Database& db, const QString& server, const QString& section, const QString& id, std::optional<QString> syncId)
{
    Artist artist;
    artist.serverType = "subsonic";
    artist.serverId = server;
    artist.sectionId = section;
    artist.itemId = id;
    artist.name = id;
    test::runTask(db.insert("artist", ArtistRow::fromServer(artist, syncId).toRow()));
}

void addAlbum(Database& db, const QString& server, const QString& id, std::optional<QString> syncId = {})
{
    Album album;
    album.serverType = "subsonic";
    album.serverId = server;
    album.sectionId = "default";
    album.id = id;
    album.createdTime = QDateTime::currentDateTime();
    test::runTask(db.insert("album", AlbumRow::fromServer(album, syncId).toRow()));
}

void addPlaylist(Database& db, const QString& server, const QString& id)
{
    Playlist playlist;
    playlist.serverType = "subsonic";
    playlist.serverId = server;
    playlist.sectionId = "default";
    playlist.itemId = id;
    playlist.createTime = playlist.updateTime = QDateTime::currentDateTime();
    test::runTask(db.insert("song_list", SongListRow::fromServer(playlist).toRow()));
}

// column may be any SQL expression, such as server and item id joined by a colon, and is read back
// under the alias v. Both names become part of the SQL text, so pass only fixed strings. Sorting
// by _id gives the comparisons a fixed order.
QStringList ids(Database& db, const QString& table, const QString& column = "item_id")
{
    QStringList out;
    for (const SqlRow& row : test::runTask(db.rawQuery("SELECT " + column + " AS v FROM " + table + " ORDER BY _id")))
        out << row.value("v").toString();
    return out;
}

} // namespace

class TestRowDeletes : public QObject {
    Q_OBJECT

private slots:
    void staleRowsOfOneSection()
    {
        test::DbFixture f;
        addArtist(*f.db, "S1", "default", "a1", QString("r1"));
        addArtist(*f.db, "S1", "default", "a2", QString("r2"));
        addArtist(*f.db, "S1", "default", "a3", std::nullopt);
        addArtist(*f.db, "S1", "other", "a4", QString("r1"));
        addArtist(*f.db, "S2", "default", "a5", std::nullopt);
        // Within S1/default, a1 carries r1 and a3 has no sync id, so both are stale and a2 stays.
        // In SQL, NULL compared with 'r2' is neither equal nor unequal, so a plain <> would miss
        // a3. a4 is kept by its section and a5 by its server.
        QCOMPARE(test::runTask(deleteStaleArtists("r2", "default", "S1")), 2);
        QCOMPARE(ids(*f.db, "artist"), (QStringList{"a2", "a4", "a5"}));

        addAlbum(*f.db, "S1", "1", QString("r1"));
        addAlbum(*f.db, "S1", "2", QString("r2"));
        addAlbum(*f.db, "S2", "1");
        // S2:1 has no sync id and shares its item id with the deleted album, yet stays because it
        // is on another server.
        QCOMPARE(test::runTask(deleteStaleAlbums("r2", "default", "S1")), 1);
        QCOMPARE(ids(*f.db, "album", "server_id || ':' || item_id"), (QStringList{"S1:2", "S2:1"}));
    }

    void deletesByIdStayOnTheirServer()
    {
        test::DbFixture f;
        addAlbum(*f.db, "S1", "1");
        addAlbum(*f.db, "S2", "1");
        QCOMPARE(test::runTask(deleteAlbumRow("1", "default", "S1")), 1);
        QCOMPARE(ids(*f.db, "album", "server_id"), QStringList{"S2"});

        addPlaylist(*f.db, "S1", "7");
        addPlaylist(*f.db, "S2", "7");
        addPlaylist(*f.db, "S2", "8");
        // Of the three playlists only S2:7 matches both id and server. That leaves S2:8 as the one
        // row for the section delete below.
        QCOMPARE(test::runTask(deleteSongList("7", "default", "S2")), 1);
        QCOMPARE(ids(*f.db, "song_list", "server_id || ':' || item_id"), (QStringList{"S1:7", "S2:8"}));
        QCOMPARE(test::runTask(deleteSongListsOfSection("default", "S2")), 1);
        QCOMPARE(ids(*f.db, "song_list", "server_id"), QStringList{"S1"});
    }

    // By row key, in slices under SQLite's limit of bound values, and nothing else goes.
    void deletesByRowKeyTakeExactlyThoseRows()
    {
        test::DbFixture f;
        QList<SongRow> songs;
        // 1200 songs, of which 1100 are deleted, so the keys need more than one slice and 100 rows
        // are left to show a delete that goes too far.
        for (int i = 0; i < 1200; ++i)
            songs << SongRow::fromServer(test::makeSong(QString::number(i)));
        test::runTask(saveSongs(songs));
        test::runTask(f.db->run<void>([&songs](SqliteConnection& connection) {
            SqliteTransaction transaction(connection);
            for (const SongRow& song : songs) {
                // Two lists per song give 2400 relations. The values are positional, so they must
                // follow the column order of song_list_relation.
                for (const char* list : {"p1", "p2"})
                    connection.execute("INSERT INTO song_list_relation VALUES (?, 'List', ?, ?, 0, ?)",
                                       {list, song.rowKey, song.title, song.rowKey});
            }
            // Without this the transaction would roll back when it is destroyed, and there would
            // be no relations to delete.
            transaction.commit();
        }));
        QStringList keys;
        for (int i = 0; i < 1100; ++i)
            keys << songs.at(i).rowKey;
        // Neither key has a row, so they must not add to the counts. If the second were pasted
        // into the SQL instead of bound, its condition would be true for every row.
        keys << QStringLiteral("subsonic_S9_default_1") << QStringLiteral("x' OR '1'='1");
        QCOMPARE(test::runTask(deleteSongsByIds(keys)), 1100);
        // Two relations for each of the 1100 songs. They are still there to be counted after the
        // songs are gone, so deleting songs does not remove them.
        QCOMPARE(test::runTask(deleteSongListRelationsBySongIds(keys)), 2200);
        QCOMPARE(f.count("SELECT count(*) FROM song"), 100);
        // Keys 0 to 1099 were deleted, so index 1100 is the first song that must remain.
        QCOMPARE(f.count("SELECT count(*) FROM song WHERE _id = ?", {songs.at(1100).rowKey}), 1);
        QCOMPARE(f.count("SELECT count(*) FROM song_list_relation"), 200);
        QCOMPARE(f.count("SELECT count(*) FROM song_list_relation WHERE song_id = ?", {songs.at(1199).rowKey}), 2);
        QCOMPARE(test::runTask(deleteSongsByIds({})), 0);
    }

    void deletesNeedADatabase()
    {
        // The null stays set afterwards, which is fine for canListAllSongs below, as it takes all
        // it needs as arguments.
        setAppDatabase(nullptr);
        QVERIFY_THROWS_EXCEPTION(SqliteError, test::runTask(deleteAlbumRow("1", "default", "S1")));
    }

    void canListAllSongsOnlyFailsForLegacySubsonic_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("legacy");
        QTest::addColumn<bool>("expected");
        QTest::newRow("subsonic legacy") << "subsonic" << true << false;
        QTest::newRow("subsonic token") << "subsonic" << false << true;
        // The legacy flag is set for these kinds too and must make no difference: it counts only
        // together with "subsonic".
        for (const char* kind : {"navidrome", "jellyfin", "emby", "audioStation", "plex"})
            QTest::newRow(kind) << kind << true << true;
    }

    void canListAllSongsOnlyFailsForLegacySubsonic()
    {
        QFETCH(QString, kind);
        QFETCH(bool, legacy);
        QFETCH(bool, expected);
        QCOMPARE(canListAllSongs(kind, legacy), expected);
    }
};

QTEST_GUILESS_MAIN(TestRowDeletes)
#include "tst_row_deletes.moc"
