/*
 * Checks the conversions that carry songs, albums, artists, playlists and folders between server
 * objects, row structs and SQLite column maps. A test typically builds a server object, makes a
 * row of it with fromServer, flattens that with toRow and reads it back with fromRow, either
 * straight from the map or after a trip through a real table. Tests that need a table open a
 * DbFixture of their own, so nothing stored passes from one to the next. The asserted map sizes
 * pin the number of columns, so adding a column to a row means changing the number here as well.
 */
#include "database/album_row.h"
#include "database/artist_row.h"
#include "database/folder_row.h"
#include "database/playlist_rows.h"
#include "database/row_values.h"
#include "database/song_list_row.h"
#include "database/song_page_rows.h"
#include "database/song_row.h"

#include "db_fixture.h"
#include "support/local_time.h"

#include <QTimeZone>
#include <QtTest>

using namespace velorin;

// Qt Test runs the private slots as tests. A slot whose name is another's plus _data supplies that
// test's cases: it runs first, then the test runs once for each row, with QFETCH picking the
// values by column name.
class TestRows : public QObject {
    Q_OBJECT

private slots:
    void songKeyAndColumns()
    {
        Song song = test::makeSong("42");
        const SongRow row = SongRow::fromServer(song, QString("r1"));
        // The key joins server type, server id, section id and item id with underscores. Item 42
        // becomes subsonic_S1_default_42, while the item_id column keeps the bare 42.
        QCOMPARE(row.rowKey, QString("subsonic_S1_default_42"));
        QVERIFY(!row.local);
        const SqlRow map = row.toRow();
        // The map is inserted into the song table as it stands, so its size has to agree with the
        // 40 columns that the schema test expects of that table.
        QCOMPARE(map.size(), 40);
        QCOMPARE(map.value("_id").toString(), row.rowKey);
        QCOMPARE(map.value("item_id").toString(), QString("42"));
        QCOMPARE(map.value("sync_id").toString(), QString("r1"));
    }

    void listText_data()
    {
        QTest::addColumn<QStringList>("artists");
        QTest::addColumn<QString>("written");
        QTest::addColumn<QStringList>("readBack");
        QTest::newRow("two") << QStringList{"A", "B"} << "/A/B/" << QStringList{"A", "B"};
        // An empty list does not survive this text form: it is written as two slashes, which read
        // back as a list holding one empty string. Callers that need "no items" have to store null
        // instead.
        QTest::newRow("none") << QStringList{} << "//" << QStringList{""};
        QTest::newRow("one") << QStringList{"x"} << "/x/" << QStringList{"x"};
    }

    void listText()
    {
        QFETCH(QStringList, artists);
        QFETCH(QString, written);
        QFETCH(QStringList, readBack);
        QCOMPARE(toListText(artists), written);
        QCOMPARE(fromListText(written), readBack);
    }

    void listTextEdges()
    {
        // A lone slash reads as two empty items, where the double slash above reads as one. A null
        // column gives a list without items.
        QCOMPARE(fromListText(QString("/")), (QStringList{"", ""}));
        QCOMPARE(fromListText(QVariant()), QStringList{});
    }

