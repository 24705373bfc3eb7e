/*
 * Tests the functions that store, find, update and delete songs, and those that derive folder rows
 * from song paths, on a real database. Each test makes its own DbFixture, so none sees rows of
 * another. Most of the functions take no database argument and use the one set by setAppDatabase,
 * and runTask gives the result of each before the next starts. The checks mostly write through one
 * function and read back through another, so a value must survive the way to the tables and back.
 */
#include "database/folder_row.h"
#include "database/local_song_store.h"
#include "database/row_deletes.h"
#include "database/song_store.h"

#include "db_fixture.h"

#include <QtTest>

using namespace velorin;

namespace {

// The folder table as text lines in the form id|name|alpha|path|parent, sorted by id so that the
// order of insertion does not matter. A folder without parent ends in "-". The id and the alpha
// name are dereferenced unchecked, so each row must have both.
QStringList folderLines(Database& db)
{
    QStringList lines;
    for (const SqlRow& row : test::runTask(db.rawQuery("SELECT * FROM folder ORDER BY _id"))) {
        const FolderRow f = FolderRow::fromRow(row);
        lines << QStringList{*f.id, f.folderName, *f.folderNameAlpha, f.folderPath, f.parentId.value_or("-")}.join('|');
    }
    return lines;
}

} // namespace

class TestSongStore : public QObject {
    Q_OBJECT

private slots:
    // Local state is stored before its song exists and must outlive two saves: one of a song that
    // carries no local state, and one of the song as it was read. The queue order 0 also checks
    // that zero is not taken for a missing value.
    void saveSongsKeepsOrWritesLocalState()
    {
        test::DbFixture f;
        LocalSongRow state;
        // This must equal the row key of makeSong("1"): server type, server id, section and item
        // id joined by underscores. Otherwise the song read below would find no local state.
        state.id = "subsonic_S1_default_1";
        state.cachedFilePath = "a.mp3";
        state.lastQueueOrder = 0;
        state.lastPlayProgress = 120;
        test::runTask(saveLocalSong(state));

        // A server song carries no local state: the stored one stays.
        test::runTask(saveSongs({SongRow::fromServer(test::makeSong("1"))}));
        auto read = test::runTask(songById("subsonic_S1_default_1"));
        QVERIFY(read);
        QCOMPARE(*read->local->cachedFilePath, QString("a.mp3"));
        QCOMPARE(*read->local->lastPlayProgress, 120);

        // Written back as read, the local state stays unchanged.
        read->title = "Renamed";
        test::runTask(saveSongs({*read}));
        read = test::runTask(songById("subsonic_S1_default_1"));
        QCOMPARE(read->title, QString("Renamed"));
        QCOMPARE(*read->local->lastPlayProgress, 120);
        QCOMPARE(*read->local->lastQueueOrder, 0);
    }

    // attachLocalSong gives the song a local part even when none is stored: just the id is filled
    // in and nothing is written. After save, a second SongRow built from the same server song
    // picks up the stored 33.
    void saveAndAttachLocalSong()
    {
        test::DbFixture f;
        SongRow fresh = SongRow::fromServer(test::makeSong("9"));
        test::runTask(fresh.attachLocalSong());
        QVERIFY(fresh.local);
        QCOMPARE(fresh.local->id, fresh.rowKey);
        QVERIFY(!fresh.local->cachedFilePath);
        QCOMPARE(test::runTask(localSongsByIds({fresh.rowKey})).size(), 0);   // nothing stored

        fresh.local->lastPlayProgress = 33;
        QVERIFY(test::runTask(fresh.save()) > 0);
        SongRow again = SongRow::fromServer(test::makeSong("9"));
        test::runTask(again.attachLocalSong());
        QCOMPARE(*again.local->lastPlayProgress, 33);
    }

    // Works on five songs: 1 to 3 in section "default" and 4 in "other" on S1, and another song 1
    // on S2. The shared item id shows whether the server is respected, and the deletes come last
    // because they remove what the lookups need.
    void lookups()
    {
        test::DbFixture f;
        QList<SongRow> songs;
        for (int i = 1; i <= 4; ++i) {
            SongRow row = SongRow::fromServer(test::makeSong(QString::number(i), "S1", i == 4 ? "other" : "default"));
            row.createTime = QDateTime(QDate(2020, 1, i), QTime(0, 0));
            row.local = LocalSongRow{row.rowKey};
            // Queue orders are 9 for song 1, 7 for song 3 and 6 for song 4. Song 2 has local state
            // without a queue order, so it must stay out of the queue, which reads 4, 3, 1 in
            // ascending order.
            if (i != 2)
                row.local->lastQueueOrder = 10 - i;
            songs << row;
        }
        songs << SongRow::fromServer(test::makeSong("1", "S2"));
        test::runTask(saveSongs(songs));

        QStringList queue;
        for (const SongRow& s : test::runTask(queueSongs()))
            queue << s.id;
        QCOMPARE(queue, (QStringList{"4", "3", "1"}));

        // The section is not asked for, yet the song is found in "other".
        const auto other = test::runTask(songByServerItemId("S1", "4"));
        QVERIFY(other);
        QCOMPARE(other->sectionId, QString("other"));
        QCOMPARE(test::runTask(songByServerItemId("S2", "1"))->serverId, QString("S2"));
        QVERIFY(!test::runTask(songByServerItemId("S2", "4")));

        QStringList newest;
        // Song 3, created two days after song 1, comes first although it is asked for second. The
        // unknown id "x" is skipped without an error.
        for (const SongRow& s : test::runTask(songsByItemIds({"1", "3", "x"}, "S1")))
            newest << s.id;
        QCOMPARE(newest, (QStringList{"3", "1"}));
        QCOMPARE(test::runTask(songsByItemIds({}, "S1")).size(), 0);
        QCOMPARE(test::runTask(countSongsOfSection("default", "S1")), 3);

        QCOMPARE(test::runTask(deleteSongByItemId("1", "default", "S1")), 1);
        // Song 1 is already gone, so of the three songs in the section 2 remain to be deleted.
        // Song 4 is in another section, and the S2 song with the same item id must survive both
        // deletes.
        QCOMPARE(test::runTask(deleteSongsOfSection("default", "S1")), 2);
        QCOMPARE(test::runTask(countSongsOfSection("default", "S2")), 1);
    }

