/*
 * Gives two servers the same rows in one database, removes the first with removeServerWithData and
 * compares what is left in the tables, the song indexes, the secure_delete setting and the server
 * configuration. RemovalFixture opens the preference store, then the database, and registers S1
 * and S2, while fillServer writes rows whose keys carry the server id. That prefix is how rowsOf
 * and the snapshots tell the servers apart. The tests cover a complete removal, the exact content
 * of the rows that stay, and a delete that a trigger refuses.
 */
#include "database/schema.h"
#include "server/config/music_service_config.h"
#include "server/config/server_config_list.h"
#include "server/data/list_indexes.h"
#include "server/removal/server_removal.h"
#include "settings/preference_store.h"
#include "support/log_capture.h"
#include "support/run_task.h"
#include "support/temp_app_folder.h"

#include <QDir>
#include <QtTest>

using namespace velorin;
using namespace velorin::test;

namespace {

// Keep song first: theStayingRowsAreKeptAsTheyWere takes the song row ids from the first table of
// its snapshot. A table added here also needs two rows per server from fillServer, because the
// tests expect a count of 2 in each.
const QStringList kTables{"song", "local_song", "song_list", "song_list_relation", "album",
                          "artist", "download_task", "folder", "local_playlist"};

// Two sections of one server: a song, its local state and download, an album, an artist, a
// folder, a playlist with one link and its local order, in each.
void fillServer(Database& db, const QString& server)
{
    // For server S1 the first pass builds the key S1_A, the song 0_S1_A_s1 and the playlist
    // 0_S1_A_p1; the second pass builds the same with S1_B.
    for (const QString section : {QStringLiteral("A"), QStringLiteral("B")}) {
        const QString key = server + u'_' + section;
        const QString song = QStringLiteral("0_") + key + QStringLiteral("_s1");
        const QString list = QStringLiteral("0_") + key + QStringLiteral("_p1");
        runTask(db.execute(QStringLiteral(
            "INSERT INTO song (_id, server_type, server_id, section_id, item_id, title, album, artist, album_id, "
            "artist_id, type) VALUES (?, '0', ?, ?, 's1', 't', 'al', 'ar', 'al1', 'ar1', 'music')"), {song, server, section}));
        // local_song and download_task reuse the song's _id and get no server column here, so the
        // key alone ties these rows to their server.
        runTask(db.execute(QStringLiteral("INSERT INTO local_song (_id, cached_file_path) VALUES (?, 'x.mp3')"), {song}));
        runTask(db.execute(QStringLiteral(
            "INSERT INTO download_task (_id, title, quality, download_url, suffix, create_time, downloaded_bytes, "
            "total_bytes, download_status) VALUES (?, 't', 0, 'u', 'mp3', 0, 0, 0, 0)"), {song}));
        runTask(db.execute(QStringLiteral(
            "INSERT INTO album (_id, server_type, server_id, section_id, item_id, title, artist, year, cover_art_id, "
            "duration, create_time, artist_id, song_count) VALUES (?, '0', ?, ?, 'al1', 'al', 'ar', 2000, 'c', 0, 'now', "
            "'ar1', 1)"), {QStringLiteral("0_") + key + QStringLiteral("_al1"), server, section}));
        runTask(db.execute(QStringLiteral(
            "INSERT INTO artist (_id, server_type, server_id, section_id, item_id, name, album_count, index_type) "
            "VALUES (?, '0', ?, ?, 'ar1', 'ar', 1, 'A')"), {QStringLiteral("0_") + key + QStringLiteral("_ar1"), server, section}));
        runTask(db.execute(QStringLiteral(
            "INSERT INTO folder (_id, server_id, server_type, section_id, folder_name, folder_path) "
            "VALUES (?, ?, '0', ?, 'f', '/f')"), {QStringLiteral("0_") + key + QStringLiteral("_f1"), server, section}));
        runTask(db.execute(QStringLiteral(
            "INSERT INTO song_list (_id, server_type, server_id, section_id, item_id, name, owner, create_time, "
            "update_time) VALUES (?, '0', ?, ?, 'p1', 'p', 'ann', 'now', 'now')"), {list, server, section}));
        // A link is written without an _id of its own. It belongs to a server through
        // song_list_id, so the counting and snapshot queries switch to that column for this table.
        runTask(db.execute(QStringLiteral(
            "INSERT INTO song_list_relation (song_list_id, song_list_name, song_id, song_title, list_index, remove_id) "
            "VALUES (?, 'p', ?, 't', 0, '0')"), {list, song}));
        runTask(db.execute(QStringLiteral("INSERT INTO local_playlist (_id, order_index) VALUES (?, 0)"), {list}));
    }
}

// Sorting by name makes two results comparable as lists even when the indexes were created again
// in another order.
QStringList songIndexes(Database& db)
{
    QStringList names;
    for (const SqlRow& row : runTask(db.rawQuery(QStringLiteral(
             "SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = 'song' ORDER BY name"))))
        names << row.value(QStringLiteral("name")).toString();
    return names;
}

int secureDelete(Database& db)
{
    return runTask(db.rawQuery(QStringLiteral("PRAGMA secure_delete"))).first().value(QStringLiteral("secure_delete")).toInt();
}

qint64 rowsOf(Database& db, const QString& table, const QString& server)
{
    // Every table's rows carry the server id in their key.
    const QString column = table == QLatin1String("song_list_relation") ? QStringLiteral("song_list_id") : QStringLiteral("_id");
    // For S1 the pattern is 0_S1_%, which matches 0_S1_A_s1 but not 0_S2_A_s1. An underscore in
    // LIKE stands for any single character, so server ids used here must differ in more than that.
    // The count query returns one row even when nothing matches, so first() has a row to read.
    return runTask(db.rawQuery(QStringLiteral("SELECT count(*) AS n FROM %1 WHERE %2 LIKE ?").arg(table, column),
                               {QStringLiteral("0_") + server + QStringLiteral("_%")}))
        .first()
        .value(QStringLiteral("n"))
        .toLongLong();
}

// The folder is declared first and is therefore destroyed last, after the configuration and the
// database that may still use files in it.
struct RemovalFixture {
    RemovalFixture()
    {
        PreferenceStore::instance().open(QDir(folder.support()).filePath(QStringLiteral("preferences.json")));
        db = runTask(openDatabase());
        MusicServiceConfig::Identity identity{"dev", "Velorin", "1.0.0", "pc", "Linux", "pc"};
        config = std::make_unique<MusicServiceConfig>(identity, std::nullopt, std::vector<std::shared_ptr<ServerConfig>>{});
        // Counts change reports from the configuration; the tests read it to see whether the
        // removal announced a change.
        config->onChanged = [this] { ++saves; };
        for (const char* id : {"S1", "S2"}) {
            auto credentials = std::make_shared<ServerCredentials>();
            credentials->username = QStringLiteral("ann");
            credentials->password = QStringLiteral("pw");
            ServerConfig::Options options;
            options.id = QString::fromLatin1(id);
            // The id is set explicitly so that the configured server and the rows written by
            // fillServer below carry the same one.
            addServer(*config, ServerConfig::create(MusicServerType::subsonic, {HostInfo{"http://127.0.0.1:9/", true}},
                                                    {credentials}, options));
            fillServer(*db, QString::fromLatin1(id));
        }
        // Registering the two servers may already have been reported, so the count restarts here
        // and later values belong to the test alone.
        saves = 0;
    }
    ~RemovalFixture()
    {
        // The fixture's hold on the database ends before the shared preference store is closed.
        db.reset();
        PreferenceStore::instance().close();
    }
    TempAppFolder folder;
    std::shared_ptr<Database> db;
    std::unique_ptr<MusicServiceConfig> config;
    int saves = 0;
};

} // namespace

