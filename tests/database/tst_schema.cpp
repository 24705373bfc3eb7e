/*
 * Checks what opening the database does with a file that is absent, current, older, newer, damaged
 * or no database at all. Tests that use a file work in a temporary app folder: they prepare the
 * file at databaseFilePath(), open it with openDatabase, and then inspect its tables, version,
 * bytes or the captured log. Handles used for preparation live in inner blocks, so that they are
 * released before the file is opened or examined. The application database set by some tests is
 * shared by the whole process and has to be cleared between them.
 */
#include "database/schema.h"

#include "database/database_problem.h"
#include "database/download_task_store.h"
#include "database/sqlite_connection.h"

#include "legacy_schema.h"
#include "support/log_capture.h"
#include "support/run_task.h"
#include "support/temp_app_folder.h"

#include <QFile>
#include <QTimer>
#include <QtTest>

using namespace velorin;

namespace {

// Compared as a whole list with the table names read from the file, so the order counts: a new
// table goes in at its alphabetical place.
const QStringList kTables = {"album", "artist", "download_task", "folder", "local_playlist", "local_song",
                             "song", "song_list", "song_list_relation"};

// The column sets of a file made new, the reference every upgrade must reach.
QHash<QString, QStringList> freshColumns()
{
    test::TempAppFolder folder;
    {
        // The block releases the handle before the signatures are read from the file by its path.
        auto db = test::runTask(openDatabase());
    }
    QHash<QString, QStringList> columns;
    for (const QString& table : kTables)
        columns.insert(table, test::columnSignature(databaseFilePath(), table));
    return columns;
}

// A database file of this program with a table of filler rows, whose pages from `lastPages`
// before its end (all past the schema's first when 0) are noise, as a disk or a copy gone wrong
// would leave them.
bool writeDamagedFile(const QString& path, int lastPages = 0)
{
    {
        // Forty rows of 600 characters take about 24 KB, or some seven pages of 4096 bytes, which
        // gives the file pages to damage beyond those of the real tables. The handle must go
        // before the file is measured: in WAL mode new pages may sit in the separate log until the
        // last connection closes.
        auto db = test::runTask(openDatabase());
        test::runTask(db->execute(QStringLiteral("CREATE TABLE filler (x TEXT)")));
        for (int i = 0; i < 40; ++i)
            test::runTask(db->execute(QStringLiteral("INSERT INTO filler (x) VALUES (?)"), {QString(600, u'n')}));
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    const qint64 pages = file.size() / 4096;
    // Guards the page arithmetic below: a file this small would have little or nothing after the
    // first pages to overwrite.
    if (pages <= 4)
        return false;
    // Pages count from 0. With lastPages 0 the noise starts at the third page; with 3 in a file of
    // 12 pages it covers pages 9, 10 and 11.
    for (qint64 page = lastPages > 0 ? pages - lastPages : 2; page < pages; ++page) {
        // Leaves the first 8 bytes of the page, where the header of a b-tree leaf sits, and the
        // last 88. A page can thus look like a valid leaf at first, while its cells are noise.
        file.seek(page * 4096 + 8);
        file.write(QByteArray(4000, char(0x5a)));
    }
    return true;
}

} // namespace

class TestSchema : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this after each test function and data row, including failed ones. Without it
    // a connection to one test's folder would stay registered during the next.
    void cleanup() { setAppDatabase(nullptr); }

