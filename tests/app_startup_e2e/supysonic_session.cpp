/*
 * Brings the program up against a running supysonic and makes playlists on it for end-to-end
 * tests. start() stores a server config, runs initGlobals on it, then lets a ServerSessionWatcher
 * start the players and the sync through its hooks. Those hooks hold the session's address and the
 * sync reports through m_syncEnded, so the session must stay where it is while they can run.
 * makePlaylist works on the current server and so belongs after a successful start().
 */
#include "supysonic_session.h"

#include "app/startup/init_globals.h"
#include "base/task.h"
#include "player/global_playback_settings.h"
#include "player/mpv/libmpv.h"
#include "player/player_service.h"
#include "server/config/music_service_config.h"
#include "server/config/server_config.h"
#include "server/config/server_credentials.h"
#include "server/auth/crypto_text.h"
#include "server/music_service_manager.h"
#include "server/sync/library_sync.h"
#include "server/sync/library_sync_service.h"
#include "settings/secret_box.h"
#include "support/run_task.h"

#include <QSignalSpy>

namespace velorin::test {

namespace {

// A free coroutine: its parameters live in its frame, unlike a lambda's captures.
QCoro::Task<> syncAndMark(bool* ended)
{
    // A failed sync is logged and still sets the flag. The flag therefore means ended, not
    // succeeded, and a waiter need not sit out its full timeout.
    try {
        // supysonic without its daemon reports no song count, so the automatic run would see nothing to fetch
        co_await syncLibrary(librarySyncService(), nullptr, true);
    } catch (const std::exception& e) {
        qWarning("sync failed: %s", e.what());
    }
    *ended = true;
}

} // namespace

QList<SupysonicServer::Track> sampleTracks()
{
    return {
        {QStringLiteral("A/One/01.mp3"), QStringLiteral("First"), QStringLiteral("Ann"), QStringLiteral("One"), 1},
        {QStringLiteral("A/One/02.mp3"), QStringLiteral("Second"), QStringLiteral("Ann"), QStringLiteral("One"), 2},
        {QStringLiteral("B/Two/01.mp3"), QStringLiteral("Third"), QStringLiteral("Bo"), QStringLiteral("Two"), 1},
    };
}

// The steps stop at the first failure. The error pointer is written through without a check, so it
// must not be null.
bool SupysonicSession::start(SupysonicServer& supysonic, StartupFixture& fixture, QString* error)
{
    if (!loadLibmpv(error))
        return false;
    runTask(SecretBox::instance().open());
    {
        // The caller must have started supysonic with this same user and password. The config is
        // only written to storage here; it has to be there before initGlobals runs.
        auto credentials = std::make_shared<ServerCredentials>();
        credentials->username = QStringLiteral("ann");
        credentials->password = QStringLiteral("secret pass");
        auto server = ServerConfig::create(MusicServerType::subsonic, {HostInfo{supysonic.baseUrl(), true}}, {credentials});
        MusicServiceConfig::Identity identity{"dev-1", "Velorin", "0.1.0", "desk", "Linux", "desk"};
        MusicServiceConfig config(identity, server->id(), {server});
        fixture.store(QStringLiteral("music_server"), config.toJson(JsonForm::stored));
    }
    runTask(initGlobals(), 60000);
    // The end of start-up is recognised by its log line, so rewording that message makes this step
    // fail.
    if (!fixture.log.contains(QStringLiteral("应用初始化完毕"))) {
        *error = QStringLiteral("start-up did not finish");
        return false;
    }

    PlayerService& service = PlayerService::instance();
    service.setSettings(std::make_shared<GlobalPlaybackSettings>());
    // mpv's null audio output lets playback run on a machine without a sound device. It must be
    // set before the watcher calls initPlayers with these options.
    m_options.local.engine.extra = {{"ao", "null"}};
    SessionHooks hooks;
    hooks.initPlayers = [this, &service]() -> QCoro::Task<> { co_await initPlayers(service, m_options); };
    hooks.startLibrarySync = [this] { spawn(syncAndMark(&m_syncEnded), QStringLiteral("sync")); };
    m_watcher = std::make_unique<ServerSessionWatcher>(hooks);
    QSignalSpy started(m_watcher.get(), &ServerSessionWatcher::playersStarted);
    // the first frame's forced check signs in; its end starts the players and the sync
    if (!started.wait(60000)) {
        *error = QStringLiteral("the players did not start");
        return false;
    }
    if (!waitUntil([this] { return m_syncEnded; }, 120000)) {
        *error = QStringLiteral("the library sync did not end");
        return false;
    }
    return true;
}

std::optional<QString> SupysonicSession::makePlaylist(const QString& name, const QStringList& songIds)
{
    const std::shared_ptr<MusicService> server = musicServiceManager().currentMusicServer();
    if (!server)
        return std::nullopt;
    const std::optional<QString> id = runTask(server->createPlaylist(name));
    // Without songs the update is skipped and the new id alone counts as success. If the update is
    // refused the result is empty, although the playlist has by then been created.
    if (!id || (!songIds.isEmpty() && !runTask(server->updatePlaylist(*id, PlaylistUpdate{{}, songIds, {}}))))
        return std::nullopt;
    runTask(syncPlaylists(librarySyncService(), randomAlnum(6), server), 30000);
    return id;
}

} // namespace velorin::test
