/*
 * Builds and tears down the process-wide state that a sync test runs in, and generates a library
 * whose songs, albums and artists refer to each other by number. SyncFixture enters the run,
 * registers the scripted clients, then makes server S1 current; its destructor undoes this through
 * leaveFreshRun. The store, settings, network state, sync service, database and manager are shared
 * by the whole process, so each run has to reset them. EventTrail listens on the program's event
 * bus and sorts out what was posted there.
 */
#include "sync_fixture.h"

#include "base/event_bus.h"
#include "base/network_state.h"
#include "database/schema.h"
#include "model/record_identity.h"
#include "server/config/server_config_list.h"
#include "server/sync/library_sync_service.h"
#include "settings/global_settings.h"
#include "settings/preference_store.h"
#include "support/run_task.h"

#include <QDir>

namespace velorin::test {

std::unique_ptr<MusicServiceConfig> emptyTestConfiguration()
{
    MusicServiceConfig::Identity identity{QStringLiteral("dev123"), QStringLiteral("Velorin"), QStringLiteral("1.0.0"),
                                          QStringLiteral("pc"), QStringLiteral("Linux"), QStringLiteral("pc")};
    return std::make_unique<MusicServiceConfig>(identity, std::nullopt, std::vector<std::shared_ptr<ServerConfig>>{});
}

std::shared_ptr<Database> enterFreshRun(const TempAppFolder& folder, const std::function<void(const QString& path)>& writeFile)
{
    PreferenceStore::instance().open(QDir(folder.support()).filePath(QStringLiteral("preferences.json")));
    GlobalSettings::instance().reset();
    NetworkState::instance().setOfflineMode(false);
    NetworkState::instance().onConnectivityChanged({ConnectivityType::ethernet});
    // A new object replaces whatever sync state an earlier test left in the process.
    librarySyncService() = LibrarySyncService{};
    // The writer runs before openDatabase, so the program opens the file it left, for instance one
    // for an upgrade test. The folder is made first, so the writer need not do it.
    if (writeFile) {
        QDir().mkpath(folder.support());
        writeFile(databaseFilePath());
    }
    auto db = runTask(openDatabase());
    setAppDatabase(db);
    return db;
}

void leaveFreshRun()
{
    librarySyncService() = LibrarySyncService{};
    setAppDatabase(nullptr);
    PreferenceStore::instance().close();
    // The manager keeps a pointer to the configuration: give it one that outlives every fixture.
    static const auto spare = emptyTestConfiguration();
    musicServiceManager().loadConfig(*spare);
}

SyncFixture::SyncFixture(MusicServerType kind, const std::function<void(const QString& path)>& writeFile)
{
    db = enterFreshRun(folder, writeFile);
    registerScriptedServices();
    // The hook is a process-wide static: a script set by an earlier test would otherwise be
    // applied to this fixture's client as well.
    scriptForNewClients() = nullptr;
    config = emptyTestConfiguration();
    auto credentials = std::make_shared<ServerCredentials>();
    credentials->username = QStringLiteral("ann");
    credentials->password = QStringLiteral("pw");
    ServerConfig::Options options;
    options.id = QStringLiteral("S1");
    server = ServerConfig::create(kind, {HostInfo{QStringLiteral("http://127.0.0.1:9/"), true}}, {credentials}, options);
    // The scripted factories are registered by now, which client() relies on: scripted() casts the
    // server's client to ScriptedMusicService with a static cast.
    addServer(*config, server, true);
    musicServiceManager().loadConfig(*config);
}

SyncFixture::~SyncFixture()
{
    db.reset();
    leaveFreshRun();
}

qint64 SyncFixture::count(const QString& table, bool allServers) const
{
    const QString sql = QStringLiteral("SELECT count(*) AS n FROM ") + table
                        + (allServers ? QString() : QStringLiteral(" WHERE server_id = 'S1'"));
    return runTask(db->rawQuery(sql)).first().value(QStringLiteral("n")).toLongLong();
}

QStringList SyncFixture::itemIds(const QString& table, const QString& idColumn) const
{
    QStringList ids;
    // The table and column names go into the SQL as they are, so they must be plain identifiers
    // from the test itself.
    for (const auto& row : runTask(db->rawQuery(QStringLiteral("SELECT %1 AS id FROM %2 WHERE server_id = 'S1'")
                                                    .arg(idColumn, table))))
        ids << row.value(QStringLiteral("id")).toString();
    // Sorted as text, not by number: s10 comes before s2, and an expected list must follow that
    // order.
    ids.sort();
    return ids;
}

namespace {

template <class R>
R libraryRecord(const QString& serverId)
{
    // Records carry the kind "subsonic" whatever kind the fixture's server was created with.
    return recordWithIdentity<R>(QStringLiteral("subsonic"), serverId, QStringLiteral("default"));
}

} // namespace

Song librarySong(int n, const QString& serverId)
{
    auto song = libraryRecord<Song>(serverId);
    song.id = QStringLiteral("s%1").arg(n);
    song.title = QStringLiteral("Song %1").arg(n);
    // Whole-number division ties the records together: song 40 falls in album 3 (songs 36 to 47),
    // and album 3 belongs to artist 1 (albums 3 to 5), so its path is "Artist 1/Album 3/40.mp3".
    const int album = n / 12;
    song.album = QStringLiteral("Album %1").arg(album);
    song.albumId = QStringLiteral("al%1").arg(album);
    const int artist = album / 3;
    song.artists = {QStringLiteral("Artist %1").arg(artist)};
    song.artistIds = {QStringLiteral("ar%1").arg(artist)};
    song.type = QStringLiteral("music");
    song.duration = 200;
    // One second per number gives every song its own creation time, so ordering by it is the same
    // as ordering by n.
    song.createTime = QDateTime(QDate(2024, 1, 1), QTime(0, 0)).addSecs(n);
    song.path = QStringLiteral("Artist %1/Album %2/%3.mp3").arg(artist).arg(album).arg(n);
    return song;
}

Album libraryAlbum(int n, const QString& serverId)
{
    auto album = libraryRecord<Album>(serverId);
    album.id = QStringLiteral("al%1").arg(n);
    album.title = QStringLiteral("Album %1").arg(n);
    album.createdTime = QDateTime(QDate(2024, 1, 1), QTime(0, 0)).addSecs(n);
    return album;
}

Artist libraryArtist(int n, const QString& serverId)
{
    auto artist = libraryRecord<Artist>(serverId);
    artist.itemId = QStringLiteral("ar%1").arg(n);
    artist.name = QStringLiteral("Artist %1").arg(n);
    return artist;
}

void fillLibrary(ScriptedMusicService& client, int count, const QString& serverId)
{
    client.songs.clear();
    client.albums.clear();
    client.artists.clear();
    for (int n = 0; n < count; ++n)
        client.songs.append(librarySong(n, serverId));
    // Rounded up so that a partly filled last album exists too: 40 songs give 51 / 12 = 4 albums,
    // and those give 4 / 3 + 1 = 2 artists. With a count of 0 there are no albums but still one
    // artist.
    const int albums = (count + 11) / 12;
    for (int n = 0; n < albums; ++n)
        client.albums.append(libraryAlbum(n, serverId));
    for (int n = 0; n < albums / 3 + 1; ++n)
        client.artists.append(libraryArtist(n, serverId));
    // The reported scan count matches the songs by default; a test that wants them to differ calls
    // reportSongCount afterwards.
    reportSongCount(client, count);
}

void reportSongCount(ScriptedMusicService& client, std::optional<qint64> count)
{
    MusicServerInfo info;
    if (count) {
        ScanStatus scan;
        scan.count = count;
        info.scanStatus = scan;
    }
    // Set even without a count: the client then stores an info that has no scan status, instead of
    // leaving the server's earlier info in place.
    client.serverInfo = info;
}

EventTrail::EventTrail()
{
    m_tasks = appEventBus().on<BackgroundTaskEvent>(this, [this](const BackgroundTaskEvent& e) { tasks.append(e); });
    m_playlists = appEventBus().on<PlaylistChangedEvent>(this, [this](const PlaylistChangedEvent& e) { playlists.append(e); });
}

void EventTrail::drain() { appEventBus().drain(); }

QStringList EventTrail::textsOf(BackgroundTaskType type) const
{
    QStringList texts;
    // Only running events give a text. Running "A", running "B" and then a finished event yield A
    // and B here, while runningOf yields true, true, false.
    for (const auto& e : tasks)
        if (e.type == type && e.running)
            texts << e.text;
    return texts;
}

QList<bool> EventTrail::runningOf(BackgroundTaskType type) const
{
    QList<bool> states;
    for (const auto& e : tasks)
        if (e.type == type)
            states << e.running;
    return states;
}

} // namespace velorin::test
