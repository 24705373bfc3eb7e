/*
 * Exercises the playlist and folder functions against a fixture database and a scripted server,
 * checking both what they return and which rows they leave behind. Every test creates its
 * DataFixture first, fills the tables through the save functions, then runs the call under test to
 * its end with runTask. The flag given to ScriptedService::make selects direct mode, and the
 * onGet... callbacks decide what the server answers or throws. State lasts within one test, so
 * later steps there often depend on rows stored by earlier ones.
 */
#include "database/folder_row.h"
#include "database/song_store.h"
#include "server/data/folder_data.h"
#include "server/data/playlist_data.h"
#include "server/data/playlist_relations.h"

#include "scripted_service.h"
#include "support/log_capture.h"
#include "support/run_task.h"

#include <QtTest>

using namespace velorin;
using namespace velorin::test;

namespace {

// The path and title are replaced after songOf has built the song, so the sort keys have to be
// computed afterwards. Swapping the steps would leave keys that belong to the old values.
SongRow songAt(const QString& id, const QString& path, const QString& title, MusicServerType kind = MusicServerType::subsonic,
    const QString& serverId = QStringLiteral("S1"))
{
    Song song = songOf(id, kind, serverId);
    song.path = path;
    song.title = title;
    computeSongSortKeys(song);
    return SongRow::fromServer(song);
}

// Folder rows come from the songs' paths and are saved first, then the songs themselves. A song at
// "/m/a.flac" yields two folders, "/" and "/m".
void storeWithFolders(QList<SongRow> rows)
{
    runTask(saveFoldersOfSongs(rows));
    runTask(saveSongs(rows));
}

// Flattens the mixed list into prefixed strings, so one comparison checks kind, identity and order
// together. Folders show their name but songs show their id, not their title: "folder:live",
// "song:1".
QStringList namesOf(const QList<FolderListItem>& items)
{
    QStringList names;
    for (const FolderListItem& item : items) {
        if (const FolderRow* folder = std::get_if<FolderRow>(&item))
            names << QStringLiteral("folder:") + folder->folderName;
        else
            names << QStringLiteral("song:") + std::get<SongRow>(item).id;
    }
    return names;
}

// The remove id is text even where a test fills it with a number. The list name and the remaining
// fixed text are the same in every relation built here, so lookups can only differ by list, song,
// index and remove id.
SongListRelationRow relation(const QString& list, const QString& song, const QString& removeId, qint64 index = 0)
{
    return SongListRelationRow{list, QStringLiteral("Mix"), song, QStringLiteral("t"), index, removeId};
}

} // namespace

// Qt Test runs each private slot as a separate test, except that a slot ending in _data supplies
// the rows for the slot of the same name without that suffix.
class TestPlaylistFolderData : public QObject {
    Q_OBJECT
private slots:
    void playlistsComeFromTheServerOnlyInDirectMode();
    void playlistDetailDeletesGonePlaylistsAndNeverReadsTheDatabase();
    void updateSongListChangesOnlyItsRow();
    void relationLookups();
    void folderListingOnTheServerForKindsThatListFolders_data();
    void folderListingOnTheServerForKindsThatListFolders();
    void storedTreeOpensTheCurrentServersTopFolder();
    void aKeywordNarrowsCaseSensitively();
    void relativePathsListEveryTopFolder();
    void deleteFoldersOfSectionKeepsOtherSections();
};