    void newFileIsCreatedAtTheCurrentVersion()
    {
        // Declared before the database handle, so it is destroyed after it and the handle is gone
        // by the time the folder is cleaned up.
        test::TempAppFolder folder;
        test::LogCapture log;
        auto db = test::runTask(openDatabase());
        QVERIFY(db);
        const QString path = databaseFilePath();
        QCOMPARE(path, QDir(folder.support()).filePath("velorin.db"));
        QCOMPARE(test::userVersion(path), 19);
        QCOMPARE(test::tableNames(path), kTables);
        // Server, section and item id together make a row unique, so the same item id may occur on
        // two servers.
        QCOMPARE(test::uniqueIndexes(path), (QStringList{
            "album:index_album_server_id_item_id(server_id,section_id,item_id)",
            "artist:index_artist_server_id_item_id(server_id,section_id,item_id)",
            "song:song_unique_index(server_id,section_id,item_id)",
            "song_list:song_list_unique_index(server_id,section_id,item_id)"}));
        QCOMPARE(test::columnSignature(path, "song").size(), 40);
        // The parts are name, type, not-null flag, default and primary-key flag: album_peak is a
        // nullable REAL that defaults to 0.0.
        QVERIFY(test::columnSignature(path, "song").contains("album_peak|REAL|0|0.0|0"));
        QVERIFY(test::columnSignature(path, "song_list").contains("songCount|INTEGER|0|0|0"));

        const QStringList lines = log.messages();
        const int location = lines.indexOf(QStringLiteral("数据库位置：") + path);
        const int creating = lines.indexOf(QStringLiteral("正在创建数据库, 版本：19"));
        const int version = lines.indexOf(QStringLiteral("数据库版本：19"));
        // The log must name the location, then the creation, then the version. Checking the first
        // index for -1 is enough, since the other two have to be greater than it.
        QVERIFY2(location >= 0 && location < creating && creating < version, qPrintable(log.dump()));

        // WAL keeps readers and the writer apart.
        QCOMPARE(test::runTask(db->rawQuery("PRAGMA journal_mode")).first().value("journal_mode").toString(), "wal");
    }

    void reopenRunsNoStepAndSharesTheConnection()
    {
        test::TempAppFolder folder;
        { auto first = test::runTask(openDatabase()); }
        test::LogCapture log;
        auto db = test::runTask(openDatabase());
        // While db is held, a second open hands back the same connection and does not log again,
        // which is why the version line is expected once for two calls.
        auto again = test::runTask(openDatabase());
        QCOMPARE(again.get(), db.get());
        QCOMPARE(log.count("正在创建数据库", true), 0);
        QCOMPARE(log.count("升级数据库", true), 0);
        QCOMPARE(log.count("数据库版本：19"), 1);
    }

    void olderFilesUpgradeToTheCurrentColumns_data()
    {
        QTest::addColumn<int>("version");
        QTest::newRow("1") << 1;
        QTest::newRow("10") << 10;
        QTest::newRow("17") << 17;
    }

    void olderFilesUpgradeToTheCurrentColumns()
    {
        // Static, so the reference is built once for the three versions. It is made before this
        // test sets up its own folder, because freshColumns uses and drops a temporary folder
        // itself.
        static const QHash<QString, QStringList> expected = freshColumns();
        QFETCH(int, version);
        test::TempAppFolder folder;
        // The old file is written before openDatabase runs, so the folder for it has to be made
        // here.
        QDir().mkpath(folder.support());
        test::writeLegacyDatabase(databaseFilePath(), version);
        test::LogCapture log;
        auto db = test::runTask(openDatabase());
        const QString path = databaseFilePath();
        QCOMPARE(test::userVersion(path), 19);
        QVERIFY2(log.contains(QStringLiteral("升级数据库： %1 to 19").arg(version)), qPrintable(log.dump()));
        QCOMPARE(test::tableNames(path), kTables);
        for (const QString& table : kTables)
            QCOMPARE(test::columnSignature(path, table), expected.value(table));
        QCOMPARE(test::uniqueIndexes(path).size(), 4);
        QVERIFY(log.indexOf("升级数据库") < log.indexOf("数据库版本：19"));
    }

