// The all-songs page of a library synced from a real supysonic: a click on a row plays that
// song through libmpv (no audio output) and the row shows it as the one playing.
#include "app_startup/startup_fixture.h"

#include "app/startup/init_globals.h"
#include "app/startup/init_players.h"
#include "app/startup/server_session_watcher.h"
#include "base/task.h"
#include "app_startup_e2e/supysonic_session.h"
#include "components/rows/song_tile_look.h"
#include "integration_supysonic/supysonic_server.h"
#include "pages/lists/song_list_source.h"
#include "player/global_playback_settings.h"
#include "player/mpv/libmpv.h"
#include "player/player_service.h"
#include "player/queue/play_queue_controller.h"
#include "server/config/music_service_config.h"
#include "server/config/server_config.h"
#include "server/config/server_credentials.h"
#include "server/sync/library_sync.h"
#include "server/sync/library_sync_service.h"
#include "settings/secret_box.h"
#include "support/qml_test_view.h"
#include "support/run_task.h"

#include <QtTest>

using namespace velorin;


namespace {

// Rows are built between frames: a row being built again (after the rows were read anew) is
// not there for a moment.
bool rowIsCurrent(const test::QmlTestView& view, const QString& name)
{
    // A row that is not there at this moment counts as not current, and the && keeps property()
    // off a null pointer. A caller that waits for true just polls again; one that wants false has
    // to check that the row exists first.
    const QQuickItem* row = view.find(name, true);
    return row && row->property("look").value<velorin::SongTileLook>().current;
}

} // namespace

class TestSongsPageAgainstSupysonic : public QObject {
    Q_OBJECT

private slots:
    void clickOnARowPlaysThatSong()
    {
        // The server is declared before the fixture and the session. Locals are destroyed in
        // reverse order, so it is still running while those two shut down.
        test::SupysonicServer supysonic;
        const QList<test::SupysonicServer::Track> tracks = test::sampleTracks();
        QVERIFY2(supysonic.start(tracks, "ann", "secret pass"), qPrintable(supysonic.error()));
        test::StartupFixture fixture;
        test::SupysonicSession session;
        QString error;
        QVERIFY2(session.start(supysonic, fixture, &error), qPrintable(error + QLatin1Char('\n') + fixture.log.dump()));
        PlayerService& service = PlayerService::instance();

        test::QmlTestView view(QSize(1000, 700));
        QVERIFY(view.load(test::QmlTestView::withAppLayers(QStringLiteral(
            "SongsRoutePage { anchors.fill: parent; pageInfo: ({type: 'all_music', pageTitle: 'All Songs'}) }"))));
        // Once the third row is built, rows 0 and 1, which the test uses, are expected too. The
        // sample tracks must therefore number at least three.
        QVERIFY(test::waitUntil([&] { return view.find(QStringLiteral("songRow_2"), true) != nullptr; }, 10000));
        auto* rows = view.get(QStringLiteral("songsRoutePage"))->property("rows").value<SongListSource*>();
        QVERIFY(rows);
        QCOMPARE(rows->count(), tracks.size());
        // The key and title of row 1 are read before the click and kept as copies, so the later
        // checks do not depend on the model staying as it is while the song starts.
        const QString key = rows->data(rows->index(1), SongListSource::RowKeyRole).toString();
        const QString title = rows->data(rows->index(1), SongListSource::TitleRole).toString();

        // The spy is set up before the click, so a progress signal sent early is counted too.
        QSignalSpy progress(&service, &PlayerService::progressChanged);
        // The second row is clicked, not the first: a page that started the list from its
        // beginning whatever the row would fail here.
        view.click(view.get(QStringLiteral("songRow_1")));
        auto* controller = dynamic_cast<PlayQueueController*>(service.queueController());
        QVERIFY(controller);
        // The current item may be null until the queue is set, so each poll checks it before
        // reading its id. The row's key and the queue item's id must be the same string.
        QVERIFY2(test::waitUntil([&] { return controller->currentItem() && controller->currentItem()->id == key; }, 10000),
                 qPrintable(fixture.log.dump()));
        QCOMPARE(controller->currentItem()->title, title);
        // The queue takes its id from the page's type, "all_music" in the pageInfo above, not from
        // the title.
        QCOMPARE(controller->queue()->id, QStringLiteral("all_music"));
        // A current item shows only that the queue changed. A progress signal shows the player
        // itself moving, and this is the longest wait of the test.
        QVERIFY2(test::waitUntil([&] { return progress.count() > 0; }, 30000), qPrintable(fixture.log.dump()));
        QVERIFY(test::waitUntil([&] { return rowIsCurrent(view, QStringLiteral("songRow_1")); }, 5000));
        // rowIsCurrent is also false for a missing row, so row 0 has to be found first; otherwise
        // the negated check below could pass with no row at all.
        QVERIFY(view.find(QStringLiteral("songRow_0"), true));
        QVERIFY(!rowIsCurrent(view, QStringLiteral("songRow_0")));
    }
};

QTEST_MAIN(TestSongsPageAgainstSupysonic)
#include "tst_songs_page_against_supysonic.moc"