class TestServerRemoval : public QObject {
    Q_OBJECT

private slots:
    void removesEveryRowOfTheServerAndNothingElse()
    {
        RemovalFixture f;
        // The list indexes are created first so that the removal has them to drop and bring back.
        runTask(f.db->run<void>([](SqliteConnection& connection) { createSongListIndexes(connection); }));
        // Checking for one known list index keeps the later comparison meaningful: two lists that
        // both lacked the list indexes would also be equal.
        const QStringList indexes = songIndexes(*f.db);
        QVERIFY(indexes.contains(QStringLiteral("song_order_title")));
        // The starting value is read instead of assumed, because the default of secure_delete
        // depends on how SQLite was built.
        const int zeroing = secureDelete(*f.db);
        LogCapture logs;
        runTask(removeServerWithData(*f.config, QStringLiteral("S1"), f.db));
        // the list indexes dropped for the delete are all there again
        QCOMPARE(songIndexes(*f.db), indexes);
        for (const QString& table : kTables) {
            QCOMPARE(rowsOf(*f.db, table, QStringLiteral("S1")), 0);
            QCOMPARE(rowsOf(*f.db, table, QStringLiteral("S2")), 2);
        }
        QCOMPARE(int(f.config->servers().size()), 1);
        QCOMPARE(f.config->servers().front()->id(), QStringLiteral("S2"));
        QCOMPARE(f.config->currentServerId, std::optional<QString>(QStringLiteral("S2")));
        // The whole removal must be reported as one configuration change, not one per table or
        // step.
        QCOMPARE(f.saves, 1);
        // Both logged counts are 2 because fillServer writes one song and one download in each of
        // the two sections.
        QVERIFY2(logs.contains(QStringLiteral("清理2条歌曲记录")), qPrintable(logs.dump()));
        QVERIFY(logs.contains(QStringLiteral("清理2个下载任务")));
        // the faster delete is for the removal only: freed pages are zeroed again afterwards
        QCOMPARE(secureDelete(*f.db), zeroing);
    }

