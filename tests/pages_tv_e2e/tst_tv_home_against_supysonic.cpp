// The TV shell over the program's home model, player and a library synced from a real
// supysonic: with the keys alone, from Discover down to Recently Played, Enter plays that song,
// and the Playing tab shows it.
#include "tv_supysonic.h"

#include "app/flags/app_flags.h"
#include "app/models/app_models.h"
#include "app/router/app_router.h"
#include "app/shell/shell_context.h"
#include "database/database.h"
#include "database/row_values.h"
#include "database/schema.h"
#include "pages/home/home_model.h"
#include "player/player_service.h"
#include "player/queue_control.h"
#include "support/qml_test_view.h"
#include "support/run_task.h"

#include <QScopeGuard>
#include <QtTest>

using namespace velorin;

// The steps run as one slot because each starts from the focus and playback the step before left
// behind. After a key press the test waits for the expected focus or state before it sends the
// next key, so a slow load can't make a key land on the wrong item.
class TestTvHomeAgainstSupysonic : public QObject {
    Q_OBJECT

private slots:
    void aSongPlaysWithTheKeysAloneAndShowsOnThePlayingTab()
    {
        // Declared first, so it is destroyed last: the view, home model, shell and router are gone
        // before the server and its fixture.
        test::TvSupysonic server;
        const QString failed = server.start();
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        test::StartupFixture& fixture = server.fixture;
        // the library was played before: Recently Played has its songs
        test::runTask(appDatabase()->execute(QStringLiteral("UPDATE song SET play_count = 2, last_play_time = ?"),
                                             {dateValue(QDateTime(QDate(2026, 3, 1), QTime(9, 0)))}));

        AppFlags::instance().setTvMode(true);
        // The guard also runs when a failed QVERIFY returns early. The flag and the shell pointer
        // are global, and the shell is a local of this function, so neither setting may outlast
        // the test.
        auto restore = qScopeGuard([] {
            AppFlags::instance().setTvMode(false);
            ShellContext::setInstance(nullptr);
        });
        AppRouter router(true, appEventBus());
        AppModels::Sources sources;
        sources.player = &PlayerService::instance();
        sources.bus = &appEventBus();
        sources.hasServers = [] { return true; };
        ShellContext shell(router, std::make_unique<AppModels>(sources), SidebarController::Hooks{}, ShellShortcuts::Hooks{},
                           appEventBus());
        ShellContext::setInstance(&shell);

        HomeModel home(HomeModel::programSources());
        // Both conditions are needed: a loading count of zero doesn't by itself show that the
        // songs have arrived.
        QVERIFY2(test::waitUntil([&] { return home.loadingCount() == 0 && !home.recentlyPlayedSongs().isEmpty(); }, 30000),
                 qPrintable(fixture.log.dump()));

        test::QmlTestView view(QSize(1920, 1080));
        QVERIFY(view.load(test::QmlTestView::withAppLayers(QStringLiteral("TvShell { anchors.fill: parent; homeModel: testHome }"),
                                                           QStringLiteral("property QtObject testHome")),
                          {{QStringLiteral("testHome"), QVariant::fromValue(static_cast<QObject*>(&home))}}));
        // No focused item reads as an empty name, so the waits below can compare names without a
        // null check.
        auto focused = [&] {
            QQuickItem* item = view.view().activeFocusItem();
            return item ? item->objectName() : QString();
        };
        auto dump = [&] { return qPrintable(QStringLiteral("focus on ") + focused() + QLatin1Char('\n') + fixture.log.dump().right(3000)); };
        QVERIFY2(test::waitUntil([&] { return focused() == QLatin1String("tvHomeTile_0"); }, 15000), dump());

        // no playlists on this server: the next row down is Recently Played
        view.pressKey(Qt::Key_Down);
        QVERIFY2(test::waitUntil([&] { return focused() == QLatin1String("tvHomeCard_2_0"); }, 15000), dump());
        // The title is read while the card still has the focus. It is what the queue and the
        // Playing tab are compared with later, when the focus has moved on.
        const QString title = view.view().activeFocusItem()->property("title").toString();
        QCOMPARE(title, home.recentlyPlayedSongs().at(0).title);
        view.pressKey(Qt::Key_Return);

        PlayerService& player = PlayerService::instance();
        // The queue, its current item and the active player are each checked for null, since the
        // wait may poll before Enter has taken effect.
        QVERIFY2(test::waitUntil([&] {
            const QueueControl* queue = player.queueController();
            return queue && queue->currentItem() && queue->currentItem()->title == title && player.activePlayer()
                   && player.activePlayer()->isPlaying();
        }, 30000), dump());
        // the card of the song playing now offers no start
        QVERIFY2(test::waitUntil([&] {
            QQuickItem* card = view.find(QStringLiteral("tvHomeCard_2_0"), true);
            return card && card->property("playing") == QVariant(false);
        }, 15000), dump());

        // Up to the tiles, Up to the tab bar, Left to Playing: the card there is that song's, pause offered
        view.pressKey(Qt::Key_Up);
        // Only the prefix is compared, because the test doesn't depend on which tile gets the
        // focus.
        QVERIFY2(test::waitUntil([&] { return focused().startsWith(QLatin1String("tvHomeTile_")); }, 15000), dump());
        view.pressKey(Qt::Key_Up);
        // hasActiveFocus is also true for a focus scope whose child holds the focus, so this
        // doesn't need the bar itself to be the focused item.
        QVERIFY2(test::waitUntil([&] { return view.get(QStringLiteral("tvTabBar"))->hasActiveFocus(); }, 15000), dump());
        view.pressKey(Qt::Key_Left);
        // Visibility is part of the check, so a title held by a hidden page doesn't count.
        QVERIFY2(test::waitUntil([&] {
            QQuickItem* cardTitle = view.find(QStringLiteral("tvSongCardTitle"), true);
            return cardTitle && cardTitle->isVisible() && cardTitle->property("text").toString() == title;
        }, 15000), dump());
        QVERIFY2(test::waitUntil([&] {
            QQuickItem* button = view.find(QStringLiteral("tvPlayPauseButton"), true);
            return button && button->property("iconName").toString() == QLatin1String("pause");
        }, 15000), dump());
        // The player is a singleton that outlives this function, so it is paused before the local
        // server it streams from goes away. The wait above has shown that activePlayer isn't null.
        test::runTask(player.activePlayer()->pause());
    }
};

QTEST_MAIN(TestTvHomeAgainstSupysonic)
#include "tst_tv_home_against_supysonic.moc"
