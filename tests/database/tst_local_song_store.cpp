/*
 * Checks the store functions for local_song and download_task rows. These functions take no
 * database argument but work on the one set with setAppDatabase, so a test keeps a DbFixture alive
 * while it calls them. Rows are mostly written and read back through the store itself. Download
 * tasks are inserted and read with direct database calls, so only the pause or resume call is
 * under test.
 */
#include "database/cached_file_path.h"
#include "database/local_song_store.h"

#include "db_fixture.h"
#include "support/log_capture.h"

#include <QDir>
#include <QFile>
#include <QtTest>

using namespace velorin;

namespace {

// Every field besides the path gets a fixed value that is neither null nor zero, so a write that
// drops or resets one shows when the row is read back. nullopt makes a song without a cached file.
LocalSongRow local(const QString& id, std::optional<QString> path)
{
    LocalSongRow row;
    row.id = id;
    row.cachedFilePath = path;
    row.lastQueueOrder = 5;
    row.lyricOffset = -300;
    row.savedLyrics = "[00:01.00]la";
    row.lastPlayProgress = 120;
    return row;
}

// Creates an empty file. The folder is made first, because QFile::open does not create missing
// directories. QVERIFY returns without a value on failure, so this helper has to stay void.
void touch(const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
}

QMap<QString, qlonglong> statuses(Database& db)
{
    QMap<QString, qlonglong> map;
    for (const SqlRow& row : test::runTask(db.rawQuery("SELECT _id, download_status FROM download_task")))
        map.insert(row.value("_id").toString(), row.value("download_status").toLongLong());
    return map;
}

} // namespace

class TestLocalSongStore : public QObject {
    Q_OBJECT

private slots:
    // A song played for the first time has no local_song row: its offset must still be kept.
    void lyricOffsetIsStoredWithOrWithoutARow()
    {
        test::DbFixture f;
        test::runTask(updateLyricOffset("new", -1000));
        QCOMPARE(test::runTask(localSongById("new"))->lyricOffset, std::optional<qint64>(-1000));

        test::runTask(saveLocalSong(local("old", QString("x.mp3"))));
        // The row was saved with offset -300. Writing the whole row anew instead of this one
        // column would lose the path, lyrics and queue order checked below.
        test::runTask(updateLyricOffset("old", 1500));
        const auto old = test::runTask(localSongById("old"));
        QCOMPARE(old->lyricOffset, std::optional<qint64>(1500));
        QCOMPARE(old->cachedFilePath, std::optional<QString>("x.mp3"));   // the rest stays
        QCOMPARE(old->savedLyrics, std::optional<QString>("[00:01.00]la"));
        QCOMPARE(old->lastQueueOrder, std::optional<qint64>(5));

        // the key is a bound value, not SQL
        const QString odd = "x'); DROP TABLE local_song; --";
        test::runTask(updateLyricOffset(odd, 7));
        QCOMPARE(test::runTask(localSongById(odd))->lyricOffset, std::optional<qint64>(7));
        // The older row can still be read, so the table outlived the odd key.
        QVERIFY(test::runTask(localSongById("old")));
    }

    void saveReadAndDelete()
    {
        test::DbFixture f;
        test::runTask(saveLocalSong(local("a", QString("x.mp3"))));
        test::runTask(saveLocalSongs({local("b", std::nullopt), local("c", std::nullopt)}));
        const auto a = test::runTask(localSongById("a"));
        QVERIFY(a);
        QCOMPARE(*a->cachedFilePath, QString("x.mp3"));
        QCOMPARE(*a->lastPlayProgress, 120);
        // An unknown id gives an empty optional, not an exception.
        QVERIFY(!test::runTask(localSongById("zzz")));

        // Ids without a row are left out of the result, so three ids give two rows.
        QCOMPARE(test::runTask(localSongsByIds({"a", "c", "missing"})).size(), 2);
        QCOMPARE(test::runTask(localSongsByIds({})).size(), 0);
        QCOMPARE(test::runTask(localSongsWithCachedFile()).size(), 1);
        // An empty list deletes nothing and returns 0; it does not mean every row.
        QCOMPARE(test::runTask(deleteLocalSongs({})), 0);
        QCOMPARE(test::runTask(deleteLocalSongs({"a", "b"})), 2);
        QCOMPARE(test::runTask(localSongsByIds({"a", "b", "c"})).size(), 1);
    }

    void operationsNeedADatabase()
    {
        // The null stays set after this test. The tests that follow each build a DbFixture before
        // they touch the store.
        setAppDatabase(nullptr);
        QVERIFY_THROWS_EXCEPTION(SqliteError, test::runTask(localSongById("a")));
    }