void TestPlaylistFolderData::playlistsComeFromTheServerOnlyInDirectMode()
{
    DataFixture fixture;
    // Both playlists have the id p1 and differ only by server, so a lookup or a replacement that
    // ignored the server would mix them up.
    runTask(saveSongLists({SongListRow::fromServer(playlistOf("p1", "Stored")),
        SongListRow::fromServer(playlistOf("p1", "Elsewhere", MusicServerType::subsonic, "S2"))}));

    auto offline = ScriptedService::make(MusicServerType::subsonic, false);
    const auto stored = runTask(playlistsExt(offline));
    QVERIFY(offline->calls.isEmpty());
    QCOMPARE(stored.size(), 1);
    QCOMPARE(stored.first().name, QStringLiteral("Stored"));

    LogCapture log;
    auto direct = ScriptedService::make(MusicServerType::subsonic, true);
    // An empty reply in direct mode does not wipe the stored playlists: the stored one is
    // returned, and nothing is logged as an error.
    direct->onGetPlaylists = [](int) { return pageOf(QList<Playlist>{}, 0, 1, 0); };
    QCOMPARE(runTask(playlistsExt(direct)).first().name, QStringLiteral("Stored"));
    QVERIFY(log.messages(LogLevel::error).isEmpty());

    // The reply renames p1 and adds p2. Afterwards S1 holds two stored playlists, while the p1 of
    // S2 keeps its name, so saving a reply touches the current server's rows only.
    direct->onGetPlaylists = [](int pageSize) {
        return pageOf(QList<Playlist>{playlistOf("p1", "Renamed"), playlistOf("p2", "New")}, 2, 1, pageSize);
    };
    const auto fresh = runTask(playlistsExt(direct));
    QCOMPARE(fresh.size(), 2);
    QCOMPARE(runTask(localPlaylists("default", "S1")).size(), 2);
    QCOMPARE(fixture.count("SELECT count(*) FROM song_list WHERE name = 'Elsewhere'"), 1);

    // A failing request is logged and answered from the database, which still holds the two
    // playlists saved by the previous step. The lambda spells out its return type because a body
    // that only throws would be deduced as void.
    direct->onGetPlaylists = [](int) -> PagedResult<Playlist> { throw ScriptedFailure("offline"); };
    QCOMPARE(runTask(playlistsExt(direct)).size(), 2);
    QVERIFY(log.contains("playlistsExt error: offline"));
}

void TestPlaylistFolderData::playlistDetailDeletesGonePlaylistsAndNeverReadsTheDatabase()
{
    DataFixture fixture;
    const SongListRow stored = SongListRow::fromServer(playlistOf("p1", "Stored"));
    runTask(saveSongLists({stored}));
    runTask(saveSongListRelations({relation(stored.listKey, "s", "1")}));
    auto server = ScriptedService::make(MusicServerType::subsonic, false);

    LogCapture log;
    // An exception and an empty answer both give nullopt to the caller. Only the exception is
    // expected to leave a log entry, so the log is what tells them apart.
    server->onGetPlaylist = [](const QString&) -> std::optional<Playlist> { throw ScriptedFailure("boom"); };
    QCOMPARE(runTask(playlistDetailExt(server, "p1")), std::nullopt);
    QVERIFY(log.contains("playlistDetailExt error: boom"));

    // An empty answer means the playlist is gone: its song_list row is deleted, but its song
    // relation stays, as the count of 1 shows.
    server->onGetPlaylist = [](const QString&) { return std::optional<Playlist>(); };
    QCOMPARE(runTask(playlistDetailExt(server, "p1")), std::nullopt);
    QCOMPARE(fixture.count("SELECT count(*) FROM song_list"), 0);
    QCOMPARE(fixture.count("SELECT count(*) FROM song_list_relation"), 1);

    // The detail is fetched from the server although direct mode is off, and a found playlist is
    // written back, so the row deleted a moment ago exists again under its new name.
    server->onGetPlaylist = [](const QString& id) { return std::optional<Playlist>(playlistOf(id, "Back")); };
    QCOMPARE(runTask(playlistDetailExt(server, "p1"))->name, QStringLiteral("Back"));
    QCOMPARE(fixture.count("SELECT count(*) FROM song_list WHERE name = 'Back'"), 1);
}

void TestPlaylistFolderData::updateSongListChangesOnlyItsRow()
{
    DataFixture fixture;
    SongListRow mine = SongListRow::fromServer(playlistOf("p1", "Mine"));
    runTask(saveSongLists({mine, SongListRow::fromServer(playlistOf("p1", "Theirs", MusicServerType::subsonic, "S2"))}));
    mine.songCount = 42;
    QCOMPARE(runTask(updateSongList(mine)), 1);
    // The query selects a column instead of a count, so the helper hands back the stored songCount
    // itself: 42 for the updated row, and 0 for the row with the same playlist id on S2.
    QCOMPARE(fixture.count("SELECT songCount FROM song_list WHERE server_id = 'S1'"), 42);
    QCOMPARE(fixture.count("SELECT songCount FROM song_list WHERE server_id = 'S2'"), 0);
}