    void upgradeFrom17EmptiesServerTablesAndKeepsLocalState()
    {
        test::TempAppFolder folder;
        QDir().mkpath(folder.support());
        const QString path = databaseFilePath();
        test::writeLegacyDatabase(path, 17);
        {
            SqliteConnection legacy(path);
            legacy.execute("INSERT INTO song (_id, title, album, artist, album_id, artist_id, type) "
                           "VALUES ('s1', 't', 'a', '/x/', 'al', '/1/', 'music')");
            legacy.execute("INSERT INTO album (_id, title, artist, year, cover_art_id, duration, create_time, artist_id, song_count) "
                           "VALUES ('a1', 't', '/x/', 2000, 'c', 10, '2020-01-01T00:00:00.000', '/1/', 3)");
            legacy.execute("INSERT INTO artist (_id, name, album_count, index_type) VALUES ('r1', 'n', 1, 'N')");
            legacy.execute("INSERT INTO song_list (_id, name, owner, create_time, update_time) VALUES ('p1', 'n', 'o', 'x', 'y')");
            legacy.execute("INSERT INTO folder (_id, folder_name, folder_path) VALUES ('f1', 'n', '/n')");
            legacy.execute("INSERT INTO local_song (_id, cached_file_path, last_queue_order, saved_lyrics, last_play_progress) "
                           "VALUES ('s1', 'x.mp3', 3, 'la', 120)");
            legacy.execute("INSERT INTO song_list_relation VALUES ('p1', 'n', 's1', 't', 0, '0')");
            legacy.execute("INSERT INTO download_task VALUES ('s1', 't', 2, 'http://127.0.0.1/x', 'mp3', 1, 0, 10, 2)");
            legacy.execute("INSERT INTO local_playlist VALUES ('p1', 0)");
        }
        auto db = test::runTask(openDatabase());
        // The upgrade empties these five tables and keeps the four below. The local_song row s1
        // therefore outlives the song s1, and code reading local_song can't count on a matching
        // song.
        for (const char* table : {"song", "album", "artist", "song_list", "folder"})
            QVERIFY2(test::rowCount(path, table) == 0, table);
        for (const char* table : {"local_song", "song_list_relation", "download_task", "local_playlist"})
            QVERIFY2(test::rowCount(path, table) == 1, table);
        const SqlRow local = test::runTask(db->query("local_song")).first();
        QCOMPARE(local.value("last_play_progress").toInt(), 120);
        QCOMPARE(local.value("saved_lyrics").toString(), "la");
    }

    // A file of an earlier build at this version has no columns for a failure's reason: it
    // gains them without an upgrade (the version stays, so that build still opens it), its
    // tasks stay as they were, and a failure written now is read back after the next start.
    void anEarlierBuildsFileGainsTheFailureColumns()
    {
        test::TempAppFolder folder;
        QDir().mkpath(folder.support());
        const QString path = databaseFilePath();
        test::writeLegacyDatabase(path, 19);
        {
            SqliteConnection legacy(path);
            // An INSERT without column names needs one value per column. The nine values here fit
            // the table as it was before the failure columns were added.
            legacy.execute("INSERT INTO download_task VALUES ('s1', 't', 0, '', 'mp3', 1, 0, 10, 3)");
            legacy.execute("INSERT INTO download_task VALUES ('s2', 'u', 2, '', 'mp3', 2, 0, 0, 0)");
        }
        {
            test::LogCapture log;
            auto db = test::runTask(openDatabase());
            setAppDatabase(db);
            QCOMPARE(log.count("升级数据库", true), 0);
            QCOMPARE(test::userVersion(path), 19);
            const QList<DownloadTask> tasks = test::runTask(allDownloadTasks());
            QCOMPARE(tasks.size(), 2);
            QCOMPARE(tasks[0].id, QStringLiteral("s2"));
            QCOMPARE(tasks[1].status, DownloadStatus::failed);
            QVERIFY(tasks[1].failureKind.isEmpty());
            // The list is const, so the task is changed in a copy and written back through
            // updateDownloadTask.
            DownloadTask failed = tasks[1];
            failed.failureKind = QStringLiteral("httpStatus");
            failed.failureDetail = QStringLiteral("404: Song not found");
            test::runTask(updateDownloadTask(failed));
            // Drops the application's hold on the connection. If it stayed, the next openDatabase
            // would share that connection, and the test would not show that the reason is read
            // back from the file.
            setAppDatabase(nullptr);
        }
        auto again = test::runTask(openDatabase());
        setAppDatabase(again);
        const QList<DownloadTask> tasks = test::runTask(allDownloadTasks());
        QCOMPARE(tasks[1].failureKind, QStringLiteral("httpStatus"));
        QCOMPARE(tasks[1].failureDetail, QStringLiteral("404: Song not found"));
        QVERIFY(tasks[0].failureKind.isEmpty());
    }