    // Whether most rows leave (the table is emptied and the rest put back) or few do, the rows
    // that stay keep every column and their row ids, and a text search sees only them.
    void theStayingRowsAreKeptAsTheyWere_data()
    {
        // S1 owns 2 songs in both cases. With 0 extra rows they are 2 of 4, with 6 extra rows 2 of
        // 10, so the share that leaves differs enough to reach both ways of deleting.
        QTest::addColumn<int>("extraStaying");
        QTest::newRow("most rows leave") << 0;
        QTest::newRow("few rows leave") << 6;
    }
    void theStayingRowsAreKeptAsTheyWere()
    {
        QFETCH(int, extraStaying);
        RemovalFixture f;
        for (int i = 0; i < extraStaying; ++i)
            runTask(f.db->execute(QStringLiteral(
                "INSERT INTO song (_id, server_type, server_id, section_id, item_id, title, album, artist, album_id, "
                "artist_id, type) VALUES (?, '0', 'S2', 'C', ?, 'more t', 'al', 'ar', 'al1', 'ar1', 'music')"),
                                  {QStringLiteral("0_S2_C_x%1").arg(i), QStringLiteral("x%1").arg(i)}));
        // Takes a full copy of the rows not owned by S1, one entry per table in the order of
        // kTables.
        const auto staying = [&f] {
            QList<SqlRows> tables;
            for (const QString& table : kTables) {
                const QString column = table == QLatin1String("song_list_relation") ? QStringLiteral("song_list_id")
                                                                                     : QStringLiteral("_id");
                // The rowid is selected by name because * leaves out a hidden rowid. The escaped
                // underscores are literal, so only keys that start with exactly 0_S1_ are
                // excluded, and the fixed order lets two snapshots be compared directly.
                tables << runTask(f.db->rawQuery(QStringLiteral("SELECT rowid AS row_id, * FROM %1 WHERE %2 NOT LIKE '0\\_S1\\_%' "
                                                                "ESCAPE '\\' ORDER BY rowid").arg(table, column)));
            }
            return tables;
        };
        const auto searched = [&f] {
            return runTask(f.db->run<QList<qint64>>([](SqliteConnection& connection) {
                return connection.rowsContaining(QStringLiteral("song"), {QStringLiteral("title")}, QStringLiteral("t"));
            }));
        };
        const QList<SqlRows> before = staying();
        // Each title contains a t, including "more t" of the extra songs: 4 hits without extras,
        // 10 with six. After the removal 2 or 8 remain.
        QCOMPARE(searched().size(), 4 + extraStaying);
        runTask(removeServerWithData(*f.config, QStringLiteral("S1"), f.db));
        QCOMPARE(staying(), before);
        QList<qint64> found = searched();
        // The search result is put in ascending order to match the snapshot, which is already
        // ordered by rowid.
        std::sort(found.begin(), found.end());
        QList<qint64> stayingSongs;
        for (const SqlRow& row : before.first())
            stayingSongs << row.value(QStringLiteral("row_id")).toLongLong();
        QCOMPARE(found, stayingSongs);
    }

    // A delete the database refuses half-way leaves every row and the configuration as they were.
    void aFailureRollsBackAndKeepsTheConfiguration()
    {
        RemovalFixture f;
        runTask(f.db->run<void>([](SqliteConnection& connection) { createSongListIndexes(connection); }));
        const QStringList indexes = songIndexes(*f.db);
        // The trigger aborts the first delete of a song row. It also fires for a DELETE without a
        // WHERE clause, since SQLite gives up its whole-table shortcut when a table has triggers.
        runTask(f.db->execute(QStringLiteral(
            "CREATE TRIGGER refuse BEFORE DELETE ON song BEGIN SELECT RAISE(ABORT, 'refused'); END")));
        // The flag is checked after the block, so a removal that ends without an error fails the
        // test.
        bool raised = false;
        try {
            runTask(removeServerWithData(*f.config, QStringLiteral("S1"), f.db));
        } catch (const std::exception&) {
            raised = true;
        }
        QVERIFY(raised);
        for (const QString& table : kTables)
            QCOMPARE(rowsOf(*f.db, table, QStringLiteral("S1")), 2);
        // Indexes dropped ahead of the refused delete have to come back with the rollback, just
        // like the rows.
        QCOMPARE(songIndexes(*f.db), indexes);
        QCOMPARE(int(f.config->servers().size()), 2);
        QCOMPARE(f.saves, 0);
    }
};

QTEST_MAIN(TestServerRemoval)
#include "tst_server_removal.moc"
