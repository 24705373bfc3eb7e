/*
 * Saves song rows to a database, puts files of chosen sizes in the download and cache folders, and
 * checks which songs cachedSongRows and cachedSongsPage list, in what order and with which file
 * details. The init slot gives every test its own app folder and database and registers that
 * database for the whole app. The helpers save, downloaded and cached then build the state that
 * the queries read, and test::runTask turns the asynchronous calls into plain results.
 */
#include "cache/audio_cache.h"
#include "cache/cached_songs.h"
#include "cache/file_names.h"
#include "database/schema.h"
#include "database/song_store.h"
#include "support/file_of_size.h"
#include "support/run_task.h"
#include "support/temp_app_folder.h"

#include <QtTest>

#include <memory>

using namespace velorin;
using velorin::test::writeFileOfSize;

namespace {

// A larger ageDays makes the song older: 5 gives 27 December 2023. Counting back from a fixed UTC
// time keeps the order independent of the clock and time zone.
SongRow makeRow(const QString& itemId, const QString& title, int ageDays, const QString& serverId = QStringLiteral("S1"))
{
    Song song;
    song.serverType = QStringLiteral("subsonic");
    song.serverId = serverId;
    song.sectionId = QStringLiteral("default");
    song.id = itemId;
    song.title = title;
    song.album = QStringLiteral("Album");
    song.artists = {QStringLiteral("A")};
    song.artistIds = {QStringLiteral("1")};
    song.albumId = QStringLiteral("al1");
    song.type = QStringLiteral("music");
    song.duration = 200;
    song.createTime = QDateTime(QDate(2024, 1, 1), QTime(12, 0), Qt::UTC).addDays(-ageDays);
    SongRow row(song);
    // Runs last because the keys come from the row's own fields, which must be filled by then.
    row.computeSortKeys();
    return row;
}

QStringList titles(const QList<SongRow>& rows)
{
    QStringList out;
    for (const SongRow& r : rows)
        out << r.title;
    return out;
}

} // namespace

class TestCachedSongs : public QObject {
    Q_OBJECT
    std::unique_ptr<test::TempAppFolder> m_app;
    // Also registered through setAppDatabase, so cleanup has to clear that registration as well as
    // this pointer.
    std::shared_ptr<Database> m_db;
    QString m_cache;

    QString downloaded(const QString& name) const { return QDir(m_app->downloads()).filePath(name); }
    // The name is built from rowKey, the same key that save stores, which is what ties a cache
    // file to its song.
    QString cached(const SongRow& row, const QString& suffix) const
    {
        return QDir(m_cache).filePath(cacheFileName(row.rowKey, suffix, QStringLiteral("mp3")));
    }
    // Works on its own copy, so the caller's row never gets the local record. Without downloadPath
    // the song is known to the database but has no download.
    void save(SongRow row, const std::optional<QString>& downloadPath = std::nullopt)
    {
        row.local = LocalSongRow{};
        row.local->id = row.rowKey;
        row.local->cachedFilePath = downloadPath;
        test::runTask(saveSongs({row}));
    }
    // Asks for page 3 of 50 on purpose: the tests still get their two or three songs, so the list
    // is not cut to the requested page.
    PagedResult<SongRow> page(SortType sort, std::optional<QList<FilterItem>> filters = std::nullopt)
    {
        return test::runTask(cachedSongsPage(QStringLiteral("subsonic"), QStringLiteral("S1"), QStringLiteral("default"),
            std::move(filters), 3, 50, sort, m_cache));
    }

private slots:
    void init()
    {
        m_app = std::make_unique<test::TempAppFolder>();
        m_db = test::runTask(openDatabase());
        setAppDatabase(m_db);
        // Read again for each test, since init has just made a new TempAppFolder.
        m_cache = audioCacheFolder();
        QVERIFY(QDir().mkpath(m_cache));
    }
    void cleanup()
    {
        // Undoes init in reverse: the app-wide registration goes first, then the fixture's own
        // reference, and the folder last.
        setAppDatabase(nullptr);
        m_db.reset();
        m_app.reset();
    }

    void downloadedRowsAreTheServersWithAPathNewestFirst()
    {
        save(makeRow("1", "Old", 5), downloaded("old.flac"));
        save(makeRow("2", "New", 1), downloaded("new.flac"));
        // This row and the next have age 0, so either would head the list if a missing path or
        // another server were let through.
        save(makeRow("3", "No path", 0));
        save(makeRow("4", "Elsewhere", 0, "S2"), downloaded("elsewhere.flac"));
        const QList<SongRow> rows = test::runTask(cachedSongRows("S1", "default"));
        QCOMPARE(titles(rows), QStringList({"New", "Old"}));
        QCOMPARE(*rows.first().local->cachedFilePath, downloaded("new.flac"));
    }