    // A file of a newer program, or one whose pages are damaged, is refused before anything is
    // written: the file stays byte for byte as it was.
    void newerOrDamagedFilesAreRefusedUntouched_data()
    {
        QTest::addColumn<bool>("damaged");
        QTest::newRow("newer version") << false;
        QTest::newRow("pages overwritten") << true;
    }
    void newerOrDamagedFilesAreRefusedUntouched()
    {
        QFETCH(bool, damaged);
        test::TempAppFolder folder;
        QDir().mkpath(folder.support());
        const QString path = databaseFilePath();
        if (damaged) {
            QVERIFY(writeDamagedFile(path));
        } else {
            SqliteConnection newer(path);
            newer.execute("CREATE TABLE future (x TEXT)");
            newer.setUserVersion(25);
        }
        // Only the main file's bytes are compared, so a leftover log must not be there to be
        // merged into it at the next open.
        QFile::remove(path + "-wal");
        QFile::remove(path + "-shm");
        const auto bytes = [&path] {
            QFile f(path);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };
        const QByteArray before = bytes();
        test::LogCapture log;
        std::optional<DatabaseProblem::Kind> refused;
        QString reason;
        try {
            // The open throws before setAppDatabase is reached, so the application database stays
            // unset, as checked below. The exception is caught by hand because its kind and text
            // are needed afterwards.
            setAppDatabase(test::runTask(openDatabase()));
        } catch (const DatabaseProblem& e) {
            refused = e.kind();
            reason = QString::fromUtf8(e.what());
        }
        if (damaged) {
            // the window gets one readable line; the log every problem the check found
            QVERIFY2(!reason.contains(u'\n') && reason.size() <= 200, qPrintable(reason));
            QVERIFY(log.contains("数据库检查发现问题", true));
        }
        // Also fails if nothing was thrown, since refused would still be empty.
        QCOMPARE(refused, std::optional(damaged ? DatabaseProblem::Kind::damaged : DatabaseProblem::Kind::newer));
        QVERIFY(!appDatabase());
        QCOMPARE(bytes(), before);
        if (!damaged)
            QVERIFY(log.contains("数据库版本 25 高于本程序的版本 19", true));
    }

