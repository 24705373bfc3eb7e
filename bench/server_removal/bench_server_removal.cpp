// Removing a server with a library of 100,000 songs (8,000 albums, 2,000 artists, 200 playlists
// of 50 songs, local rows for a tenth of the songs) while a second server of 10,000 songs stays:
// the delete of every row of the first server, timed from the call to the end of its
// transaction. Each run fills the library again; prints the median.
#include "kit/command_line.h"
#include "database/album_row.h"
#include "database/artist_row.h"
#include "database/schema.h"
#include "database/song_store.h"
#include "server/config/music_service_config.h"
#include "server/config/server_config_list.h"
#include "server/data/album_data.h"
#include "server/data/list_indexes.h"
#include "server/removal/server_removal.h"
#include "settings/preference_store.h"
#include "support/run_task.h"
#include "support/temp_app_folder.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>

using namespace velorin;

namespace {

constexpr int kRuns = 3;
// The median has to stay below this; exactly 1000 ms already counts as over.
constexpr double kTargetMs = 1000;

// Album and artist both come from the index, and since 8000 is a multiple of 2000 they agree with
// the album rows of fillServer(): song 8001 is track 2 of album 1 by artist 1, and album 1 names
// artist 1 too.
QList<SongRow> songsOf(const QString& server, int count)
{
    QList<SongRow> songs;
    songs.reserve(count);
    for (int i = 0; i < count; ++i) {
        Song s;
        s.serverType = QStringLiteral("subsonic");
        s.serverId = server;
        s.sectionId = QStringLiteral("default");
        // The ids repeat from server to server, so only the server id keeps the songs of S1 and S2
        // apart.
        s.id = QStringLiteral("s%1").arg(i);
        s.title = QStringLiteral("Song %1 of %2").arg(i).arg(server);
        s.album = QStringLiteral("Album %1").arg(i % 8000);
        s.albumId = QStringLiteral("al%1").arg(i % 8000);
        s.artists = {QStringLiteral("Artist %1").arg(i % 2000)};
        s.artistIds = {QStringLiteral("ar%1").arg(i % 2000)};
        s.track = 1 + i / 8000;
        s.duration = 200;
        s.suffix = QStringLiteral("flac");
        s.path = QStringLiteral("/music/%1.flac").arg(i);
        s.type = QStringLiteral("music");
        computeSongSortKeys(s);
        songs << SongRow::fromServer(s);
    }
    return songs;
}

// Needs at least 10,000 songs, because the playlist links below name songs s0 to s9999.
// saveSongs() and saveAlbums() are not given a database while the inserts use `db`, so main()
// makes `db` the application's database first. Songs go in before the local rows, which are
// selected from them.
void fillServer(Database& db, const QString& server, int songCount)
{
    test::runTask(saveSongs(songsOf(server, songCount)), 600000);
    QList<AlbumRow> albums;
    // Makes only albums that some song refers to: 500 songs would give albums 0 to 499, while both
    // servers here reach the full 8000.
    for (int i = 0; i < std::min(8000, songCount); ++i) {
        Album a;
        a.serverType = QStringLiteral("subsonic");
        a.serverId = server;
        a.sectionId = QStringLiteral("default");
        a.id = QStringLiteral("al%1").arg(i);
        a.title = QStringLiteral("Album %1").arg(i);
        a.artists = {QStringLiteral("Artist %1").arg(i % 2000)};
        a.artistIds = {QStringLiteral("ar%1").arg(i % 2000)};
        a.songCount = 12;
        a.createdTime = QDateTime::fromSecsSinceEpoch(1700000000 + i);
        computeAlbumSortKeys(a);
        albums << AlbumRow::fromServer(a);
    }
    test::runTask(saveAlbums(albums), 600000);
    // Starts the row ids written by hand below, such as 0_S1_default_ar7. The links build song ids
    // with it as well, so it must match the form of `_id` in the saved song rows. Each recursive
    // `n` counts from 0 up to and including its bound: i < 1999 yields 2000 rows.
    const QString key = QStringLiteral("0_") + server + QStringLiteral("_default_");
    // artists, local rows of a tenth of the songs, playlists and their links, in bulk
    test::runTask(db.execute(QStringLiteral(
        "INSERT INTO artist (_id, server_type, server_id, section_id, item_id, name, album_count, index_type) "
        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 1999) "
        "SELECT ?1 || 'ar' || i, '0', ?2, 'default', 'ar' || i, 'Artist ' || i, 4, 'A' FROM n"), {key, server}));
    // Picks by rowid, not by song number, so which songs get a local row depends on the order in
    // which they were stored.
    test::runTask(db.execute(QStringLiteral(
        "INSERT OR REPLACE INTO local_song (_id, cached_file_path) SELECT _id, 'x.flac' FROM song "
        "WHERE server_id = ? AND rowid % 10 = 0"), {server}));
    test::runTask(db.execute(QStringLiteral(
        "INSERT INTO song_list (_id, server_type, server_id, section_id, item_id, name, owner, create_time, update_time) "
        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 199) "
        "SELECT ?1 || 'p' || i, '0', ?2, 'default', 'p' || i, 'List ' || i, 'ann', 'now', 'now' FROM n"), {key, server}));
    // Integer division spreads the songs over the lists: song 120 goes to p2 at position 20, and
    // song 9999 to p199 at position 49. The parentheses are needed, as || binds tighter than / in
    // SQLite and the joined text would be divided instead.
    test::runTask(db.execute(QStringLiteral(
        "INSERT INTO song_list_relation (song_list_id, song_list_name, song_id, song_title, list_index, remove_id) "
        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 9999) "
        "SELECT ?1 || 'p' || (i / 50), 'List', ?1 || 's' || i, 'Song', i % 50, CAST(i % 50 AS TEXT) FROM n"), {key}));
}