    void songRoundTripThroughTheTable()
    {
        test::DbFixture f;
        Song song = test::makeSong("7");
        song.title = "Track 2";
        song.artists = {"A", "B"};
        song.artistIds = {"1", "2"};
        song.starred = QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5), Qt::UTC);
        song.path = "/m/a.flac";
        // Has to run before fromServer: the row map stores the artist key found on the song, so a
        // key computed later would not reach the table.
        computeSongSortKeys(song);
        SongRow row = SongRow::fromServer(song);
        const SqlRow map = row.toRow();
        QCOMPARE(map.value("artist").toString(), QString("/A/B/"));
        QCOMPARE(map.value("artist_id").toString(), QString("/1/2/"));
        // Empty album artist lists are stored as null, not as the double slash toListText gives,
        // so that they read back as no items rather than as one empty item.
        QVERIFY(map.value("album_artist").isNull());
        QVERIFY(map.value("album_artist_id").isNull());
        QCOMPARE(map.value("starred").toString(), QString("2024-01-02T03:04:05.000Z"));
        // The stored artist key is the server song's (no separator).
        QCOMPARE(map.value("artist_alpha").toString(), QString("ab"));

        test::runTask(f.db->insert("song", map));
        // The left join keeps the song although local_song has no row for it; the local columns
        // then come back as null.
        const SqlRows rows = test::runTask(f.db->rawQuery("SELECT a.*, " + localSongColumns("b")
            + " FROM song a LEFT JOIN local_song b ON a._id = b._id"));
        const SongRow back = SongRow::fromRow(rows.first());
        QCOMPARE(back.rowKey, row.rowKey);
        QCOMPARE(back.artists, (QStringList{"A", "B"}));
        QCOMPARE(back.albumArtists, QStringList{});
        QCOMPARE(back.artistIds, (QStringList{"1", "2"}));
        // The two dates are the same instant in different zones: UTC when written, local time when
        // read. Converting both to UTC compares the instants.
        QCOMPARE(back.starred->toUTC(), song.starred->toUTC());
        QVERIFY(test::isLocalTime(*back.starred));
        // Recomputed on read: padded title, artists joined with "/".
        QCOMPARE(*back.titleAlpha, QString("track 0000000002"));
        QCOMPARE(*back.artistAlpha, QString("a/b"));
        // No local_song row was stored, yet the read row has a local part, because the joined
        // columns are present even though they are null. Its id is taken from the song's key.
        QVERIFY(back.local);
        QCOMPARE(back.local->id, row.rowKey);
        QVERIFY(!back.local->cachedFilePath && !back.local->lastPlayProgress);
        QCOMPARE(back.rating, 0);
        QCOMPARE(back.albumPeak, 0.0);
        // Here row has no local part while back has one, so this equality must not depend on it.
        QVERIFY(back == row);
    }

    void songReadDefaultsAndErrors_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("fails");
        // A missing key or title, or text in a number column, has to stop the read. An absent
        // rating, peak or gain falls back to 0, and a date that can't be parsed reads as no date.
        QTest::newRow("no _id") << "_id" << QVariant() << true;
        QTest::newRow("text in size") << "size" << QVariant("big") << true;
        QTest::newRow("null title") << "title" << QVariant() << true;
        QTest::newRow("null rating") << "rating" << QVariant() << false;
        QTest::newRow("null album_peak") << "album_peak" << QVariant() << false;
        QTest::newRow("null track_gain") << "track_gain" << QVariant() << false;
        QTest::newRow("bad date") << "starred" << QVariant("not a date") << false;
    }

    void songReadDefaultsAndErrors()
    {
        QFETCH(QString, column);
        QFETCH(QVariant, value);
        QFETCH(bool, fails);
        SqlRow map = SongRow::fromServer(test::makeSong("1")).toRow();
        // An invalid QVariant marks a case where the column is taken out of the map altogether;
        // otherwise the value replaces the one toRow wrote.
        if (value.isValid())
            map.insert(column, value);
        else
            map.remove(column);
        if (fails) {
            QVERIFY_THROWS_EXCEPTION(RowTypeError, SongRow::fromRow(map));
            return;
        }
        // The same four checks serve the different passing cases, since a case disturbs a single
        // column. They rely on makeSong leaving rating, peak and gain at zero and starred unset.
        const SongRow row = SongRow::fromRow(map);
        QCOMPARE(row.rating, 0);
        QCOMPARE(row.albumPeak, 0.0);
        QCOMPARE(row.trackGain, 0.0);
        QVERIFY(!row.starred);
    }

    void songReadsJoinedPlaylistAndLocalColumns()
    {
        SqlRow map = SongRow::fromServer(test::makeSong("1")).toRow();
        // These columns are not part of the song's own map; they arrive when a query joins in a
        // playlist or local_song. fromRow has to pick up remove_id and the local columns, and
        // tolerate song_list_id.
        map.insert("remove_id", "3");
        map.insert("song_list_id", "whatever");
        map.insert("last_play_progress", qlonglong(120));
        map.insert("cached_file_path", "x.mp3");
        const SongRow row = SongRow::fromRow(map);
        QCOMPARE(*row.removeId, QString("3"));
        QCOMPARE(*row.local->lastPlayProgress, 120);
        QCOMPARE(*row.local->cachedFilePath, QString("x.mp3"));
        const QJsonObject json = row.toJson();
        QCOMPARE(json.value("cached_file_path").toString(), QString("x.mp3"));
        // An unset local field must be present as an explicit JSON null. For a missing key,
        // value() returns Undefined, and isNull() is false for that.
        QVERIFY(json.value("recommend_date").isNull());
        QCOMPARE(json.value("_id").toString(), row.rowKey);
    }

    void localSongColumnsText()
    {
        // The text is spliced into queries between "a.*," and FROM, so it can have no trailing
        // comma. It leaves out the _id of local_song, which would clash with the song's _id in the
        // result.
        QCOMPARE(localSongColumns("b"),
            QString("b.cached_file_path,b.recommend_date,b.last_queue_order,b.lyric_offset,b.saved_lyrics,b.last_play_progress"));
    }

    void dateText_data()
    {
        QTest::addColumn<QDateTime>("value");
        QTest::addColumn<QString>("text");
        // UTC times end in Z and local ones have no suffix; milliseconds take three digits even
        // when they are zero.
        QTest::newRow("utc") << QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5, 6), Qt::UTC) << "2024-01-02T03:04:05.006Z";
        QTest::newRow("local") << QDateTime(QDate(1999, 12, 31), QTime(23, 59, 0), Qt::LocalTime) << "1999-12-31T23:59:00.000";
        // Dates read from the servers and the database are held in the system zone.
        QTest::newRow("system zone") << QDateTime(QDate(1999, 12, 31), QTime(23, 59, 0), QTimeZone::systemTimeZone())
                                     << "1999-12-31T23:59:00.000";
        // Years beyond four digits get a sign and six digits: 12345 becomes +012345. Shorter years
        // are padded to four and signed only when negative, so -44 becomes -0044.
        QTest::newRow("far") << QDateTime(QDate(12345, 1, 1), QTime(0, 0), Qt::UTC) << "+012345-01-01T00:00:00.000Z";
        QTest::newRow("before the common era") << QDateTime(QDate(-44, 3, 15), QTime(12, 0, 0, 999), Qt::UTC)
                                               << "-0044-03-15T12:00:00.999Z";
        QTest::newRow("far before") << QDateTime(QDate(-12345, 1, 1), QTime(0, 0), Qt::UTC) << "-012345-01-01T00:00:00.000Z";
    }

    void dateText()
    {
        QFETCH(QDateTime, value);
        QFETCH(QString, text);
        QCOMPARE(toDateText(value), text);
    }

    // The page writer binds its rows itself; what it stores must be what the row maps store.
    void pageWriterStoresWhatTheRowMapStores_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("artists");
        QTest::addColumn<QStringList>("albumArtists");
        QTest::addColumn<std::optional<QString>>("lyric");
        QTest::addColumn<QDateTime>("starred");
        QTest::addColumn<bool>("withLocal");
        QTest::newRow("plain") << "Track 2" << QStringList{"A", "B"} << QStringList{} << std::optional<QString>()
                               << QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5), Qt::UTC) << false;
        QTest::newRow("outside ascii") << QString::fromUtf8("晴天 🎵 Ça") << QStringList{QString::fromUtf8("周杰伦"), "Ann"}
                                       << QStringList{QString::fromUtf8("周杰伦")}
                                       << std::optional<QString>(QString::fromUtf8("歌词\n第二行"))
                                       << QDateTime(QDate(1999, 12, 31), QTime(23, 59, 0), Qt::LocalTime) << true;
        // The lyric here is an optional that holds a null QString, which differs from the empty
        // optional of "plain". The invalid date leaves starred unset.
        QTest::newRow("empty texts") << "" << QStringList{""} << QStringList{"", "x"} << std::optional<QString>(QString())
                                     << QDateTime() << true;
    }

    void pageWriterStoresWhatTheRowMapStores()
    {
        QFETCH(QString, title);
        QFETCH(QStringList, artists);
        QFETCH(QStringList, albumArtists);
        QFETCH(std::optional<QString>, lyric);
        QFETCH(QDateTime, starred);
        QFETCH(bool, withLocal);
        test::DbFixture f;
        Song song = test::makeSong("7");
        song.title = title;
        song.artists = artists;
        // Ids simply reuse the names, because the test compares two ways of writing and not the
        // values themselves.
        song.artistIds = artists;
        song.albumArtists = albumArtists;
        song.albumArtistIds = albumArtists;
        song.lyric = lyric;
        if (starred.isValid())
            song.starred = starred;
        song.discSubtitle = QString();
        song.trackGain = -6.5;
        computeSongSortKeys(song);
        SongRow row = SongRow::fromServer(song, QStringLiteral("sync1"));
        row.folderId = QString::fromUtf8("目录");
        if (withLocal) {
            row.local = LocalSongRow();
            // The join below matches on _id, so the local row must carry the song's key or its
            // columns would read as null.
            row.local->id = row.rowKey;
            row.local->cachedFilePath = QString::fromUtf8("歌/a.mp3");
            row.local->lastPlayProgress = 42;
        }
        // typeof shows whether SQLite holds NULL or an empty text, a difference that is easy to
        // lose once a value has been turned into a string.
        const QString read = QStringLiteral("SELECT a.*, typeof(a.lyric) AS lyric_type, typeof(a.disc_subtitle) AS subtitle_type, ")
            + localSongColumns("b") + QStringLiteral(" FROM song a LEFT JOIN local_song b ON a._id = b._id");
        test::runTask(f.db->insert("song", row.toRow()));
        if (row.local)
            test::runTask(f.db->insert("local_song", row.local->toRow()));
        const SqlRows byMap = test::runTask(f.db->rawQuery(read));
        // Both tables are emptied between the two writers, so that the second read shows what the
        // page writer stored and not the rows of the map insert.
        test::runTask(f.db->rawQuery("DELETE FROM song"));
        test::runTask(f.db->rawQuery("DELETE FROM local_song"));
        SongPageRows page;
        page.songs = {row};
        test::runTask(f.db->run<void>([page](SqliteConnection& connection) { writeSongPageRows(connection, page); }));
        const SqlRows byWriter = test::runTask(f.db->rawQuery(read));
        QCOMPARE(byWriter.size(), 1);
        QCOMPARE(byMap.size(), 1);
        for (auto it = byMap.first().cbegin(); it != byMap.first().cend(); ++it) {
            const QVariant written = byWriter.first().value(it.key());
            // QVariant treats equal numbers of different types as equal, so 1 and 1.0 would pass
            // on the value alone. Comparing the type ids as well catches a column bound with
            // another type.
            QVERIFY2(written == it.value() && written.typeId() == it.value().typeId(),
                     qPrintable(it.key() + ": " + written.toString() + " against " + it.value().toString()));
        }
    }

    void albumRowsAreKeyedByServer()
    {
        Album album;
        album.serverType = "subsonic";
        album.serverId = "S1";
        album.sectionId = "default";
        album.id = "1";
        album.title = "Live 2";
        album.artists = {"X"};
        album.artistIds = {"9"};
        album.coverArtId = "c";
        album.createdTime = QDateTime(QDate(2020, 1, 1), QTime(0, 0));
        const AlbumRow row = AlbumRow::fromServer(album, QString("r1"));
        const SqlRow map = row.toRow();
        QCOMPARE(map.size(), 22);
        QCOMPARE(map.value("_id").toString(), QString("subsonic_S1_default_1"));
        QCOMPARE(map.value("item_id").toString(), QString("1"));

        SqlRow stored = map;
        // A null create_time falls back to the current time on reading. The check below allows one
        // second of slack against the clock taken just before.
        stored.insert("create_time", QVariant());
        stored.insert("rating", QVariant());
        const QDateTime before = QDateTime::currentDateTime();
        const AlbumRow back = AlbumRow::fromRow(stored);
        QCOMPARE(back.id, QString("1"));
        QCOMPARE(back.rowKey, map.value("_id").toString());
        QVERIFY(back.createdTime >= before.addSecs(-1));
        QCOMPARE(back.rating, 0.0);
        // Album titles are lower-cased but their numbers are not padded: "Live 2" gives "live 2",
        // where a song title would get ten digits.
        QCOMPARE(*back.titleAlpha, QString("live 2"));
        QCOMPARE(*back.syncId, QString("r1"));
        QVERIFY(!back.albumArtistText());
    }

    void twoServersKeepTwoAlbums()
    {
        test::DbFixture f;
        // Both albums have item id 1 in the section "default" and differ by server alone. Keys or
        // a unique index without the server id would let one displace or block the other.
        for (const char* server : {"S1", "S2"}) {
            Album album;
            album.serverType = "subsonic";
            album.serverId = server;
            album.sectionId = "default";
            album.id = "1";
            album.title = QString("from ") + server;
            album.coverArtId = "c";
            album.createdTime = QDateTime::currentDateTime();
            test::runTask(f.db->insert("album", AlbumRow::fromServer(album).toRow()));
        }
        const SqlRows rows = test::runTask(f.db->rawQuery("SELECT * FROM album ORDER BY server_id"));
        QCOMPARE(rows.size(), 2);
        QCOMPARE(AlbumRow::fromRow(rows[0]).title, QString("from S1"));
        QCOMPARE(AlbumRow::fromRow(rows[1]).title, QString("from S2"));
    }

    void artistRows()
    {
        Artist artist;
        artist.serverType = "jellyfin";
        artist.serverId = "J";
        artist.sectionId = "lib";
        artist.itemId = "a1";
        artist.name = "Name";
        artist.albumCount = 2;
        artist.size = 1.5;
        artist.indexType = "N";
        const ArtistRow row = ArtistRow::fromServer(artist);
        QCOMPARE(row.rowKey, QString("jellyfin_J_lib_a1"));
        SqlRow map = row.toRow();
        QCOMPARE(map.size(), 17);
        QCOMPARE(ArtistRow::fromRow(map).size.value(), 1.5);
        // The steps below keep changing one map. With _id absent the key is rebuilt from the
        // server columns; with _id present but empty it is taken as it is and not rebuilt.
        map.remove("_id");
        QCOMPARE(ArtistRow::fromRow(map).rowKey, row.rowKey);
        map.insert("_id", "");
        QCOMPARE(ArtistRow::fromRow(map).rowKey, QString());
        // The empty _id still in the map was just read without trouble, so the exception can be
        // put down to the missing album_count.
        map.remove("album_count");
        QVERIFY_THROWS_EXCEPTION(RowTypeError, ArtistRow::fromRow(map));

        ArtistRow b = row;
        b.indexType = "A";
        // The comparator follows the usual sign convention: index "A" against "N" gives a negative
        // number, and a row against itself gives 0.
        QVERIFY(compareArtistRowsByIndex(b, row) < 0);
        QCOMPARE(compareArtistRowsByIndex(row, row), 0);
    }

    void playlistRows_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<bool>("isPublic");
        QTest::newRow("1") << QVariant(qlonglong(1)) << true;
        QTest::newRow("0") << QVariant(qlonglong(0)) << false;
        QTest::newRow("null") << QVariant() << false;
    }

    void playlistRows()
    {
        QFETCH(QVariant, stored);
        QFETCH(bool, isPublic);
        Playlist playlist;
        playlist.serverType = "plex";
        playlist.serverId = "P";
        playlist.sectionId = "3";
        playlist.itemId = "12";
        playlist.name = "Mix";
        playlist.createTime = QDateTime::currentDateTime();
        playlist.updateTime = playlist.createTime;
        const SongListRow row = SongListRow::fromServer(playlist);
        QCOMPARE(row.listKey, QString("plex_P_3_12"));
        SqlRow map = row.toRow();
        QCOMPARE(map.size(), 14);
        QCOMPARE(map.value("_id").toString(), row.listKey);
        // Overwrites what toRow wrote with the case's value: 1 reads as public, while 0 and null
        // both read as not public.
        map.insert("public", stored);
        map.insert("name", QVariant());
        map.insert("create_time", QVariant());
        map.insert("update_time", "garbage");
        const SongListRow back = SongListRow::fromRow(map);
        QCOMPARE(back.isPublic, isPublic);
        QCOMPARE(back.name, QString(""));
        QCOMPARE(back.itemId, QString("12"));
        QCOMPARE(back.listKey, row.listKey);
        // One date is null and the other unreadable, so both get a fallback. The two must agree,
        // which a fallback taken from the clock separately for each might not do.
        QCOMPARE(back.createTime, back.updateTime);
    }

    void folderAndPlaylistOrderRows()
    {
        // The struct is filled by position, so reordering its fields changes this line's meaning.
        // Ten fields give eight columns: the songs and subfolders are not stored, and read back as
        // unset.
        FolderRow folder{QString("S1_default_/m"), "S1", "subsonic", "default", "m", QString("M"), "/m", std::nullopt, {}, {}};
        SqlRow map = folder.toRow();
        QCOMPARE(map.size(), 8);
        QVERIFY(map.value("parent_id").isNull());
        const FolderRow back = FolderRow::fromRow(map);
        QCOMPARE(*back.id, *folder.id);
        QVERIFY(!back.songs && !back.subFolders);
        map.remove("folder_path");
        QVERIFY_THROWS_EXCEPTION(RowTypeError, FolderRow::fromRow(map));

        const SongListRelationRow relation{"plex_P_3_12", "Mix", "plex_P_3_s1", "t", 4, "r4"};
        QCOMPARE(SongListRelationRow::fromRow(relation.toRow()).listIndex, 4);
        const LocalPlaylistRow order{"plex_P_3_12", 2};
        QCOMPARE(LocalPlaylistRow::fromRow(order.toRow()).orderIndex, 2);
        // With no order column in the map the read has to fail instead of quietly placing the
        // playlist at position 0.
        QVERIFY_THROWS_EXCEPTION(RowTypeError, LocalPlaylistRow::fromRow({{"_id", "x"}}));
    }
};

// Starts the tests without a GUI application, so no display is needed. The moc include after it is
// required because a class with Q_OBJECT is defined in a source file.
QTEST_GUILESS_MAIN(TestRows)
#include "tst_rows.moc"