    // Downloads whose file is there, then cache files of known songs of this server; each song once.
    void listsDownloadsAndCacheFilesOnce()
    {
        // This song has both a 40-byte download and a 10-byte cache file, so the sizes tell which
        // of the two the result describes.
        const SongRow both = makeRow("1", "Both", 1);
        save(both, downloaded("both.flac"));
        writeFileOfSize(downloaded("both.flac"), 40);
        writeFileOfSize(cached(both, "mp3"), 10);
        // The path is saved but no file is written there, so the database record alone must not
        // list the song.
        save(makeRow("2", "Download gone", 2), downloaded("gone.flac"));
        const SongRow onlyCached = makeRow("3", "Only cached", 3);
        save(onlyCached);
        writeFileOfSize(cached(onlyCached, "opus"), 25);
        const SongRow empty = makeRow("4", "Empty file", 4);
        save(empty);
        writeFileOfSize(cached(empty, "mp3"), 0);
        const SongRow unfinished = makeRow("5", "Unfinished", 5);
        save(unfinished);
        writeFileOfSize(cached(unfinished, "mp3"), 30);
        // The marker beside the audio file makes it count as unfinished, although the audio itself
        // holds 30 bytes.
        writeFileOfSize(cached(unfinished, "mp3") + ".caching", 0);
        const SongRow otherServer = makeRow("6", "Other server", 6, "S2");
        save(otherServer);
        writeFileOfSize(cached(otherServer, "mp3"), 30);
        // No saved song has this key, so there is no row to show for the file.
        writeFileOfSize(QDir(m_cache).filePath("unknown-song.mp3"), 30);

        const PagedResult<SongRow> result = page(SortType::addTimeDesc);
        QCOMPARE(titles(result.items), QStringList({"Both", "Only cached"}));
        // The total comes back as 0 with two songs listed, so it is not a count of the items.
        QCOMPARE(result.total, std::optional<qint64>(0));
        QCOMPARE(result.page, qint64(3));
        QCOMPARE(result.pageSize, qint64(50));

        const SongRow& d = result.items[0];
        // 40 and flac belong to the download; the cache copy would have given 10 and mp3.
        QCOMPARE(d.local->cacheFileSize, std::optional<qint64>(40));
        QCOMPARE(d.cacheFileSuffix, std::optional<QString>("flac"));
        const SongRow& c = result.items[1];
        QCOMPARE(c.local->id, onlyCached.rowKey);
        QCOMPARE(c.local->cacheFileSize, std::optional<qint64>(25));
        QCOMPARE(c.cacheFileSuffix, std::optional<QString>("opus"));
        QCOMPARE(c.cacheFilePath, std::optional<QString>(cached(onlyCached, "opus")));
    }

    void filtersAndSortsInMemory_data()
    {
        QTest::addColumn<int>("sort");
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("added, newest first") << int(SortType::addTimeDesc) << QString() << QStringList{"t2", "t10", "t1"};
        QTest::newRow("added, oldest first") << int(SortType::addTimeAsc) << QString() << QStringList{"t1", "t10", "t2"};
        // Comparing plain text would put t10 before t2, because the character 1 sorts before 2.
        QTest::newRow("name, digits as numbers") << int(SortType::nameAsc) << QString() << QStringList{"t1", "t2", "t10"};
        QTest::newRow("name descending") << int(SortType::nameDesc) << QString() << QStringList{"t10", "t2", "t1"};
        // The upper-case T2 has to find t2, so the match ignores case.
        QTest::newRow("keyword") << int(SortType::nameAsc) << QStringLiteral("T2") << QStringList{"t2"};
    }
    void filtersAndSortsInMemory()
    {
        QFETCH(int, sort);
        QFETCH(QString, keyword);
        QFETCH(QStringList, expected);
        // One download and two cache files, so the sort runs over both sources.
        const SongRow a = makeRow("1", "t10", 2);
        save(a, downloaded("a.mp3"));
        writeFileOfSize(downloaded("a.mp3"), 5);
        for (const SongRow& row : {makeRow("2", "t2", 1), makeRow("3", "t1", 3)}) {
            save(row);
            writeFileOfSize(cached(row, "mp3"), 5);
        }
        // Stays unset without a keyword, so those rows pass no filter list at all rather than an
        // empty one.
        std::optional<QList<FilterItem>> filters;
        if (!keyword.isEmpty())
            filters = QList<FilterItem>{{FilterType::keyword, keyword}};
        QCOMPARE(titles(page(SortType(sort), filters).items), expected);
    }
};

QTEST_GUILESS_MAIN(TestCachedSongs)
#include "tst_cached_songs.moc"
