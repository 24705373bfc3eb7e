#include "sync_fixture.h"

#include "base/network_state.h"
#include "database/album_row.h"
#include "database/artist_row.h"
#include "database/database.h"
#include "database/song_row.h"
#include "database/song_store.h"
#include "model/app_localizations.h"
#include "server/data/album_data.h"
#include "server/data/artist_data.h"
#include "server/sync/library_change_mark.h"
#include "server/sync/library_sync.h"
#include "server/sync/sync_events.h"
#include "server/sync/song_sync_position.h"
#include "server/sync/sync_phases.h"
#include "settings/global_settings.h"
#include "settings/preference_store.h"
#include "support/log_capture.h"
#include "support/run_task.h"

#include <QSemaphore>
#include <QtTest>

#include <atomic>

using namespace velorin;
using namespace velorin::test;

namespace {

LibrarySyncService& service() { return librarySyncService(); }

// Stores songs (as an earlier run did) without a sync id.
void storeSongs(const QList<Song>& songs)
{
    QList<SongRow> rows;
    for (const Song& song : songs)
        rows.append(SongRow::fromServer(song));
    runTask(saveSongs(rows));
}

void storeOldAlbumAndArtist(const QString& serverId)
{
    Album album = libraryAlbum(9999, serverId);
    album.id = serverId + QStringLiteral("-gone-album");
    runTask(saveAlbums({AlbumRow::fromServer(album, QStringLiteral("oldsyncid0"))}));
    Artist artist = libraryArtist(9999, serverId);
    artist.itemId = serverId + QStringLiteral("-gone-artist");
    runTask(saveArtists({ArtistRow::fromServer(artist, QStringLiteral("oldsyncid0"))}));
}

Playlist playlist(const QString& id, qint64 songCount)
{
    Playlist p;
    p.serverType = QStringLiteral("subsonic");
    p.serverId = QStringLiteral("S1");
    p.sectionId = QStringLiteral("default");
    p.itemId = id;
    p.name = QStringLiteral("List ") + id;
    p.songCount = songCount;
    p.createTime = QDateTime(QDate(2024, 1, 1), QTime(0, 0));
    p.updateTime = p.createTime;
    return p;
}

// Playlist entries carry the id their removal needs.
QList<Song> entries(QList<Song> songs)
{
    for (qsizetype i = 0; i < songs.size(); ++i)
        songs[i].removeId = QString::number(i);
    return songs;
}

} // namespace

class TestLibrarySync : public QObject {
    Q_OBJECT

private slots:
    void init() { setAppLocale(QLocale(QStringLiteral("en"))); }