void TestPlaylistFolderData::relationLookups()
{
    DataFixture fixture;
    const QString list = QStringLiteral("subsonic_S1_default_p1");
    const QString quoted = QStringLiteral("it's_a_key");
    QList<SongListRelationRow> rows;
    // Fourteen songs get the remove ids "0" to "13". The three rows added next are a key with an
    // apostrophe, a second song1 in the same list, and song1 in another list.
    for (int i = 0; i < 14; ++i)
        rows << relation(list, QStringLiteral("song%1").arg(i), QString::number(i), i);
    rows << relation(list, quoted, "20") << relation(list, "song1", "21")
         << relation(QStringLiteral("subsonic_S1_default_p2"), "song1", "0");
    runTask(saveSongListRelations(rows));

    QStringList range;
    // The range is numeric and includes both ends. Compared as text, "10" and "11" would sort
    // before "8" and the range would come back empty.
    for (const SongListRelationRow& r : runTask(relationsInRemoveIdRange(list, 8, 11)))
        range << r.removeId;
    QCOMPARE(range, (QStringList{"8", "9", "10", "11"}));
    // One song can hold several places in a list: song1 has the remove ids 1 and 21, and both are
    // returned. The next check counts lists instead of rows, so the three song1 rows give 2.
    QCOMPARE(runTask(removeIdsOfSongs(list, {"song1", "song10"})), (QStringList{"1", "10", "21"}));
    QCOMPARE(runTask(countSongListsWithSong("song1")), 2);
    QVERIFY(runTask(isSongInSongList(list, quoted)));
    runTask(removeSongsFromSongList(list, {quoted, "song2"}));
    QVERIFY(!runTask(isSongInSongList(list, quoted)));
    QVERIFY(!runTask(isSongInSongList(list, "song2")));
    QVERIFY(runTask(isSongInSongList(list, "song3")));

    runTask(saveLocalPlaylistOrder({LocalPlaylistRow{list, 1}, LocalPlaylistRow{"other", 2}}));
    QCOMPARE(runTask(localPlaylistRowById(list))->orderIndex, 1);
    QCOMPARE(runTask(localPlaylistRowById("none")), std::nullopt);

    // Deleting by list key removes all remaining relations of p1 and leaves the single song1 row
    // of p2.
    runTask(deleteSongListRelations(list));
    QCOMPARE(fixture.count("SELECT count(*) FROM song_list_relation"), 1);
}

void TestPlaylistFolderData::folderListingOnTheServerForKindsThatListFolders_data()
{
    QTest::addColumn<MusicServerType>("kind");
    QTest::addColumn<bool>("asksServer");
    QTest::newRow("emby") << MusicServerType::emby << true;
    QTest::newRow("plex") << MusicServerType::plex << true;
    QTest::newRow("audio station") << MusicServerType::audioStation << true;
    QTest::newRow("jellyfin reads the database") << MusicServerType::jellyfin << false;
}

void TestPlaylistFolderData::folderListingOnTheServerForKindsThatListFolders()
{
    QFETCH(MusicServerType, kind);
    QFETCH(bool, asksServer);
    DataFixture fixture;
    auto server = ScriptedService::make(kind, true);
    // The reply mixes folders and songs on purpose, since the listing must keep the server's
    // order. The assertion checks that the folder filter arrives as the requested folder id.
    server->onGetFolderItems = [kind](int page, std::optional<QString> folderId, int pageSize) {
        Folder a{enumName(kind), "S1", "default", "f1", "Rock", "/m/Rock"};
        Folder b{enumName(kind), "S1", "default", "f2", "Jazz", "/m/Jazz"};
        QList<FolderEntry> entries{a, songOf("1", kind), b, songOf("2", kind), songOf("3", kind)};
        Q_ASSERT(folderId == QStringLiteral("top"));
        return pageOf(entries, 5, page, pageSize);
    };

    const auto result = runTask(foldersExt(server, QList<FilterItem>{{FilterType::folder, "top"}}, 1, 50));

    QCOMPARE(server->callCount("getFolderItems"), asksServer ? 1 : 0);
    if (asksServer) {
        QCOMPARE(namesOf(result.items), (QStringList{"folder:Rock", "song:1", "folder:Jazz", "song:2", "song:3"}));
        QCOMPARE(fixture.count("SELECT count(*) FROM song"), 3);
        // Only the songs' own path folders are stored, not the listed ones.
        QCOMPARE(fixture.count("SELECT count(*) FROM folder WHERE _id IN ('f1', 'f2')"), 0);
        QCOMPARE(std::get<FolderRow>(result.items[0]).folderNameAlpha, std::optional<QString>("rock"));
    } else {
        // Jellyfin is answered from the database, and nothing was stored in it, so the result is
        // empty even though the scripted server has entries ready.
        QVERIFY(result.items.isEmpty());
    }
}