// A count(*) yields one row even when nothing matches, so first() has a row to read for a server
// that is gone.
qint64 songsOfServer(Database& db, const QString& server)
{
    return test::runTask(db.rawQuery(QStringLiteral("SELECT count(*) AS n FROM song WHERE server_id = ?"), {server}))
        .first()
        .value(QStringLiteral("n"))
        .toLongLong();
}

} // namespace

constexpr const char* kUsage =
    "usage: bench_server_removal\n"
    "  Removes a server with a library of 100,000 songs while a second server stays: the median\n  time of the delete.\n";

int main(int argc, char** argv)
{
    bench::CommandLine commandLine(kUsage);
    if (int code = 0; !commandLine.read(argc, argv, &code))
        return code;
    QCoreApplication app(argc, argv);
    QList<double> times;
    for (int run = 0; run < kRuns; ++run) {
        // A new folder for each run, declared first so that it is destroyed after everything else
        // in the loop body.
        test::TempAppFolder folder;
        PreferenceStore::instance().open(QDir(folder.support()).filePath(QStringLiteral("preferences.json")));
        std::shared_ptr<Database> db = test::runTask(openDatabase());
        setAppDatabase(db);
        test::runTask(ensureSongListIndexes());
        MusicServiceConfig::Identity identity{"dev", "Velorin", "1.0.0", "pc", "Linux", "pc"};
        MusicServiceConfig config(identity, std::nullopt, {});
        for (const char* id : {"S1", "S2"}) {
            auto credentials = std::make_shared<ServerCredentials>();
            credentials->username = QStringLiteral("ann");
            ServerConfig::Options options;
            // Must be the same id that fillServer() writes into the rows, since the removal below
            // is asked for by this id.
            options.id = QString::fromLatin1(id);
            addServer(config, ServerConfig::create(MusicServerType::subsonic, {HostInfo{"http://127.0.0.1:9/", true}},
                                                   {credentials}, options));
        }
        QElapsedTimer fill;
        fill.start();
        fillServer(*db, QStringLiteral("S1"), 100000);
        fillServer(*db, QStringLiteral("S2"), 10000);
        std::printf("run %d: filled in %.1f s\n", run + 1, fill.elapsed() / 1000.0);

        // Started after both fills, so the figure holds the removal alone, up to the point where
        // its task has finished.
        QElapsedTimer clock;
        clock.start();
        test::runTask(removeServerWithData(config, QStringLiteral("S1"), db), 600000);
        times << clock.nsecsElapsed() / 1e6;
        // Checks both directions: S1 has no songs left and S2 still has its 10,000. As the two
        // share item ids, a delete that went by item id alone would show up here. The result 2
        // tells wrong rows from a slow run, which gives 1.
        if (songsOfServer(*db, QStringLiteral("S1")) != 0 || songsOfServer(*db, QStringLiteral("S2")) != 10000) {
            std::printf("the delete took the wrong rows\n");
            return 2;
        }
        std::printf("run %d: removal %.1f ms\n", run + 1, times.last());
        // The application's database is unset before the local pointer is dropped, and both come
        // before the preferences close and the folder goes, so the next run starts from nothing.
        setAppDatabase(nullptr);
        db.reset();
        PreferenceStore::instance().close();
    }
    std::sort(times.begin(), times.end());
    // Relies on the sort above: with three runs the index is 3 / 2 = 1, the middle value. An even
    // kRuns would give the upper of the two middle ones.
    const double median = times.at(times.size() / 2);
    const bool ok = median < kTargetMs;
    std::printf("remove a server of 100,000 songs: %.1f ms median of %d (target < %.0f ms)%s\n", median, kRuns, kTargetMs,
                ok ? "" : "  OVER");
    return ok ? 0 : 1;
}
