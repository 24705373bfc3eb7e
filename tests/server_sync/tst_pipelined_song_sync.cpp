#include "sync_fixture.h"

#include "database/schema.h"
#include "database/song_row.h"
#include "database/song_store.h"
#include "server/data/list_indexes.h"
#include "server/sync/library_sync.h"
#include "server/sync/song_page_writer.h"
#include "support/run_task.h"

#include <QFileInfo>
#include <QScopeGuard>
#include <QTimer>
#include <QtTest>

using namespace velorin;
using namespace velorin::test;

namespace {

LibrarySyncService& service() { return librarySyncService(); }

SqlRows dump(const Database& db, const QString& table)
{
    return runTask(const_cast<Database&>(db).rawQuery(QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" ORDER BY _id")));
}

// Values of every kind a server sends, absent ones included, in several scripts.
void varyTheSongs(QList<Song>& songs)
{
    const QStringList titles{QStringLiteral("Été à Zürich"), QStringLiteral("夜曲"), QStringLiteral("Ångström 7"),
                             QString(), QStringLiteral("a'b\"c;--")};
    for (qsizetype i = 0; i < songs.size(); i += 7) {
        Song& song = songs[i];
        song.title = titles[(i / 7) % titles.size()];
        song.albumArtists = {QStringLiteral("Åsa"), QStringLiteral("李")};
        song.albumArtistIds = {QStringLiteral("x1"), QStringLiteral("x2")};
        song.discNumber = 2;
        song.discSubtitle = QStringLiteral("Bonus");
        song.track = i % 13;
        song.year = 1999;
        song.starred = QDateTime(QDate(2023, 5, 6), QTime(7, 8, 9), Qt::UTC);
        song.lyric = QStringLiteral("la la");
        song.albumPeak = 0.5;
        song.trackGain = -3.25;
        song.rating = 4;
        song.playCount = 9;
        song.mediaSourceId = QStringLiteral("m") + QString::number(i);
    }
    songs[3].path.reset();
    songs[4].path = QStringLiteral("/rooted.mp3");
    songs[5].path = QStringLiteral("Artist 0\\Windows Album\\5.mp3");
    songs[6].createTime.reset();
}

// The rows the plain path stores: a page at a time, each song and each folder on its own.
void storeOnePageAtATime(const QList<Song>& songs, int pageSize)
{
    for (qsizetype first = 0; first < songs.size(); first += pageSize) {
        QList<SongRow> rows;
        for (const Song& song : songs.mid(first, pageSize))
            rows.append(SongRow::fromServer(song));
        runTask(saveFoldersOfSongs(rows));
        runTask(saveSongs(rows));
    }
}