    void updateSongRowAndDbUpdate()
    {
        test::DbFixture f;
        SongRow row = SongRow::fromServer(test::makeSong("5"));
        test::runTask(saveSongs({row}));
        row.playCount = 7;
        row.lastPlayTime = QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9), Qt::UTC);
        test::runTask(updateSongRow(row));
        const auto back = test::runTask(songById(row.rowKey));
        QCOMPARE(back->playCount, 7);
        // Compared in UTC, so that the check is about the moment and not about the time zone the
        // value was read back in.
        QCOMPARE(back->lastPlayTime->toUTC(), row.lastPlayTime->toUTC());

        QCOMPARE(test::runTask(dbUpdate(f.db, "song", {{"rating", 4}}, "_id = ?", {row.rowKey})), 1);
        QCOMPARE(test::runTask(songById(row.rowKey))->rating, 4);

        // Kept for the end, since from here on the functions that use the app database have none,
        // although the fixture still exists.
        setAppDatabase(nullptr);
        test::runTask(updateSongRow(row));   // no database: nothing happens
    }

    // Each expected line is in the form of folderLines, with one folder per step of the path, from
    // the top down. A folder id is server, section and path joined by underscores, and the parent
    // is the id of the folder one step up.
    void foldersFromPaths_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QString>("folderId");
        // Shared by the next two rows: backslashes and slashes must lead to the same folders with
        // the same ids. The drive "D:" is the top and has no parent.
        const QStringList drive{"S1_default_D:|D:|D:|D:|-", "S1_default_D:/Library|Library|LIBRARY|D:/Library|S1_default_D:",
                                "S1_default_D:/Library/Pop|Pop|POP|D:/Library/Pop|S1_default_D:/Library"};
        QTest::newRow("backslashes") << "D:\\Library\\Pop\\a.flac" << drive << "S1_default_D:/Library/Pop";
        QTest::newRow("slashes") << "D:/Library/Pop/a.flac" << drive << "S1_default_D:/Library/Pop";
        QTest::newRow("rooted") << "/music/x/a.flac"
                                << QStringList{"S1_default_/|/|/|/|-", "S1_default_/music|music|MUSIC|/music|S1_default_/",
                                               "S1_default_/music/x|x|X|/music/x|S1_default_/music"}
                                << "S1_default_/music/x";
        // The alpha name turns 歌曲 into GQ and pads the number to ten digits, so that as text 7
        // sorts before 10.
        QTest::newRow("digits and chinese") << "/歌曲 7/a.flac"
                                            << QStringList{"S1_default_/|/|/|/|-", "S1_default_/歌曲 7|歌曲 7|GQ 0000000007|/歌曲 7|S1_default_/"}
                                            << "S1_default_/歌曲 7";
    }

    // Two songs of one folder and one that is given no path here. The shared folders must appear
    // once, and the first two songs must receive the id of the innermost folder. The third must
    // keep the folder id it already had.
    void foldersFromPaths()
    {
        QFETCH(QString, path);
        QFETCH(QStringList, expected);
        QFETCH(QString, folderId);
        test::DbFixture f;
        Song song = test::makeSong("1");
        song.path = path;
        Song sibling = test::makeSong("2");
        sibling.path = path;
        sibling.path->replace("a.flac", "b.flac");
        Song noPath = test::makeSong("3");
        QList<SongRow> rows{SongRow::fromServer(song), SongRow::fromServer(sibling), SongRow::fromServer(noPath)};
        rows[2].folderId = "kept";
        // Besides writing the folder table, this sets folderId in the rows passed in, which is why
        // they are not const.
        test::runTask(saveFoldersOfSongs(rows));
        QCOMPARE(folderLines(*f.db), expected);
        QCOMPARE(*rows[0].folderId, folderId);
        QCOMPARE(*rows[1].folderId, folderId);
        QCOMPARE(*rows[2].folderId, QString("kept"));
        // The paths are only text: nothing was created on disk.
        QVERIFY(!QFileInfo::exists("D:") && !QFileInfo::exists("/music/x"));
    }

    // The stored row for "/" has the alpha name "old", while a newly made one would have "/".
    // Finding "old" afterwards shows that the existing row was left alone, and the single line
    // that no second one was added.
    void existingFoldersAreNeverUpdated()
    {
        test::DbFixture f;
        test::runTask(f.db->insert("folder", FolderRow{QString("S1_default_/"), "S1", "subsonic", "default", "/", QString("old"),
                                                       "/", std::nullopt, {}, {}}.toRow()));
        Song song = test::makeSong("1");
        song.path = "/a.flac";
        QList<SongRow> rows{SongRow::fromServer(song)};
        test::runTask(saveFoldersOfSongs(rows));
        QCOMPARE(folderLines(*f.db), QStringList{"S1_default_/|/|old|/|-"});
    }
};

QTEST_GUILESS_MAIN(TestSongStore)
#include "tst_song_store.moc"