    void fullSyncFillsEveryTable_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QStringList>("songTexts");
        QTest::addColumn<QString>("artistText");
        QTest::newRow("english") << "en"
                                 << QStringList{"Syncing song data (0)", "Syncing song data (1000)", "Syncing song data (2000)"}
                                 << "Syncing artist data (0)";
        QTest::newRow("chinese") << "zh"
                                 << QStringList{"正在同步歌曲数据 (0)", "正在同步歌曲数据 (1000)", "正在同步歌曲数据 (2000)"}
                                 << "正在同步歌手数据 (0)";
    }
    void fullSyncFillsEveryTable()
    {
        QFETCH(QString, locale);
        QFETCH(QStringList, songTexts);
        QFETCH(QString, artistText);
        setAppLocale(QLocale(locale));
        SyncFixture fixture;
        ScriptedMusicService& client = fixture.client();
        fillLibrary(client, 1200);
        client.pageDelayMs = 20;
        client.playlists = {playlist("p1", 3), playlist("p2", 0)};
        client.playlistSongs.insert("p1", entries({client.songs.at(0), client.songs.at(1), client.songs.at(2)}));
        client.playlistSongs.insert("p2", entries({client.songs.at(5), client.songs.at(6)}));
        storeOldAlbumAndArtist(QStringLiteral("S1"));
        storeOldAlbumAndArtist(QStringLiteral("S2"));
        EventTrail events;
        LogCapture logs;

        runTask(syncLibrary(service()));
        events.drain();

        QCOMPARE(fixture.count("song"), 1200);
        QCOMPARE(fixture.count("album"), 100);
        QCOMPARE(fixture.count("artist"), client.artists.size());
        QCOMPARE(fixture.count("song_list"), 2);
        QCOMPARE(fixture.count("folder"), client.artists.size() + 100);  // "Artist a" and "Artist a/Album b"
        const auto withoutFolder = runTask(fixture.db->rawQuery(QStringLiteral("SELECT count(*) AS n FROM song WHERE folder_id IS NULL")));
        QCOMPARE(withoutFolder.first().value("n").toLongLong(), 0);
        QVERIFY2(!fixture.itemIds("album", "item_id").contains("S1-gone-album"), "stale albums go");
        QVERIFY2(!fixture.itemIds("artist", "item_id").contains("S1-gone-artist"), "stale artists go");
        QCOMPARE(fixture.count("album", true), 101);  // the other server's album stays
        QCOMPARE(fixture.count("artist", true), client.artists.size() + 1);

        // Two pages per pass, the next pass asked for while one is read (four pages in flight),
        // none past the song count the server told.
        QList<int> pages;
        for (const SongQuery& q : client.songQueries)
            pages << q.page;
        QCOMPARE(pages, (QList<int>{1, 2, 3, 4}));
        QCOMPARE(client.maxInFlight, 4);

        QCOMPARE(events.textsOf(BackgroundTaskType::loadingSong), songTexts);
        QCOMPARE(events.textsOf(BackgroundTaskType::loadingArtist), QStringList{artistText});
        QCOMPARE(events.runningOf(BackgroundTaskType::loadingData), (QList<bool>{true, false}));
        QCOMPARE(events.runningOf(BackgroundTaskType::loadingSong).last(), false);
        QCOMPARE(events.runningOf(BackgroundTaskType::loadingAlbum).last(), false);
        QCOMPARE(events.runningOf(BackgroundTaskType::loadingArtist).last(), false);
        QCOMPARE(events.runningOf(BackgroundTaskType::loadingSongList).last(), false);
        QCOMPARE(events.textsOf(BackgroundTaskType::loadingSongList).size(), 3);

        // A playlist that said it was empty gets the count of its entries, every one stored.
        QCOMPARE(events.playlists.size(), 2);
        QCOMPARE(events.playlists.at(0).playlist.songCount, 3);
        QCOMPARE(events.playlists.at(1).playlist.songCount, 2);
        QCOMPARE(fixture.count("song_list_relation", true), 5);
        QCOMPARE(events.playlists.at(1).change, OperationType::add);

        QVERIFY(!service().syncId);
        QVERIFY(logs.contains(QStringLiteral("服务器歌曲数量：1200，本地歌曲数量：0")));
        QVERIFY(logs.contains(QStringLiteral("服务器数据同步完成")));
        QVERIFY(logs.contains(QStringLiteral("同步歌曲数据中(id: "), true));
    }

    // The song step goes on from the position a sync recorded, never from the count of songs
    // held (which playlist entries and unreadable songs make something else than the server's
    // first pages); songs added before the position send it back to the first page.
    void resumesFromTheRecordedPosition_data()
    {
        QTest::addColumn<int>("stored");       // songs s0.. held before the sync
        QTest::addColumn<int>("recorded");     // the recorded position; 0: none
        QTest::addColumn<int>("insertedAt");   // where songs are added in the middle of the list; -1: none
        QTest::addColumn<QList<int>>("pages"); // the pages asked for, in order
        QTest::newRow("recorded") << 1200 << 3 << -1 << QList<int>{3, 4};
        QTest::newRow("held by other means, none recorded") << 1200 << 0 << -1 << QList<int>{1, 2, 3, 4};
        QTest::newRow("added before the position") << 2000 << 5 << 700 << QList<int>{5, 6, 1, 2, 3, 4, 5, 6};
    }
    void resumesFromTheRecordedPosition()
    {
        QFETCH(int, stored);
        QFETCH(int, recorded);
        QFETCH(int, insertedAt);
        QFETCH(QList<int>, pages);
        SyncFixture fixture;
        ScriptedMusicService& client = fixture.client();
        fillLibrary(client, 2000);
        storeSongs(client.songs.mid(0, stored));
        if (insertedAt >= 0) {
            for (int n = 0; n < 500; ++n) {
                Song song = librarySong(2000 + n);
                client.songs.insert(insertedAt + n, song);
            }
        }
        reportSongCount(client, client.songs.size());
        if (recorded > 0)
            SongSyncPosition::load(QStringLiteral("S1"), client.rowSectionKey()).save(recorded, 0);
        GlobalSettings::instance().dataFetch.incrementalSync = true;

        runTask(syncLibrary(service()));

        QList<int> asked;
        for (const SongQuery& q : client.songQueries)
            asked << q.page;
        QCOMPARE(asked, pages);
        QCOMPARE(client.songQueries.at(0).sortOptions, (QList<SortOption>{SortOption{Sort::recentAdd, false}}));
        QCOMPARE(fixture.count("song"), client.songs.size());
        // The next run goes on after the last full page.
        QCOMPARE(SongSyncPosition::load(QStringLiteral("S1"), client.rowSectionKey()).nextPage(),
                 int(client.songs.size() / 500) + 1);
    }

    // Songs that could not be read are not counted as held: the step stays open and the next
    // start asks for their page again, until they come.
    // The album and artist steps need no song row: their stored rows are read and their pages
    // asked for while the songs' last commit waits for the database, and every table ends as
    // the server's.
    void albumPagesTravelWhileTheSongsCommit()
    {
        SyncFixture fixture;
        ScriptedMusicService& client = fixture.client();
        fillLibrary(client, 1800);
        storeSongs(client.songs.mid(0, 1200));
        storeOldAlbumAndArtist(QStringLiteral("S1"));
        reportSongCount(client, client.songs.size());
        SongSyncPosition::load(QStringLiteral("S1"), client.rowSectionKey()).save(3, 0);
        GlobalSettings::instance().dataFetch.incrementalSync = true;
        // The database is held from the first song page on, until an album page and an artist
        // page were asked for (at most 10 s).
        const auto release = std::make_shared<QSemaphore>();
        const auto releasedInTime = std::make_shared<std::atomic_bool>(false);
        std::optional<QCoro::Task<>> held;
        client.onSongPage = [&](int) {
            if (!held)
                held.emplace(fixture.db->run<void>([release, releasedInTime](SqliteConnection&) {
                    *releasedInTime = release->tryAcquire(1, 10000);
                }));
        };
        bool albumsAsked = false;
        bool artistsAsked = false;
        const auto releaseOnceBothAsked = [&] {
            if (albumsAsked && artistsAsked)
                release->release();
        };
        client.onAlbumPage = [&](int page) {
            albumsAsked = albumsAsked || page == 1;
            if (page == 1)
                releaseOnceBothAsked();
        };
        client.onArtistPage = [&](int page) {
            artistsAsked = artistsAsked || page == 1;
            if (page == 1)
                releaseOnceBothAsked();
        };

        runTask(syncLibrary(service()), 30000);
        QVERIFY(held);
        runTask(std::move(*held));

        QVERIFY2(*releasedInTime, "the album or artist pages waited for the song commit");
        QCOMPARE(fixture.count("song"), 1800);
        QCOMPARE(fixture.itemIds("album", "item_id").size(), client.albums.size());
        QVERIFY(!fixture.itemIds("album", "item_id").contains("S1-gone-album"));
        QCOMPARE(fixture.count("artist"), client.artists.size());
        QVERIFY(runTask(SyncPhases::load(QStringLiteral("S1"), client.rowSectionKey())).allFinished());
    }

    // Once the songs are in, the album, artist and playlist steps run together: the artists and
    // the playlists' entries are asked for while the album pages are still out. A re-walk keeps
    // them one after the other.
    void listStepsRunTogetherAfterTheSongs_data()
    {
        QTest::addColumn<QString>("mirror");
        QTest::addColumn<bool>("together");
        QTest::newRow("first copy") << "empty" << true;
        QTest::newRow("incremental") << "held" << true;
        QTest::newRow("forced re-walk") << "forced" << false;
    }
    void listStepsRunTogetherAfterTheSongs()
    {
        QFETCH(QString, mirror);
        QFETCH(bool, together);
        SyncFixture fixture;
        ScriptedMusicService& client = fixture.client();
        fillLibrary(client, 1800);
        client.playlists = {playlist("p1", 2)};
        client.playlistSongs.insert("p1", entries({client.songs.at(3), client.songs.at(1500)}));
        GlobalSettings::instance().dataFetch.incrementalSync = true;
        if (mirror != QLatin1String("empty")) {
            storeSongs(client.songs.mid(0, 1200));
            SongSyncPosition::load(QStringLiteral("S1"), client.rowSectionKey()).save(3, 0);
        }
        bool artistsSeen = false;
        bool playlistsSeen = false;
        bool albumsHeld = false;
        client.albumPagesHeldUntil = [&] {
            artistsSeen = artistsSeen || !client.artistQueries.isEmpty();
            playlistsSeen = playlistsSeen || client.maxPlaylistsInFlight > 0;
            albumsHeld = albumsHeld || !(artistsSeen && playlistsSeen);
            return !together || (artistsSeen && playlistsSeen);
        };

        runTask(syncLibrary(service(), nullptr, mirror == QLatin1String("forced")), 30000);

        QCOMPARE(artistsSeen, together);
        QCOMPARE(playlistsSeen, together);
        QVERIFY2(!together || albumsHeld, "the album pages were not held");
        QCOMPARE(fixture.count("song"), 1800);
        QCOMPARE(fixture.itemIds("album", "item_id").size(), client.albums.size());
        QCOMPARE(fixture.count("artist"), client.artists.size());
        QCOMPARE(fixture.count("song_list_relation", true), 2);
        QVERIFY(runTask(SyncPhases::load(QStringLiteral("S1"), client.rowSectionKey())).allFinished());
    }

    // A first copy's playlists are read and stored while its song pages are walked, once it
    // has read songs: after the walk each of their writes would wait behind a move of the
    // staged songs or a build of a list index, which take longer the larger the library. Here
    // the third pass of song pages answers only once the playlist step has ended.
    void firstCopyStoresItsPlaylistsBesideTheSongPages()
    {
        SyncFixture fixture;
        ScriptedMusicService& client = fixture.client();
        fillLibrary(client, 3000);
        client.playlists = {playlist("p1", 2), playlist("p2", 0)};
        client.playlistSongs.insert("p1", entries({client.songs.at(3), client.songs.at(2900)}));
        client.playlistSongs.insert("p2", entries({client.songs.at(7)}));
        EventTrail events;
        bool playlistsStored = false;
        client.songPagesHeldUntil = [&](int page) {
            playlistsStored = playlistsStored || events.runningOf(BackgroundTaskType::loadingSongList).contains(false);
            return page < 5 || playlistsStored;
        };

        runTask(syncLibrary(service()), 30000);

        QVERIFY2(playlistsStored, "the playlists waited for the song pages");
        QCOMPARE(fixture.count("song"), 3000);
        // Each entry names a song of the walk, stored with its folder.
        const SqlRows stored = runTask(fixture.db->rawQuery(QStringLiteral(
            "SELECT count(*) AS n FROM song_list_relation r JOIN song s ON s._id = r.song_id JOIN folder f ON f._id = s.folder_id")));
        QCOMPARE(stored.first().value(QStringLiteral("n")).toLongLong(), 3);
        QVERIFY(runTask(SyncPhases::load(QStringLiteral("S1"), client.rowSectionKey())).allFinished());
    }

    // A song step that fails once its pages were read (here the second walk a change before
    // the recorded position asks for) stops the album step started beside it; the next run
    // still ends with the server's rows.
    void songFailureAfterThePagesEndsTheAlbumsBeside()
    {
        SyncFixture fixture;
        ScriptedMusicService& client = fixture.client();
        fillLibrary(client, 2000);
        client.pageDelayMs = 20;
        storeSongs(client.songs);
        for (int n = 0; n < 500; ++n)
            client.songs.insert(700 + n, librarySong(2000 + n));
        reportSongCount(client, client.songs.size());
        SongSyncPosition::load(QStringLiteral("S1"), client.rowSectionKey()).save(5, 0);
        GlobalSettings::instance().dataFetch.incrementalSync = true;
        client.failingSongPages = {1};

        QVERIFY_THROWS_EXCEPTION(std::exception, runTask(syncLibrary(service()), 30000));
        QVERIFY(!service().syncId);
        QVERIFY(!runTask(SyncPhases::load(QStringLiteral("S1"), client.rowSectionKey())).allFinished());

        client.failingSongPages.clear();
        runTask(syncLibrary(service()), 30000);
        QCOMPARE(fixture.count("song"), client.songs.size());
        QCOMPARE(fixture.itemIds("album", "item_id").size(), client.albums.size());
        QVERIFY(runTask(SyncPhases::load(QStringLiteral("S1"), client.rowSectionKey())).allFinished());
    }

    void unreadableSongsAreAskedForAgain()
    {
        SyncFixture fixture;
        ScriptedMusicService& client = fixture.client();
        fillLibrary(client, 1400);
        reportSongCount(client, 1400);
        // Page 2 comes one song short, as when a reader leaves one out.
        client.unreadableOnPage = {{2, 1}};
        LogCapture logs;

        runTask(syncLibrary(service()));
        QCOMPARE(fixture.count("song"), 1399);
        const SongSyncPosition after = SongSyncPosition::load(QStringLiteral("S1"), client.rowSectionKey());
        QCOMPARE(after.nextPage(), 2);
        QCOMPARE(after.unreadable(), qint64(1));
        QVERIFY2(logs.contains(QStringLiteral("1 could not be read"), true), qPrintable(logs.dump()));
        QVERIFY(!runTask(SyncPhases::load(QStringLiteral("S1"), client.rowSectionKey())).finished(QStringLiteral("songs")));
        QVERIFY(runTask(SyncPhases::load(QStringLiteral("S1"), client.rowSectionKey())).finished(QStringLiteral("playlists")));

        // The server now answers the song: the next start (incremental sync off) fetches from page 2.
        client.unreadableOnPage = {};
        client.songQueries.clear();
        runTask(syncLibrary(service()));
        QCOMPARE(client.songQueries.first().page, 2);
        QCOMPARE(fixture.count("song"), 1400);
        QVERIFY(runTask(SyncPhases::load(QStringLiteral("S1"), client.rowSectionKey())).allFinished());
    }

    // A list step that meets an item it cannot read keeps that item's row, and the rows of the
    // items the server no longer lists go only when every unreadable item was named by its id;
    // the step stays open, so the next synchronisation runs it again, and only it. The end of
    // the synchronisation tells how many items were left out.
    void unreadableItemsKeepWhatTheMirrorHolds_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<bool>("named");
        for (const char* step : {"albums", "artists", "playlists"}) {
            QTest::addRow("%s, named by their id", step) << QString::fromLatin1(step) << true;
            QTest::addRow("%s, without an id", step) << QString::fromLatin1(step) << false;
        }
    }
    void unreadableItemsKeepWhatTheMirrorHolds()
    {
        QFETCH(QString, step);
        QFETCH(bool, named);
        SyncFixture fixture;
        ScriptedMusicService& client = fixture.client();
        fillLibrary(client, 120);
        client.playlists = {playlist("p1", 2), playlist("p2", 1), playlist("p3", 1)};
        client.playlistSongs.insert("p1", entries({client.songs.at(3), client.songs.at(7)}));
        client.playlistSongs.insert("p2", entries({client.songs.at(5)}));
        client.playlistSongs.insert("p3", entries({client.songs.at(9)}));
        runTask(syncLibrary(service()));
        QVERIFY(runTask(SyncPhases::load(QStringLiteral("S1"), client.rowSectionKey())).allFinished());

        // The server drops one item of the list and sends another that cannot be read.
        const QString table = step == QLatin1String("albums") ? QStringLiteral("album")
            : step == QLatin1String("artists")                 ? QStringLiteral("artist")
                                                               : QStringLiteral("song_list");
        QString unreadable;
        QString dropped;
        if (step == QLatin1String("albums")) {
            unreadable = client.albums.at(1).id;
            dropped = client.albums.takeLast().id;
        } else if (step == QLatin1String("artists")) {
            unreadable = client.artists.at(1).itemId;
            dropped = client.artists.takeLast().itemId;
        } else {
            unreadable = QStringLiteral("p1");
            dropped = client.playlists.takeLast().itemId;
        }
        client.unreadableItems = {unreadable};
        client.unreadableWithoutIds = !named;
        QList<LibrarySyncEndedEvent> ended;
        QObject owner;
        auto subscription = appEventBus().on<LibrarySyncEndedEvent>(&owner, [&](const LibrarySyncEndedEvent& e) { ended << e; });
        runTask(syncLibrary(service(), nullptr, true));
        processEvents();

        const QStringList held = fixture.itemIds(table, QStringLiteral("item_id"));
        QVERIFY2(held.contains(unreadable), "the unreadable item's row went");
        QCOMPARE(held.contains(dropped), !named);
        // The unreadable playlist's entries stay with it.
        QCOMPARE(fixture.count("song_list_relation", true), named && step == QLatin1String("playlists") ? 3 : 4);
        SyncPhases phases = runTask(SyncPhases::load(QStringLiteral("S1"), client.rowSectionKey()));
        for (const QString& phase : SyncPhases::all())
            QCOMPARE(phases.finished(phase), phase != step);
        QCOMPARE(ended.size(), 1);
        QCOMPARE(ended.first().unreadableItems, qint64(1));
        QVERIFY(!ended.first().failed);

        // The item reads again: the next synchronisation runs that step alone and finishes.
        client.unreadableItems.clear();
        client.songQueries.clear();
        client.albumQueries.clear();
        client.artistQueries.clear();
        runTask(syncLibrary(service()));
        QVERIFY(client.songQueries.isEmpty());
        QCOMPARE(!client.albumQueries.isEmpty(), step == QLatin1String("albums"));
        QCOMPARE(!client.artistQueries.isEmpty(), step == QLatin1String("artists"));
        QVERIFY(!fixture.itemIds(table, QStringLiteral("item_id")).contains(dropped));
        QVERIFY(fixture.itemIds(table, QStringLiteral("item_id")).contains(unreadable));
        QVERIFY(runTask(SyncPhases::load(QStringLiteral("S1"), client.rowSectionKey())).allFinished());
        QCOMPARE(ended.size(), 2);
        QCOMPARE(ended.last().unreadableItems, qint64(0));
    }

    // A forced sync over a held library reads every page but writes only the songs that
    // changed, and drops those the server no longer lists; playlist entries already held are
    // not written again.
    // A forced sync reads every list again but writes only the rows that changed, and drops
    // the ones the server no longer lists; the rows it leaves are exactly the server's.
    void forcedSyncWritesOnlyWhatChanged_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column");  // of the edited row
        QTest::addColumn<qint64>("rowsAfter");
        QTest::newRow("songs") << "song" << "title" << qint64(1199);
        QTest::newRow("albums") << "album" << "title" << qint64(99);
        QTest::newRow("artists") << "artist" << "name" << qint64(33);
    }
    void forcedSyncWritesOnlyWhatChanged()
    {
        QFETCH(QString, table);
        QFETCH(QString, column);
        QFETCH(qint64, rowsAfter);
        SyncFixture fixture;
        ScriptedMusicService& client = fixture.client();
        fillLibrary(client, 1200);
        client.playlists = {playlist("p1", 3)};
        client.playlistSongs.insert("p1", entries({client.songs.at(0), client.songs.at(1), client.songs.at(2)}));
        runTask(syncLibrary(service(), nullptr, true));
        QCOMPARE(fixture.count("song"), 1200);
        runTask(fixture.db->execute(QStringLiteral("CREATE TEMP TABLE row_writes (kind TEXT)")));
        for (const char* kind : {"INSERT", "UPDATE", "DELETE"})
            runTask(fixture.db->execute(QStringLiteral("CREATE TEMP TRIGGER written_%1 AFTER %1 ON main.%2 BEGIN "
                                                       "INSERT INTO row_writes VALUES ('%1'); END")
                                            .arg(QLatin1String(kind), table)));

        QString edited;
        if (table == QLatin1String("song")) {
            client.songs[7].title = QStringLiteral("Edited 7");
            client.songs[900].title = QStringLiteral("Edited 900");
            client.songs.removeAt(1100);
            edited = client.songs[7].id;
        } else if (table == QLatin1String("album")) {
            client.albums[7].title = QStringLiteral("Edited 7");
            client.albums[90].title = QStringLiteral("Edited 90");
            client.albums.removeAt(60);
            edited = client.albums[7].id;
        } else {
            client.artists[7].name = QStringLiteral("Edited 7");
            client.artists[30].name = QStringLiteral("Edited 30");
            client.artists.removeAt(20);
            edited = client.artists[7].itemId;
        }
        reportSongCount(client, client.songs.size());
        runTask(syncLibrary(service(), nullptr, true));

        const auto writes = [&](const QString& kind) {
            return runTask(fixture.db->rawQuery(QStringLiteral("SELECT count(*) AS n FROM row_writes WHERE kind = ?"), {kind}))
                .first()
                .value(QStringLiteral("n"))
                .toLongLong();
        };
        QCOMPARE(writes(QStringLiteral("UPDATE")), qint64(2));
        QCOMPARE(writes(QStringLiteral("DELETE")), qint64(1));
        QCOMPARE(writes(QStringLiteral("INSERT")), qint64(0));
        QCOMPARE(fixture.count(table), rowsAfter);
        QCOMPARE(runTask(fixture.db->rawQuery(QStringLiteral("SELECT %1 FROM %2 WHERE item_id = ?").arg(column, table), {edited}))
                     .first()
                     .value(column)
                     .toString(),
                 QStringLiteral("Edited 7"));
    }

    void decisions_data()
    {
        QTest::addColumn<bool>("incremental");
        QTest::addColumn<int>("local");
        QTest::addColumn<int>("onServer");
        QTest::addColumn<int>("reported");  // the scan status's count; -1: none
        QTest::addColumn<bool>("force");
        QTest::addColumn<int>("songsAfter");
        QTest::addColumn<QString>("log");
        QTest::newRow("incremental off, empty mirror: copied") << false << 0 << 20 << 20 << false << 20 << "服务器数据同步完成";
        QTest::newRow("incremental off, partial mirror: read again") << false << 10 << 20 << 20 << false << 20
                                                                      << "The mirror holds 10 songs where the server lists 20: reading the server's list again";
        QTest::newRow("mirror holds as many") << true << 20 << 20 << 20 << false << 20 << "服务端歌曲数量少于本地歌曲数量，无需同步";
        // An optional count that is missing or 0 says nothing about an empty mirror.
        QTest::newRow("no scan count, empty mirror: copied") << true << 0 << 20 << -1 << false << 20 << "服务器数据同步完成";
        QTest::newRow("count 0, empty mirror: copied") << false << 0 << 20 << 0 << false << 20 << "服务器数据同步完成";
        QTest::newRow("no scan count, mirror held") << true << 10 << 20 << -1 << false << 10
                                                    << "服务端歌曲数量少于本地歌曲数量，无需同步";
        QTest::newRow("forced: section emptied first") << false << 20 << 5 << 5 << true << 5 << "服务器数据同步完成";
    }
    void decisions()
    {
        QFETCH(bool, incremental);
        QFETCH(int, local);
        QFETCH(int, onServer);
        QFETCH(int, reported);
        QFETCH(bool, force);
        QFETCH(int, songsAfter);
        QFETCH(QString, log);
        SyncFixture fixture;
        ScriptedMusicService& client = fixture.client();
        fillLibrary(client, onServer);
        reportSongCount(client, reported >= 0 ? std::optional<qint64>(reported) : std::nullopt);
        QList<Song> stored;
        for (int n = 0; n < local; ++n) {
            Song song = librarySong(n);
            song.id = QStringLiteral("old%1").arg(n);
            stored << song;
        }
        storeSongs(stored);
        GlobalSettings::instance().dataFetch.incrementalSync = incremental;
        LogCapture logs;

        runTask(syncLibrary(service(), nullptr, force));
        QCOMPARE(fixture.count("song"), songsAfter);
        QVERIFY2(logs.contains(log), qPrintable(logs.dump()));
        QVERIFY(!service().syncId);
        if (force)
            QCOMPARE(client.songQueries.first().sortOptions, (QList<SortOption>{SortOption{Sort::title, true}}));
    }

    // Where the counts cannot decide, the server's change mark does: a mark that moved since
    // the last synchronisation copies the library again; the first mark seen is only noted.
    void changeMarkDecidesWhenTheCountsCannot_data()
    {
        QTest::addColumn<int>("reported");        // the scan status's count; -1: none
        QTest::addColumn<QString>("stored");      // "" for none
        QTest::addColumn<QString>("current");     // "" for none
        QTest::addColumn<int>("songsAfter");
        QTest::addColumn<QString>("storedAfter");
        QTest::newRow("no count, mark moved: copied again") << -1 << "a1" << "a2" << 12 << "a2";
        QTest::newRow("equal counts, mark moved: copied again") << 10 << "a1" << "a2" << 12 << "a2";
        QTest::newRow("no count, same mark: kept") << -1 << "a1" << "a1" << 10 << "a1";
        QTest::newRow("first mark: noted, kept") << -1 << "" << "a2" << 10 << "a2";
        QTest::newRow("no mark on the server: kept") << -1 << "a1" << "" << 10 << "a1";
        // counts that differ decide without the mark: the list is read again
        QTest::newRow("fewer on the server: read again") << 5 << "a1" << "a2" << 12 << "a2";
    }
    void changeMarkDecidesWhenTheCountsCannot()
    {
        QFETCH(int, reported);
        QFETCH(QString, stored);
        QFETCH(QString, current);
        QFETCH(int, songsAfter);
        QFETCH(QString, storedAfter);
        SyncFixture fixture;
        ScriptedMusicService& client = fixture.client();
        fillLibrary(client, 12);
        reportSongCount(client, reported >= 0 ? std::optional<qint64>(reported) : std::nullopt);
        if (!current.isEmpty())
            client.changeMark = current;
        QList<Song> held;
        for (int n = 0; n < 10; ++n)
            held << librarySong(n);
        storeSongs(held);
        const QString serverId = fixture.server->id();
        const QString section = client.rowSectionKey();
        if (!stored.isEmpty())
            storeLibraryChangeMark(serverId, section, stored);
        GlobalSettings::instance().dataFetch.incrementalSync = false;

        runTask(syncLibrary(service()));
        QCOMPARE(fixture.count("song"), songsAfter);
        QCOMPARE(storedLibraryChangeMark(serverId, section).value_or(QString()), storedAfter);
    }

    void directModeOnlyRefreshesTheStatus()
    {
        SyncFixture fixture;
        fixture.server->directMode = true;
        ScriptedMusicService& client = fixture.client();
        fillLibrary(client, 30);
        EventTrail events;
        LogCapture logs;
        runTask(syncLibrary(service(), nullptr, true));
        events.drain();
        QVERIFY(logs.contains(QStringLiteral("服务器状态同步完成")));
        QVERIFY(client.songQueries.isEmpty());
        QCOMPARE(fixture.count("song"), 0);
        QCOMPARE(fixture.server->info->scanStatus->count, std::optional<qint64>(30));
        QCOMPARE(events.runningOf(BackgroundTaskType::getServerStatus), (QList<bool>{true, false}));
        QCOMPARE(events.runningOf(BackgroundTaskType::loadingData), (QList<bool>{true, false}));
        QVERIFY(!service().syncId);
    }

    void guards_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<QString>("log");
        QTest::newRow("running") << "running" << "同步数据任务正在进行或当前处于离线模式";
        QTest::newRow("offline") << "offline" << "同步数据任务正在进行或当前处于离线模式";
        QTest::newRow("no server") << "no server" << "未选择服务器或服务器未连接";
    }
    void guards()
    {
        QFETCH(QString, situation);
        QFETCH(QString, log);
        SyncFixture fixture;
        fillLibrary(fixture.client(), 10);
        if (situation == "running")
            service().syncId = QStringLiteral("runningid0");
        if (situation == "offline")
            NetworkState::instance().setOfflineMode(true);
        if (situation == "no server")
            fixture.config->currentServerId = QStringLiteral("nobody");
        LogCapture logs;
        runTask(syncLibrary(service(), nullptr, true));
        NetworkState::instance().setOfflineMode(false);
        QVERIFY2(logs.contains(log), qPrintable(logs.dump()));
        QVERIFY(fixture.client().songQueries.isEmpty());
        if (situation == "running")
            QCOMPARE(service().syncId, std::optional<QString>(QStringLiteral("runningid0")));
    }

    void albumPageFailureKeepsTheStoredAlbums()
    {
        SyncFixture fixture;
        ScriptedMusicService& client = fixture.client();
        fillLibrary(client, 1200 * 12);  // 1200 albums: a second album pass
        client.songs.clear();
        client.failingAlbumPages = {3};
        storeOldAlbumAndArtist(QStringLiteral("S1"));
        EventTrail events;
        LogCapture logs;

        bool raised = false;
        try {
            runTask(syncLibrary(service(), nullptr, true));
        } catch (const std::exception&) {
            raised = true;
        }
        events.drain();
        QVERIFY(raised);
        QVERIFY2(fixture.itemIds("album", "item_id").contains("S1-gone-album"), "no clean-up after a failed page");
        QCOMPARE(fixture.count("album"), 1001);
        QVERIFY(logs.contains(QStringLiteral("获取专辑数据失败："), true));
        QVERIFY(!service().syncId);
        QCOMPARE(events.runningOf(BackgroundTaskType::loadingData), (QList<bool>{true, false}));
        // The steps that ran beside the albums ended before the sync did.
        QCOMPARE(events.tasks.last().type, BackgroundTaskType::loadingData);
        for (const BackgroundTaskType step : {BackgroundTaskType::loadingAlbum, BackgroundTaskType::loadingArtist,
                                              BackgroundTaskType::loadingSongList}) {
            const QList<bool> running = events.runningOf(step);
            QVERIFY2(!running.isEmpty() && !running.last(), qPrintable(enumName(step)));
        }
    }

    void failingStepStillEndsTheSync_data()
    {
        QTest::addColumn<QString>("failing");
        QTest::newRow("song page") << "songs";
        QTest::newRow("artist page") << "artists";
    }
    void failingStepStillEndsTheSync()
    {
        QFETCH(QString, failing);
        SyncFixture fixture;
        ScriptedMusicService& client = fixture.client();
        fillLibrary(client, 600);
        if (failing == "songs")
            client.failingSongPages = {2};
        else
            client.failArtists = true;
        EventTrail events;
        LogCapture logs;
        QVERIFY_THROWS_EXCEPTION(std::exception, runTask(syncLibrary(service())));
        events.drain();
        QVERIFY(!service().syncId);
        QCOMPARE(events.runningOf(BackgroundTaskType::loadingData), (QList<bool>{true, false}));
        QVERIFY2(logs.contains(QStringLiteral("同步数据失败："), true), qPrintable(logs.dump()));
        // The small page cache of the writes does not outlive them.
        const auto cache = runTask(fixture.db->rawQuery(QStringLiteral("PRAGMA cache_size")));
        QCOMPARE(cache.value(0).value(QStringLiteral("cache_size")).toInt(), -kPageCacheKiB);

        // The next synchronisation is not refused.
        client.failingSongPages.clear();
        client.failArtists = false;
        runTask(syncLibrary(service(), nullptr, true));
        QCOMPARE(fixture.count("song"), 600);
        QVERIFY(logs.contains(QStringLiteral("服务器数据同步完成")));
    }

    void cancelStopsTheLoopsAtTheirNextTest()
    {
        SyncFixture fixture;
        ScriptedMusicService& client = fixture.client();
        fillLibrary(client, 1200);
        client.playlists = {playlist("p1", 1)};
        client.onSongPage = [](int page) {
            if (page == 1)
                service().cancelled = true;
        };
        LogCapture logs;
        runTask(syncLibrary(service()));
        QCOMPARE(logs.count(QStringLiteral("取消同步任务")), 3);  // songs, albums, playlists
        QCOMPARE(fixture.count("song"), 1000);
        QVERIFY(client.albumQueries.isEmpty());
        QVERIFY2(!client.artistQueries.isEmpty(), "the artist step has no cancel test");
        QCOMPARE(fixture.count("song_list"), 0);
        QVERIFY(logs.contains(QStringLiteral("服务器数据同步完成")));
        QVERIFY(!service().syncId);
    }

    void legacyLoginFetchesSongsAlbumByAlbum()
    {
        SyncFixture fixture;
        currentCredentials(*fixture.server)->legacyAuth = true;
        ScriptedMusicService& client = fixture.client();
        fillLibrary(client, 60);
        Song old = librarySong(1);
        old.id = QStringLiteral("old-song");
        storeSongs({old});
        LogCapture logs;
        runTask(syncLibrary(service(), nullptr, true));
        QVERIFY(logs.contains(QStringLiteral("服务器不支持直接获取歌曲数据")));
        QVERIFY(client.songQueries.isEmpty());
        QCOMPARE(client.albumSongRequests.size(), 5);
        QCOMPARE(fixture.count("song"), 60);
        QVERIFY(!fixture.itemIds("song", "item_id").contains("old-song"));
        const auto rows = runTask(fixture.db->rawQuery(QStringLiteral("SELECT DISTINCT sync_id FROM song")));
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().value("sync_id").toString().size(), 10);
    }

    // The playlists' entries are asked for a few at a time; the changes are told in the
    // listing's order whichever playlist answers first.
    void playlistsAreAskedTogetherAndToldInOrder()
    {
        SyncFixture fixture;
        ScriptedMusicService& client = fixture.client();
        fillLibrary(client, 24);
        QStringList listed;
        for (int n = 1; n <= 6; ++n) {
            listed << QStringLiteral("p%1").arg(n);
            client.playlists.append(playlist(listed.last(), 2));
            client.playlistSongs.insert(listed.last(), entries({client.songs.at(n), client.songs.at(n + 10)}));
        }
        client.playlistsHeldUntilInFlight = 4;
        client.playlistDelayMs.insert(QStringLiteral("p1"), 100);
        EventTrail events;

        runTask(syncLibrary(service()));
        events.drain();

        QCOMPARE(client.maxPlaylistsInFlight, 4);
        QStringList told;
        for (const auto& event : std::as_const(events.playlists))
            told << event.playlist.itemId;
        QCOMPARE(told, listed);
        QCOMPARE(fixture.count("song_list_relation", true), 12);
        QCOMPARE(events.runningOf(BackgroundTaskType::loadingSongList).last(), false);
    }

    void standalonePlaylistStepWaitsForTheSync()
    {
        SyncFixture fixture;
        ScriptedMusicService& client = fixture.client();
        client.playlists = {playlist("p1", 2)};
        client.playlistSongs.insert("p1", entries({librarySong(1), librarySong(2)}));
        service().syncId = QStringLiteral("runningid0");
        LogCapture logs;
        runTask(syncPlaylists(service(), newSyncId(6)));
        QVERIFY(logs.contains(QStringLiteral("同步歌单任务正在进行")));
        QCOMPARE(fixture.count("song_list"), 0);

        service().syncId.reset();
        runTask(syncPlaylists(service(), newSyncId(6)));
        QCOMPARE(fixture.count("song_list"), 1);
        QVERIFY(!service().syncId);
    }

    void clearLastPlaylistForgetsTheQueue()
    {
        SyncFixture fixture;
        GlobalSettings::instance().storeLastPlaylist(QJsonObject{{"playMode", 1}});
        QVERIFY(PreferenceStore::instance().contains(QStringLiteral("last_playlist")));
        runTask(clearLastPlaylist());
        QVERIFY(!GlobalSettings::instance().lastPlaylist);
        QVERIFY(!PreferenceStore::instance().contains(QStringLiteral("last_playlist")));
    }
};

QTEST_GUILESS_MAIN(TestLibrarySync)
#include "tst_library_sync.moc"