int listIndexesIn(const Database& db)
{
    int found = 0;
    for (const QString& statement : songListIndexStatements()) {
        const QString name = indexNameOf(statement);
        found += int(runTask(const_cast<Database&>(db).rawQuery(
                             QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = ?"), {name}))
                         .size());
    }
    return found;
}

// After a first copy the WAL is back in the file and empty, and the checkpoints beside the
// worker are back in place of the copy's own (SQLite's own then says 0 pages): the copy's last
// checkpoint runs beside the later steps and must be settled by the end.
void checkCheckpointsSettled(Database& db)
{
    QVERIFY(!db.path().isEmpty());
    QCOMPARE(QFileInfo(db.path() + QStringLiteral("-wal")).size(), 0);
    const SqlRows automatic = runTask(db.rawQuery(QStringLiteral("PRAGMA wal_autocheckpoint")));
    QCOMPARE(automatic.first().value(QStringLiteral("wal_autocheckpoint")).toInt(), 0);
}

QStringList idsOf(const QList<Song>& songs)
{
    QStringList ids;
    for (const Song& song : songs)
        ids << song.id;
    ids.sort();
    return ids;
}

} // namespace

// Pages fetched while earlier ones are written, many pages per commit: the rows must be those
// of writing each page on its own, and a failure must leave whole pages only.
class TestPipelinedSongSync : public QObject {
    Q_OBJECT

private slots:
    void rowsAreThoseOfOnePageAtATime_data()
    {
        QTest::addColumn<int>("rowsPerCommit");
        // The largest copy written straight into the indexed table (none by default): others
        // are staged.
        QTest::addColumn<qint64>("indexedMoveRows");
        QTest::addColumn<bool>("upgradedFile");
        QTest::newRow("a commit per pass, each written while the next is fetched") << 1 << qint64(20000) << false;
        QTest::newRow("commits across passes") << 250 << qint64(20000) << false;
        QTest::newRow("one commit") << 100000 << qint64(20000) << false;
        QTest::newRow("staged, moved in parts") << 250 << qint64(0) << false;
        // A file that reached this version through upgrades holds the song columns in another order.
        QTest::newRow("staged into an upgraded file") << 250 << qint64(0) << true;
        QTest::newRow("written into an upgraded file") << 250 << qint64(20000) << true;
    }
    void rowsAreThoseOfOnePageAtATime()
    {
        QFETCH(int, rowsPerCommit);
        QFETCH(qint64, indexedMoveRows);
        QFETCH(bool, upgradedFile);
        const auto restore = qScopeGuard([] { setIndexedMoveRows(0); });
        setIndexedMoveRows(indexedMoveRows);
        SyncFixture fixture(MusicServerType::subsonic, [upgradedFile](const QString& path) {
            if (!upgradedFile)
                return;
            SqliteConnection file(path);
            createSchema(file, kDatabaseVersion);
            QString columns = schema::createSongTable().section(QLatin1Char('('), 1).chopped(1);
            QStringList reordered = columns.split(QStringLiteral(", "));
            std::reverse(reordered.begin(), reordered.end());
            file.execute(QStringLiteral("DROP TABLE song"));
            file.execute(QStringLiteral("CREATE TABLE song (") + reordered.join(QStringLiteral(", ")) + QLatin1Char(')'));
            file.execute(schema::createSongUniqueIndex());
            file.setUserVersion(kDatabaseVersion);
        });
        ScriptedMusicService& client = fixture.client();
        fillLibrary(client, 1230);
        varyTheSongs(client.songs);
        client.pageDelayMs = 2;
        service().pageSize = 50;
        service().rowsPerCommit = rowsPerCommit;

        runTask(syncLibrary(service(), nullptr, true), 60000);
        const SqlRows songs = dump(*fixture.db, QStringLiteral("song"));
        const SqlRows folders = dump(*fixture.db, QStringLiteral("folder"));
        QCOMPARE(songs.size(), client.songs.size());
        const SqlRow distinct = runTask(fixture.db->rawQuery(
                                            QStringLiteral("SELECT count(DISTINCT item_id) AS n FROM song")))
                                    .first();
        QCOMPARE(distinct.value(QStringLiteral("n")).toLongLong(), qlonglong(client.songs.size()));
        QCOMPARE(listIndexesIn(*fixture.db), songListIndexStatements().size());
        checkCheckpointsSettled(*fixture.db);

        runTask(fixture.db->execute(QStringLiteral("DELETE FROM song")));
        runTask(fixture.db->execute(QStringLiteral("DELETE FROM folder")));
        storeOnePageAtATime(client.songs, 50);
        QCOMPARE(dump(*fixture.db, QStringLiteral("song")), songs);
        QCOMPARE(dump(*fixture.db, QStringLiteral("folder")), folders);
    }

    // A first copy that keeps the list indexes (here, one up to the size the test sets) writes
    // its songs straight into the indexed table; one into an empty table gathers them apart and
    // moves them into the table in parts, the list indexes built again at its end; one of
    // unknown size moves them all at its end. A song the server lists on two pages
    // must still end as one row, the one listed last; so must one that another writer stored
    // meanwhile (a playlist page opened during the copy), and the copy must not fail on it; and
    // the indexes must come back whole.
    void songsOfAFirstCopyAreOneRowEach_data()
    {
        QTest::addColumn<qint64>("indexedMoveRows");
        QTest::addColumn<int>("walBoundPages");
        QTest::addColumn<bool>("countKnown");
        QTest::newRow("written into the indexes kept") << qint64(100000) << 16384 << true;
        QTest::newRow("moved in parts during the walk, indexes built after") << qint64(0) << 40 << true;
        QTest::newRow("size not known: moved at the end, indexes built after") << qint64(0) << 16384 << false;
    }
    void songsOfAFirstCopyAreOneRowEach()
    {
        QFETCH(qint64, indexedMoveRows);
        QFETCH(int, walBoundPages);
        QFETCH(bool, countKnown);
        const auto restore = qScopeGuard([] {
            setIndexedMoveRows(0);
            setBulkCopyWalBound(16384);
        });
        setIndexedMoveRows(indexedMoveRows);
        setBulkCopyWalBound(walBoundPages);
        SyncFixture fixture;
        ScriptedMusicService& client = fixture.client();
        fillLibrary(client, 600);
        if (!countKnown)
            reportSongCount(client, std::nullopt);
        client.songs[450] = client.songs[20];
        client.songs[450].title = QStringLiteral("listed again");
        service().pageSize = 50;
        service().rowsPerCommit = 100;
        // Stored beside the copy: one song already staged, one the server lists later.
        std::optional<QCoro::Task<>> beside;
        // The song key stays unique while the copy runs, not only once it is done.
        std::optional<QCoro::Task<SqlRows>> keyDuringCopy;
        client.onSongPage = [&](int page) {
            if (page != 5 || beside)
                return;
            keyDuringCopy.emplace(fixture.db->rawQuery(
                QStringLiteral("SELECT name FROM sqlite_master WHERE name = 'song_unique_index'")));
            QList<SongRow> rows;
            for (const int n : {30, 500}) {
                rows << SongRow::fromServer(client.songs[n]);
                rows.last().title = QStringLiteral("stored beside");
            }
            beside.emplace(saveSongs(rows));
        };

        runTask(syncLibrary(service(), nullptr, true), 60000);
        QVERIFY(beside);
        runTask(std::move(*beside));
        QCOMPARE(runTask(std::move(*keyDuringCopy)).size(), 1);
        QCOMPARE(fixture.count("song"), 599);
        QCOMPARE(fixture.itemIds("song", "item_id"), idsOf(client.songs.mid(0, 450) + client.songs.mid(451)));
        const auto titleOf = [&](int n) {
            const SqlRows rows = runTask(fixture.db->rawQuery(QStringLiteral("SELECT title FROM song WHERE item_id = ?"),
                                                              {client.songs[n].id}));
            return rows.size() == 1 ? rows.first().value(QStringLiteral("title")).toString() : QStringLiteral("%1 rows").arg(rows.size());
        };
        QCOMPARE(titleOf(20), QStringLiteral("listed again"));
        QCOMPARE(titleOf(500), client.songs[500].title);
        QCOMPARE(listIndexesIn(*fixture.db), songListIndexStatements().size());
        // Both keys are unique again: the row key, and the server's item in its section.
        for (const char* key : {"_id, 'other'", "'other', item_id"}) {
            QVERIFY_THROWS_EXCEPTION(std::exception,
                                     runTask(fixture.db->execute(QStringLiteral(
                                         "INSERT INTO song (_id, item_id, server_type, server_id, section_id, title, album, "
                                         "artist, album_id, artist_id, type) SELECT %1, server_type, server_id, "
                                         "section_id, title, album, artist, album_id, artist_id, type FROM song LIMIT 1")
                                                                     .arg(QLatin1String(key)))));
        }
        checkCheckpointsSettled(*fixture.db);
    }

    // A first copy keeps its WAL near the bound however large the library: the copy's pages
    // go back into the file as it runs, not all at its end. Beside the same copy unbounded,
    // it is a fraction (what is left is one commit and the closing index build).
    void firstCopyKeepsTheWalBounded()
    {
        auto largestWal = [this](int boundPages) {
            SyncFixture fixture;
            ScriptedMusicService& client = fixture.client();
            fillLibrary(client, 6000);
            service().pageSize = 100;
            service().rowsPerCommit = 100;
            setBulkCopyWalBound(boundPages);
            const QString wal = fixture.db->path() + QStringLiteral("-wal");
            qint64 largest = 0;
            QTimer sample;
            connect(&sample, &QTimer::timeout, this, [&] { largest = std::max(largest, QFileInfo(wal).size()); });
            sample.start(1);
            runTask(syncLibrary(service(), nullptr, true), 120000);
            sample.stop();
            if (dump(*fixture.db, QStringLiteral("song")).size() != client.songs.size())
                return qint64(-1);
            checkCheckpointsSettled(*fixture.db);
            return largest;
        };
        auto restore = qScopeGuard([] { setBulkCopyWalBound(16384); });
        const qint64 unbounded = largestWal(1 << 20);
        const qint64 bounded = largestWal(64);
        QVERIFY(unbounded > 0 && bounded > 0);
        QVERIFY2(bounded * 2 < unbounded, qPrintable(QStringLiteral("%1 bytes bounded, %2 not").arg(bounded).arg(unbounded)));
    }

    void failedPageKeepsWholePagesOnly_data()
    {
        QTest::addColumn<int>("rowsPerCommit");
        QTest::addColumn<int>("failingPage");
        QTest::newRow("the passes before it waiting in memory") << 100000 << 9;
        QTest::newRow("some passes committed, one waiting") << 150 << 9;
        QTest::newRow("the second page of a pass") << 100000 << 6;
    }
    void failedPageKeepsWholePagesOnly()
    {
        QFETCH(int, rowsPerCommit);
        QFETCH(int, failingPage);
        SyncFixture fixture;
        ScriptedMusicService& client = fixture.client();
        fillLibrary(client, 1200);
        client.pageDelayMs = 2;
        client.failingSongPages = {failingPage};
        service().pageSize = 50;
        service().rowsPerCommit = rowsPerCommit;

        QVERIFY_THROWS_EXCEPTION(std::exception, runTask(syncLibrary(service(), nullptr, true), 60000));
        // The passes (two pages each) before the failing one, all of them, and nothing after.
        const int kept = ((failingPage - 1) / 2) * 2 * 50;
        QCOMPARE(fixture.itemIds("song", "item_id"), idsOf(client.songs.mid(0, kept)));
        const SqlRows orphans = runTask(fixture.db->rawQuery(
            QStringLiteral("SELECT _id FROM song WHERE folder_id IS NULL OR folder_id NOT IN (SELECT _id FROM folder)")));
        QCOMPARE(orphans.size(), 0);
        QCOMPARE(listIndexesIn(*fixture.db), songListIndexStatements().size());
        checkCheckpointsSettled(*fixture.db);

        // The next run goes on from there to exactly the server's songs.
        client.failingSongPages.clear();
        runTask(syncLibrary(service()), 60000);
        QCOMPARE(fixture.itemIds("song", "item_id"), idsOf(client.songs));
    }

    // A writer that writes when the database is idle hands it the first page at once and
    // gathers the next ones only while that write runs; each commit tells its position.
    void pagesGoToAnIdleDatabaseAtOnce_data()
    {
        QTest::addColumn<bool>("whenIdle");
        QTest::addColumn<int>("storedAfterFirst"); // songs stored once the first page is added
        QTest::addColumn<int>("firstTold");        // the first position the commit hook tells
        QTest::newRow("written when idle") << true << 50 << 2;
        QTest::newRow("gathered to the commit size") << false << 0 << 4;
    }
    void pagesGoToAnIdleDatabaseAtOnce()
    {
        QFETCH(bool, whenIdle);
        QFETCH(int, storedAfterFirst);
        QFETCH(int, firstTold);
        SyncFixture fixture;
        ScriptedMusicService& client = fixture.client();
        fillLibrary(client, 150);
        SongPageWriter writer(100000, std::nullopt);
        writer.setWritingWhenIdle(whenIdle);
        QList<int> positions;
        writer.setCommitHook([&positions](int next) { positions << next; });

        runTask(writer.add(client.songs.mid(0, 50), 2));
        // Asked after any write the add started, on the same database thread.
        QCOMPARE(fixture.count("song"), storedAfterFirst);
        runTask(writer.add(client.songs.mid(50, 50), 3));
        runTask(writer.add(client.songs.mid(100, 50), 4));
        runTask(writer.finish());
        QCOMPARE(fixture.itemIds("song", "item_id"), idsOf(client.songs));
        QCOMPARE(positions.last(), 4);
        QCOMPARE(positions.first(), firstTold);
    }
};

QTEST_GUILESS_MAIN(TestPipelinedSongSync)
#include "tst_pipelined_song_sync.moc"