    // At start-up the check comes right after the open: the open answers (the filler rows it
    // does not read are the damaged ones), but every query waits behind the check, the damage
    // fails them and checked() says why; nothing is written.
    void aCheckAfterTheOpenStillRefusesADamagedFile()
    {
        test::TempAppFolder folder;
        QDir().mkpath(folder.support());
        const QString path = databaseFilePath();
        // Damages just the last three pages, which belong to the filler table, so the open can
        // still read the schema and succeed.
        QVERIFY(writeDamagedFile(path, 3));
        QFile::remove(path + "-wal");
        QFile::remove(path + "-shm");
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray before = file.readAll();
        file.close();
        test::LogCapture log;
        DatabaseOpenOptions options = databaseOpenOptions();
        options.checkAfterOpen = true;
        auto db = test::runTask(openDatabase(options));
        // an undamaged table: the query fails because the check closed the connection
        QVERIFY_THROWS_EXCEPTION(SqliteError, test::runTask(db->rawQuery(QStringLiteral("SELECT count(*) FROM song"))));
        std::optional<DatabaseProblem::Kind> refused;
        try {
            // Waits for the check's result and throws it here, which is how a caller learns why
            // its queries failed.
            test::runTask(db->checked());
        } catch (const DatabaseProblem& e) {
            refused = e.kind();
        }
        QCOMPARE(refused, std::optional(DatabaseProblem::Kind::damaged));
        QVERIFY(log.contains("数据库检查发现问题", true));
        // Releases the connection before the bytes are read again, so that anything written on
        // closing would show up as a difference.
        db.reset();
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), before);
    }

    void aCheckOfManyProblemsIsOneLine_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<int>("asked");
        QTest::addColumn<QString>("summary");
        QTest::newRow("one problem") << QStringList{"database disk image is malformed"} << 20
                                     << "database disk image is malformed";
        // One row of the check's answer can hold several lines. The starred heading is skipped and
        // not counted: two problems remain, so the first is shown with "1 more".
        QTest::newRow("headed lines of one row")
            << QStringList{"*** in database main ***\nPage 5: btreeInitPage() returns error code 11\nPage 6: never used"} << 20
            << "Page 5: btreeInitPage() returns error code 11 (1 more)";
        // Twenty lines for a limit of twenty mean the check may have stopped early, so the summary
        // says "at least" 19 more instead of giving an exact count.
        QTest::newRow("the check stopped")
            << QStringList(20, QStringLiteral("Tree 2 page 2 cell 0: invalid page number 7")) << 20
            << "Tree 2 page 2 cell 0: invalid page number 7 (at least 19 more)";
        // A line of 300 characters is cut to 159 plus an ellipsis, 160 in total.
        QTest::newRow("a long line is cut") << QStringList{QString(300, u'x')} << 20 << QString(159, u'x') + QChar(0x2026);
        QTest::newRow("nothing said") << QStringList{} << 20 << "no answer from the check";
    }
    void aCheckOfManyProblemsIsOneLine()
    {
        QFETCH(QStringList, lines);
        QFETCH(int, asked);
        QFETCH(QString, summary);
        QCOMPARE(checkSummary(lines, asked), summary);
    }

    void failingUpgradeRollsBackEverything()
    {
        test::TempAppFolder folder;
        QDir().mkpath(folder.support());
        const QString path = databaseFilePath();
        test::writeLegacyDatabase(path, 10);
        {
            SqliteConnection legacy(path);
            legacy.execute("INSERT INTO local_song (_id, cached_file_path) VALUES ('s1', 'x.mp3')");
            legacy.execute("INSERT INTO folder (_id, folder_name, folder_path) VALUES ('f1', 'n', '/n')");
        }
        const QStringList before = test::columnSignature(path, "song");

        DatabaseOpenOptions options = databaseOpenOptions();
        options.onUpgrade = [](SqliteConnection& c, int oldVersion, int newVersion) {
            // The real upgrade runs to its end before the failing statement, so there is a full
            // set of changes to roll back.
            upgradeSchema(c, oldVersion, newVersion);
            c.execute("ALTER TABLE no_such_table ADD COLUMN x TEXT");
        };
        bool failed = false;
        try {
            setAppDatabase(test::runTask(openDatabase(options)));
        } catch (const SqliteError&) {
            failed = true;
        }
        QVERIFY(failed);
        QVERIFY(!appDatabase());
        QVERIFY_THROWS_EXCEPTION(SqliteError, requireAppDatabase());
        QCOMPARE(test::userVersion(path), 10);
        QCOMPARE(test::columnSignature(path, "song"), before);
        // This table does not exist at version 10 and is made by the upgrade, so its absence shows
        // that created tables are undone too. The folder row below likewise shows that the
        // emptying was undone.
        QVERIFY(!test::tableNames(path).contains("local_playlist"));
        QCOMPARE(test::rowCount(path, "folder"), 1);

        // The next start tries again and succeeds.
        auto db = test::runTask(openDatabase());
        QCOMPARE(test::userVersion(path), 19);
        QCOMPARE(test::rowCount(path, "local_song"), 1);
    }

    void unopenableFileFails()
    {
        test::TempAppFolder folder;
        QDir().mkpath(folder.support());
        QFile garbage(databaseFilePath());
        QVERIFY(garbage.open(QIODevice::WriteOnly));
        // A page of x has no SQLite header, so SQLite can't accept it as a database, and the open
        // has to pass that on as a SqliteError.
        garbage.write(QByteArray(4096, 'x'));
        garbage.close();
        QVERIFY_THROWS_EXCEPTION(SqliteError, test::runTask(openDatabase()));
    }
};

QTEST_GUILESS_MAIN(TestSchema)
#include "tst_schema.moc"
