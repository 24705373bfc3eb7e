// The TV song list and the TV now-playing page over the program's player, libmpv (no audio
// output) streaming from a real supysonic: a song started with the remote's keys alone is the
// one the now-playing page shows.
#include "tv_supysonic.h"

#include "app/router/app_router.h"
#include "player/page_info.h"
#include "player/player_service.h"
#include "player/queue_control.h"
#include "support/qml_test_view.h"
#include "support/run_task.h"

#include <QtTest>

using namespace velorin;

class TestTvPagesAgainstSupysonic : public QObject {
    Q_OBJECT

private slots:
    void aSongPlayedWithTheKeysShowsOnTheNowPlayingPage()
    {
        test::TvSupysonic server;
        const QString failed = server.start();
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        test::StartupFixture& fixture = server.fixture;

        PageInfo all;
        all.type = QStringLiteral("all_music");
        all.pageTitle = QStringLiteral("Songs");
        test::QmlTestView view(QSize(1920, 1080));
        QVERIFY(view.load(test::QmlTestView::withAppLayers(
                              QStringLiteral("TvSongListPage { id: list; anchors.fill: parent; focus: true; pageInfo: info }\n"
                                             "TvNowPlayingPage { objectName: 'nowPlayingUnder'; anchors.fill: parent;"
                                             " visible: false; standalone: true }"),
                              QStringLiteral("property var info")),
                          {{QStringLiteral("info"), all.toJson()}}));
        QVERIFY2(test::waitUntil([&] { return view.find(QStringLiteral("tvSongRow_2"), true) != nullptr; }, 10000),
                 qPrintable(fixture.log.dump()));
        // the page opened on its buttons before the rows came: Down enters the list
        view.pressKey(Qt::Key_Down);
        QVERIFY(test::waitUntil([&] {
            QQuickItem* row = view.find(QStringLiteral("tvSongRow_0"), true);
            return row && row->hasActiveFocus();
        }));

        // Down twice and Enter: the third row plays
        view.pressKey(Qt::Key_Down);
        view.pressKey(Qt::Key_Down);
        view.pressKey(Qt::Key_Return);
        PlayerService& player = PlayerService::instance();
        QVERIFY2(test::waitUntil([&] {
            const QueueControl* queue = player.queueController();
            return queue && queue->currentItem() && player.activePlayer() && player.activePlayer()->isPlaying();
        }, 20000), qPrintable(fixture.log.dump()));
        const QString title = player.queueController()->currentItem()->title;
        QVERIFY(!title.isEmpty());

        // the now-playing page shows that song on its card, with pause offered
        QQuickItem* nowPlaying = view.get(QStringLiteral("nowPlayingUnder"));
        nowPlaying->setVisible(true);
        nowPlaying->forceActiveFocus();
        QVERIFY(test::waitUntil([&] {
            QQuickItem* t = view.find(QStringLiteral("tvSongCardTitle"), true);
            return t && t->property("text").toString() == title;
        }, 5000));
        QVERIFY(test::waitUntil([&] {
            return view.get(QStringLiteral("tvPlayPauseButton"))->property("iconName").toString() == QLatin1String("pause");
        }, 5000));
    }
};

QTEST_MAIN(TestTvPagesAgainstSupysonic)
#include "tst_tv_pages_against_supysonic.moc"
