#include "app_startup/startup_fixture.h"

#include "app/startup/init_globals.h"
#include "app/startup/init_players.h"
#include "app/startup/server_session_watcher.h"
#include "base/task.h"
#include "database/schema.h"
#include "integration_supysonic/supysonic_server.h"
#include "model/background_task_event.h"
#include "player/global_playback_settings.h"
#include "player/mpv/libmpv.h"
#include "player/player_service.h"
#include "player/queue/play_queue_controller.h"
#include "player/to_queue_item.h"
#include "database/song_store.h"
#include "server/config/music_service_config.h"
#include "server/config/server_config.h"
#include "server/config/server_credentials.h"
#include "server/sync/library_sync.h"
#include "server/sync/library_sync_service.h"
#include "settings/secret_box.h"
#include "support/run_task.h"

#include <QtTest>

using namespace velorin;

namespace {

// A free coroutine: its parameters live in its frame, unlike a lambda's captures.
QCoro::Task<> syncAndMark(bool* ended)
{
    try {
        // supysonic without its daemon reports no song count, so the automatic run would see nothing to fetch
        co_await syncLibrary(librarySyncService(), nullptr, true);
    } catch (const std::exception& e) {
        qWarning("sync failed: %s", e.what());
    }
    *ended = true;
}

} // namespace

class TestStartAgainstSupysonic : public QObject {
    Q_OBJECT

private slots:
    void startsSignsInSyncsAndPlays()
    {
        QString error;
        QVERIFY2(loadLibmpv(&error), qPrintable(error));
        test::SupysonicServer supysonic;
        const QList<test::SupysonicServer::Track> tracks{
            {QStringLiteral("A/One/01.mp3"), QStringLiteral("First"), QStringLiteral("Ann"), QStringLiteral("One"), 1},
            {QStringLiteral("A/One/02.mp3"), QStringLiteral("Second"), QStringLiteral("Ann"), QStringLiteral("One"), 2},
            {QStringLiteral("B/Two/01.mp3"), QStringLiteral("Third"), QStringLiteral("Bo"), QStringLiteral("Two"), 1},
        };
        QVERIFY2(supysonic.start(tracks, "ann", "secret pass"), qPrintable(supysonic.error()));

        test::StartupFixture fixture;
        test::runTask(SecretBox::instance().open());
        {
            auto credentials = std::make_shared<ServerCredentials>();
            credentials->username = QStringLiteral("ann");
            credentials->password = QStringLiteral("secret pass");
            auto server = ServerConfig::create(MusicServerType::subsonic, {HostInfo{supysonic.baseUrl(), true}}, {credentials});
            MusicServiceConfig::Identity identity{"dev-1", "Velorin", "0.1.0", "desk", "Linux", "desk"};
            MusicServiceConfig config(identity, server->id(), {server});
            fixture.store(QStringLiteral("music_server"), config.toJson(JsonForm::stored));
        }

        test::runTask(initGlobals(), 60000);
        QVERIFY2(fixture.log.contains(QStringLiteral("应用初始化完毕")), qPrintable(fixture.log.dump()));

        PlayerService& service = PlayerService::instance();
        service.setSettings(std::make_shared<GlobalPlaybackSettings>());
        InitPlayersOptions options;
        options.local.engine.extra = {{"ao", "null"}};
        bool syncEnded = false;
        SessionHooks hooks;
        hooks.initPlayers = [&]() -> QCoro::Task<> { co_await initPlayers(service, options); };
        hooks.startLibrarySync = [&] {
            spawn(syncAndMark(&syncEnded), QStringLiteral("sync"));
        };
        ServerSessionWatcher watcher(hooks);
        QSignalSpy started(&watcher, &ServerSessionWatcher::playersStarted);

        // the first frame's forced check signs in; its end starts the players and the sync
        QVERIFY2(started.wait(60000), qPrintable(fixture.log.dump()));
        QVERIFY(test::waitUntil([&] { return syncEnded; }, 120000));
        const SqlRows rows = test::runTask(appDatabase()->rawQuery(QStringLiteral("SELECT count(*) AS n FROM song")));
        QVERIFY2(rows.first().value("n").toInt() == tracks.size(), qPrintable(fixture.log.dump()));

        auto* controller = dynamic_cast<PlayQueueController*>(service.queueController());
        QVERIFY(controller);
        QList<QueueItem> items;
        const SqlRows songRows = test::runTask(appDatabase()->rawQuery(QStringLiteral("SELECT _id FROM song")));
        for (const auto& row : songRows) {
            auto song = test::runTask(songById(row.value("_id").toString()));
            QVERIFY(song);
            items << toQueueItem(*song);
        }
        QCOMPARE(items.size(), tracks.size());

        QSignalSpy progress(&service, &PlayerService::progressChanged);
        test::runTask(controller->playPlayQueue(PlayQueue(items, 0, QStringLiteral("e2e"), PlayMode::all, {})));
        QVERIFY(service.activePlayer());
        test::runTask(service.activePlayer()->play());
        QVERIFY2(test::waitUntil([&] { return progress.count() > 0; }, 30000), qPrintable(fixture.log.dump()));
        QVERIFY2(fixture.log.contains(QStringLiteral("代理服务已启动"), true), qPrintable(fixture.log.dump()));
    }
};

QTEST_GUILESS_MAIN(TestStartAgainstSupysonic)
#include "tst_start_against_supysonic.moc"