    void repairClearsOnlyMissingFiles()
    {
        test::DbFixture f;
        // A stored path comes in two forms: absolute, as for this download, or a bare name looked
        // up in audioCacheSongsFolder(). Each form is tested with a file that exists and one that
        // does not.
        const QString download = QDir(f.folder.downloads()).filePath("song.flac");
        touch(download);
        touch(QDir(audioCacheSongsFolder()).filePath("cached.mp3"));
        test::runTask(saveLocalSongs({local("download", download), local("cached", QString("cached.mp3")),
                                      local("gone1", QString("gone.mp3")),
                                      local("gone2", QDir(f.folder.downloads()).filePath("gone.flac")),
                                      local("none", std::nullopt)}));
        test::LogCapture log;
        // Of the five rows, two have their file and "none" has no path to check, so the log must
        // report 2.
        test::runTask(repairLocalSongPaths());
        QVERIFY2(log.contains("修正本地音乐路径: 2 条"), qPrintable(log.dump()));
        QCOMPARE(*test::runTask(localSongById("download"))->cachedFilePath, download);
        QCOMPARE(*test::runTask(localSongById("cached"))->cachedFilePath, QString("cached.mp3"));
        // Only the path is cleared. The row itself stays, with the play and lyric data that does
        // not depend on the file.
        for (const char* id : {"gone1", "gone2"}) {
            const auto row = test::runTask(localSongById(id));
            QVERIFY(!row->cachedFilePath);
            QCOMPARE(*row->lastQueueOrder, 5);
            QCOMPARE(*row->lyricOffset, -300);
            QCOMPARE(*row->savedLyrics, QString("[00:01.00]la"));
            QCOMPARE(*row->lastPlayProgress, 120);
        }

        // Nothing missing any more: no write, no log line.
        log.clear();
        test::runTask(repairLocalSongPaths());
        QCOMPARE(log.count("修正本地音乐路径", true), 0);
    }

    // The digit in each task id is its status before the call. Without an id, pausing moves 0 and
    // 1 to 2, and resuming moves 2 and 3 to 0; the other statuses stay. With an id the status is
    // no filter: c4 goes from 4 to 2 or to 0.
    void downloadTaskStates_data()
    {
        QTest::addColumn<bool>("pause");
        QTest::addColumn<QString>("taskId");
        QTest::addColumn<QString>("expected");   // statuses of tasks p0 d1 s2 f3 c4 after the call
        QTest::newRow("pause all") << true << QString() << "2 2 2 3 4";
        QTest::newRow("resume all") << false << QString() << "0 1 0 0 4";
        QTest::newRow("pause one") << true << "c4" << "0 1 2 3 2";
        QTest::newRow("resume completed") << false << "c4" << "0 1 2 3 0";
    }

    void downloadTaskStates()
    {
        QFETCH(bool, pause);
        QFETCH(QString, taskId);
        QFETCH(QString, expected);
        test::DbFixture f;
        const QStringList ids{"p0", "d1", "s2", "f3", "c4"};
        // The index doubles as the status, so the order of ids must match the digits in their
        // names.
        for (int i = 0; i < ids.size(); ++i) {
            test::runTask(f.db->insert("download_task",
                {{"_id", ids[i]}, {"title", "t"}, {"quality", 2}, {"download_url", "http://127.0.0.1/x"},
                 {"suffix", "mp3"}, {"create_time", 1}, {"downloaded_bytes", 0}, {"total_bytes", 1}, {"download_status", i}}));
        }
        // An empty task id in the table stands for all tasks, which the store functions take as
        // nullopt.
        const std::optional<QString> id = taskId.isEmpty() ? std::nullopt : std::optional<QString>(taskId);
        const int changed = test::runTask(pause ? pauseDownloadTasks(id) : resumeDownloadTasks(id));
        const auto now = statuses(*f.db);
        // Joined in the order of ids, since the map would list them by key, starting with c4.
        QStringList got;
        for (const QString& t : ids)
            got << QString::number(now.value(t));
        QCOMPARE(got.join(' '), expected);
        // Only rows whose status moves are counted: p0 and d1 for a pause, s2 and f3 for a resume.
        // s2 is already at 2, so pausing all does not count it.
        QCOMPARE(changed, taskId.isEmpty() ? 2 : 1);
    }
};

QTEST_GUILESS_MAIN(TestLocalSongStore)
#include "tst_local_song_store.moc"