void TestPlaylistFolderData::storedTreeOpensTheCurrentServersTopFolder()
{
    DataFixture fixture;
    // Another server's tree sorts first by name.
    storeWithFolders({songAt("x", "/a/x.flac", "X", MusicServerType::subsonic, "S0")});
    // S1: "/" holds only "/music", which holds only "/music/pop" with two songs and a sub-folder.
    storeWithFolders({songAt("1", "/music/pop/one.flac", "One"), songAt("2", "/music/pop/two.flac", "Two"),
        songAt("3", "/music/pop/live/three.flac", "Three")});
    auto server = ScriptedService::make(MusicServerType::subsonic, false);

    // Without a folder filter, the listing starts at the top and goes down through folders that
    // hold just one sub-folder. It passes "/" and "/music" and stops at "pop", which has songs of
    // its own.
    const auto listing = runTask(localFolderListing(server, std::nullopt));
    QVERIFY(listing);
    QCOMPARE(listing->serverId, QStringLiteral("S1"));
    QCOMPARE(listing->folderName, QStringLiteral("pop"));

    const auto page = runTask(foldersExt(server, std::nullopt, 1, 0));
    QCOMPARE(namesOf(page.items), (QStringList{"folder:live", "song:1", "song:2"}));
    QCOMPARE(page.total, std::optional<qint64>(0));

    // An unknown folder id, and a server without stored folders such as S9, give nullopt rather
    // than falling back to another tree.
    QCOMPARE(runTask(localFolderListing(server, QList<FilterItem>{{FilterType::folder, "no such folder"}})), std::nullopt);
    QVERIFY(runTask(localFolderListing(ScriptedService::make(MusicServerType::subsonic, false, "S9"), std::nullopt)) == std::nullopt);
}

void TestPlaylistFolderData::aKeywordNarrowsCaseSensitively()
{
    DataFixture fixture;
    storeWithFolders({songAt("1", "/m/Love/a.flac", "Love Song"), songAt("2", "/m/b.flac", "love me"),
        songAt("3", "/m/Other/c.flac", "Other"), songAt("4", "/m/d.flac", "Lovely")});
    auto server = ScriptedService::make(MusicServerType::subsonic, false);

    // The listing opens at "/m" and the keyword filters its direct entries only. "love me" fails
    // on its lower-case l, and "Love Song" is missing because it lies inside the folder Love.
    const auto page = runTask(foldersExt(server, QList<FilterItem>{{FilterType::keyword, "Love"}}, 1, 0));

    QCOMPARE(namesOf(page.items), (QStringList{"folder:Love", "song:4"}));
}

void TestPlaylistFolderData::relativePathsListEveryTopFolder()
{
    DataFixture fixture;
    // Paths relative to the library, as some servers send them: one top folder per artist.
    storeWithFolders({songAt("1", "Beta/one.flac", "One"), songAt("2", "Alpha/Live/two.flac", "Two"),
        songAt("3", "Gamma/three.flac", "Three")});
    auto server = ScriptedService::make(MusicServerType::subsonic, false);

    // With several top folders there is no single one to enter, so the folders themselves are
    // listed by name, though Beta was stored first.
    const auto page = runTask(foldersExt(server, std::nullopt, 1, 0));
    QCOMPARE(namesOf(page.items), (QStringList{"folder:Alpha", "folder:Beta", "folder:Gamma"}));

    const auto narrowed = runTask(foldersExt(server, QList<FilterItem>{{FilterType::keyword, "Be"}}, 1, 0));
    QCOMPARE(namesOf(narrowed.items), (QStringList{"folder:Beta"}));

    // Alpha holds only the folder Live, so opening Alpha by its id goes straight down to the song
    // in Live instead of showing one lone folder.
    const auto alpha = runTask(foldersExt(server, QList<FilterItem>{{FilterType::folder, std::get<FolderRow>(page.items.first()).id.value()}}, 1, 0));
    QCOMPARE(namesOf(alpha.items), (QStringList{"song:2"}));
}

void TestPlaylistFolderData::deleteFoldersOfSectionKeepsOtherSections()
{
    DataFixture fixture;
    // This song is built without songAt, which has no section parameter. Both songs lie in "/m",
    // and each section has its own rows for "/" and "/m", hence 2 deleted and 2 kept.
    Song other = songOf("2", MusicServerType::subsonic, "S1", "other");
    other.path = QStringLiteral("/m/b.flac");
    storeWithFolders({songAt("1", "/m/a.flac", "A"), SongRow::fromServer(other)});
    QCOMPARE(runTask(deleteFoldersOfSection("default", "S1")), 2);
    QCOMPARE(fixture.count("SELECT count(*) FROM folder WHERE section_id = 'other'"), 2);
}

// Runs without a GUI application. The moc file has to be included below because the Q_OBJECT class
// is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestPlaylistFolderData)
#include "tst_playlist_folder_data.moc"
