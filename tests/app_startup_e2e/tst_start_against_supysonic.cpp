/*
 * Takes the application from start-up to sounding playback against a running Supysonic server. The
 * server is loaded with the sample tracks, a session is started against it, and the song table
 * must then hold as many rows as there are tracks. Those rows become queue items, which the queue
 * controller plays until the player reports progress. The steps build on one another, so they
 * share one slot and the first failed check ends the test.
 */
#include "app_startup/startup_fixture.h"

#include "app/startup/init_globals.h"
#include "app/startup/init_players.h"
#include "app/startup/server_session_watcher.h"
#include "base/task.h"
#include "database/schema.h"
#include "app_startup_e2e/supysonic_session.h"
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

class TestStartAgainstSupysonic : public QObject {
    Q_OBJECT

private slots:
    void startsSignsInSyncsAndPlays()
    {
        test::SupysonicServer supysonic;
        const QList<test::SupysonicServer::Track> tracks = test::sampleTracks();
        QVERIFY2(supysonic.start(tracks, "ann", "secret pass"), qPrintable(supysonic.error()));
        test::StartupFixture fixture;
        test::SupysonicSession session;
        QString error;
        QVERIFY2(session.start(supysonic, fixture, &error), qPrintable(error + QLatin1Char('\n') + fixture.log.dump()));
        PlayerService& service = PlayerService::instance();
        // The database count is compared with the number of tracks put on the server, so a partly
        // finished sync fails here and not later in playback.
        const SqlRows rows = test::runTask(appDatabase()->rawQuery(QStringLiteral("SELECT count(*) AS n FROM song")));
        QVERIFY2(rows.first().value("n").toInt() == tracks.size(), qPrintable(fixture.log.dump()));

        // The service hands out a more general type; the cast yields null for another kind of
        // controller, and the check stops the test before it is used.
        auto* controller = dynamic_cast<PlayQueueController*>(service.queueController());
        QVERIFY(controller);
        QList<QueueItem> items;
        const SqlRows songRows = test::runTask(appDatabase()->rawQuery(QStringLiteral("SELECT _id FROM song")));
        for (const auto& row : songRows) {
            auto song = test::runTask(songById(row.value("_id").toString()));
            // A failed check returns from the slot, so the dereference below is reached only with
            // a song.
            QVERIFY(song);
            items << toQueueItem(*song);
        }
        QCOMPARE(items.size(), tracks.size());

        // The spy is connected before playback starts, so early progress signals are counted too.
        QSignalSpy progress(&service, &PlayerService::progressChanged);
        test::runTask(controller->playPlayQueue(PlayQueue(items, 0, QStringLiteral("e2e"), PlayMode::all, {})));
        QVERIFY(service.activePlayer());
        test::runTask(service.activePlayer()->play());
        // One progress signal is enough; the wait gives up after 30000 ms, which is 30 seconds.
        QVERIFY2(test::waitUntil([&] { return progress.count() > 0; }, 30000), qPrintable(fixture.log.dump()));
        QVERIFY2(fixture.log.contains(QStringLiteral("代理服务已启动"), true), qPrintable(fixture.log.dump()));
    }
};

QTEST_GUILESS_MAIN(TestStartAgainstSupysonic)
#include "tst_start_against_supysonic.moc"
