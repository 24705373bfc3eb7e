/*
 * Tests the controller behind a TV song list, first by calling it directly and then through a QML
 * page that receives key events. The List helper gives the controller 30 fake songs and callbacks
 * that record plays, saves and now-playing pushes, so no playback is needed. The page kind decides
 * where a play mode is stored and whether a song can be removed from its list. Some tests touch
 * objects shared by the whole process, namely the full-screen player flag, the popup layer and the
 * list action environment, and have to leave them in a state the next test can start from.
 */
#include "pages/tv_song_list/tv_song_list_controller.h"

#include "app/shell/full_screen_player_flag.h"
#include "components/popup/popup_layer_controller.h"
#include "pages/lists/list_action_environment.h"
#include "pages/lists/playlist_song_removal.h"
#include "support/current_server_fixture.h"
#include "support/fake_song_pages.h"
#include "support/qml_test_view.h"
#include "support/run_task.h"
#include "support/stub_music_service.h"

#include <QScopeGuard>
#include <QtTest>

using namespace velorin;
using namespace velorin::test;

namespace {

// A TV list of 30 songs whose plays and now-playing pushes are recorded.
struct List {
    explicit List(QString kind = QStringLiteral("album"))
    {
        TvSongListEnvironment env;
        // Reads autoOpen when it is called, so a test can change the setting after the controller
        // has been built.
        env.autoOpenPlayingPage = [this] { return autoOpen; };
        env.openNowPlaying = [this] { ++nowPlayingPushes; };
        // The reference return type is spelled out because a lambda would otherwise return a copy,
        // and a mode set by the controller would not show up in modes.
        env.list.playModes = [this]() -> PlayModeSettings& { return modes; };
        env.list.savePlayModes = [this] { ++saves; };
        env.list.server = [] { return std::optional<ListServer>(ListServer{MusicServerType::subsonic, false}); };
        env.list.queueId = [] { return QString(); };
        env.list.currentSongKey = [] { return QString(); };
        // The mode is recorded at the moment of the play, which lets a test prove that it was set
        // before playing began. An empty row means that no particular row was chosen.
        env.list.play = [this](SongListController& list, std::optional<int> row) {
            played << row;
            playedModes << list.playMode;
        };
        env.list.fetcher = pages.fetcher();
        env.list.firstLoadDelayMs = 0;
        env.list.sortTypes = [this]() -> SortTypeSettings& { return sorts; };
        env.list.saveSortTypes = [] {};
        // A fixed year keeps the tests independent of the date on which they run.
        env.list.currentYear = [] { return 2025; };
        controller = std::make_unique<TvSongListController>(env);
        PageInfo info;
        info.type = kind;
        info.pageTitle = QStringLiteral("Nights");
        info.id = QStringLiteral("7");
        controller->setPageInfo(info.toJson());
    }

    PlayModeSettings modes;
    SortTypeSettings sorts;
    int saves = 0;
    bool autoOpen = true;
    int nowPlayingPushes = 0;
    QList<std::optional<int>> played;
    QList<PlayMode> playedModes;
    FakeSongPages pages{30};
    // Declared last, so it is destroyed first, while the settings and pages its callbacks refer to
    // still exist.
    std::unique_ptr<TvSongListController> controller;
};

} // namespace

class TestTvSongListController : public QObject {
    Q_OBJECT

private slots:
    // NoArea means the controller names no target for the key, as with Left on a full page. Stay
    // means the key is taken and nothing moves, as with Up in an embedded list. The side panel
    // exists only when embedded, so only there does Left from the list lead to another area.
    void arrowsMoveBetweenAreas_data()
    {
        QTest::addColumn<bool>("fullPage");
        QTest::addColumn<int>("area");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("next");
        using C = TvSongListController;
        QTest::newRow("full: up from the list to the buttons") << true << int(C::List) << int(Qt::Key_Up) << int(C::ButtonRow);
        QTest::newRow("full: left from the list stays") << true << int(C::List) << int(Qt::Key_Left) << int(C::NoArea);
        QTest::newRow("full: left from the buttons stays") << true << int(C::ButtonRow) << int(Qt::Key_Left) << int(C::NoArea);
        QTest::newRow("full: down from the buttons to the list") << true << int(C::ButtonRow) << int(Qt::Key_Down) << int(C::List);
        QTest::newRow("embedded: up in the list is taken and does nothing") << false << int(C::List) << int(Qt::Key_Up) << int(C::Stay);
        QTest::newRow("embedded: left from the list to the side") << false << int(C::List) << int(Qt::Key_Left) << int(C::SidePanel);
        QTest::newRow("embedded: right from the side to the list") << false << int(C::SidePanel) << int(Qt::Key_Right) << int(C::List);
        QTest::newRow("embedded: up in the side is the element's") << false << int(C::SidePanel) << int(Qt::Key_Up) << int(C::NoArea);
    }
    void arrowsMoveBetweenAreas()
    {
        QFETCH(bool, fullPage);
        QFETCH(int, area);
        QFETCH(int, key);
        QFETCH(int, next);
        List l;
        l.controller->setFullPage(fullPage);
        QCOMPARE(l.controller->showSidePanel(), !fullPage);
        QCOMPARE(l.controller->areaAfterKey(area, key), next);
    }

    // The expected side is the larger of two shares of the screen. In landscape these are a
    // quarter of the width and half of the height: 1920x1080 gives 480 and 540, so 540. In
    // portrait the shares swap: 600x2000 gives 300 and 500, so 500.
    void sideCoverFollowsTheScreen_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("height");
        QTest::addColumn<bool>("landscape");
        QTest::addColumn<double>("side");
        QTest::newRow("landscape, height wins") << 1920.0 << 1080.0 << true << 540.0;
        QTest::newRow("landscape, width wins") << 3000.0 << 1000.0 << true << 750.0;
        QTest::newRow("portrait, width wins") << 1080.0 << 1920.0 << false << 540.0;
        QTest::newRow("portrait, height wins") << 600.0 << 2000.0 << false << 500.0;
        QTest::newRow("nothing laid out") << 0.0 << 0.0 << true << 0.0;
    }
    void sideCoverFollowsTheScreen()
    {
        QFETCH(double, width);
        QFETCH(double, height);
        QFETCH(bool, landscape);
        QFETCH(double, side);
        QCOMPARE(TvSongListController::sideCoverSide(width, height, landscape), side);
    }

    void playAllAndShuffleSetTheModeThenPlayFromTheStart()
    {
        List l;
        QVERIFY(l.controller->startsOnPlayAll());
        l.controller->shufflePlay();
        // The list is of kind "album", so the chosen mode lands in albumSong.
        QVERIFY(l.modes.albumSong == PlayMode::shuffle);
        QCOMPARE(l.saves, 1);
        QVERIFY(!l.controller->startsOnPlayAll());
        l.controller->playAll();
        QVERIFY(l.modes.albumSong == PlayMode::all);
        // Both plays carry no row, unlike selectRow, which passes the row it was given.
        QVERIFY(l.played == (QList<std::optional<int>>{std::nullopt, std::nullopt}));
        QVERIFY(l.playedModes == (QList<PlayMode>{PlayMode::shuffle, PlayMode::all}));
    }

    void selectPlaysFromTheRowOrTogglesIt()
    {
        List l;
        SongListSource* rows = l.controller->list()->source();
        // Rows arrive asynchronously, so the test waits for all 30 before it selects one by index.
        QVERIFY(waitUntil([&] { return rows->count() == 30; }));
        l.controller->selectRow(4);
        QVERIFY(l.played == (QList<std::optional<int>>{4}));
        // From here the same selectRow call marks the row instead of playing it, so the number of
        // plays stays at 1.
        l.controller->list()->controller()->toggleSelectMode(nullptr);
        l.controller->selectRow(4);
        QCOMPARE(l.played.size(), 1);
        QCOMPARE(l.controller->list()->controller()->selectedIndices(), (QList<int>{4}));
    }

    // The remote's menu key opens the song menu of the focused row; the choice to remove the
    // song from the playlist asks about that row's song.
    void theMenuKeyActsOnTheFocusedRow()
    {
        // Removing a song from the list needs a playlist, hence "song_list" in place of the
        // default "album".
        List l(QStringLiteral("song_list"));
        CurrentServerFixture server([](ServerConfig& config, HttpClient* http) {
            return std::make_shared<StubMusicService>(MusicServerType::subsonic, config, http);
        });
        const ListActionEnvironment saved = listActionEnvironment();
        // The environment is global. The guard puts the saved copy back even when a failed QVERIFY
        // leaves the test early.
        auto restore = qScopeGuard([saved] { listActionEnvironment() = saved; });
        QStringList asked;
        std::shared_ptr<MusicService> client = server.client();
        listActionEnvironment().server = [client] { return client; };
        listActionEnvironment().networkUsable = [] { return true; };
        // Answering false declines the removal; the test needs only the text of the question. The
        // lambda refers to the local asked list, which is another reason to restore the
        // environment at the end.
        listActionEnvironment().confirm = [&asked](QString message) -> QCoro::Task<bool> {
            asked << message;
            co_return false;
        };

        // Created after the List, so the view and its page are destroyed before the controller
        // they use.
        QmlTestView view({1280, 720});
        QVERIFY(view.load(QmlTestView::withAppLayers(
                              QStringLiteral("TvSongListPage { anchors.fill: parent; focus: true; controller: theController;"
                                             " pageInfo: theController.pageInfo }"),
                              QStringLiteral("property QtObject theController")),
                          {{QStringLiteral("theController"), QVariant::fromValue(static_cast<QObject*>(l.controller.get()))}}));
        QQuickItem* row = nullptr;
        // The row is created only once the page has loaded its songs, so the lookup is repeated
        // until it succeeds.
        QVERIFY(waitUntil([&] { return (row = view.find(QStringLiteral("tvSongRow_2"), true)) != nullptr; }, 10000));
        row->forceActiveFocus();
        view.pressKey(Qt::Key_Menu);
        PopupLayerController& popup = PopupLayer::instance();
        QVERIFY(waitUntil([&] { return popup.content() == QVariant(QStringLiteral("SongDetailPanel")); }, 5000));
        // Closing the popup with a value stands in for the user's choice in the menu, so no menu
        // entry has to be clicked.
        popup.hide(QVariant(QStringLiteral("removeFromSongList")));
        QVERIFY(waitUntil([&] { return !asked.isEmpty(); }, 5000));
        // The question has to name song 2, the one behind the focused tvSongRow_2; a default of
        // the first row would fail here.
        QCOMPARE(asked, QStringList{removeFromPlaylistQuestion({FakeSongPages::song(2)})});
        // The popup layer is a singleton, so it is closed here and not left open for the next
        // test.
        popup.hide();
    }

    // A remote on the page: the arrows move between the rows and the areas, Up at the top of an
    // embedded list stays, and select plays a row when it is let go, not before.
    void remoteKeysMoveAndActOnTheKeyUp_data()
    {
        QTest::addColumn<bool>("fullPage");
        QTest::addColumn<QString>("aboveTheList");  // where Up from the first row goes
        QTest::addColumn<QString>("leftOfTheList");
        // In the last column "tvSongRow_0" only marks that Left does not leave the list; the check
        // below turns it into the row that had the focus.
        QTest::newRow("full page") << true << "tvPlayAllButton" << "tvSongRow_0";
        QTest::newRow("embedded") << false << "tvSongRow_0" << "tvSidePlayAll";
    }
    void remoteKeysMoveAndActOnTheKeyUp()
    {
        QFETCH(bool, fullPage);
        QFETCH(QString, aboveTheList);
        QFETCH(QString, leftOfTheList);
        List l;
        l.controller->setFullPage(fullPage);
        QmlTestView view({1280, 720});
        QVERIFY(view.load(QmlTestView::withAppLayers(
                              QStringLiteral("TvSongListPage { anchors.fill: parent; focus: true; controller: theController;"
                                             " fullPage: theController.fullPage; pageInfo: theController.pageInfo }"),
                              QStringLiteral("property QtObject theController")),
                          {{QStringLiteral("theController"), QVariant::fromValue(static_cast<QObject*>(l.controller.get()))}}));
        // Gives an empty name when nothing has the focus, so a comparison fails with a readable
        // message instead of reading a null item.
        auto focused = [&] {
            QQuickItem* item = view.view().activeFocusItem();
            return item ? item->objectName() : QString();
        };
        QVERIFY(waitUntil([&] { return view.find(QStringLiteral("tvSongRow_2"), true) != nullptr; }, 10000));
        view.get(QStringLiteral("tvSongRow_0"))->forceActiveFocus();
        QVERIFY(waitUntil([&] { return focused() == QLatin1String("tvSongRow_0"); }));
        view.pressKey(Qt::Key_Down);
        QCOMPARE(focused(), QStringLiteral("tvSongRow_1"));
        view.pressKey(Qt::Key_Up);
        QCOMPARE(focused(), QStringLiteral("tvSongRow_0"));
        view.pressKey(Qt::Key_Up);
        // On a full page Up from the first row reaches the play-all button; embedded, the focus
        // stays on the first row.
        QCOMPARE(focused(), aboveTheList);
        view.get(QStringLiteral("tvSongRow_1"))->forceActiveFocus();
        view.pressKey(Qt::Key_Left);
        // Left is pressed on row 1. On a full page the focus therefore stays on tvSongRow_1, and
        // embedded it goes to tvSidePlayAll.
        QCOMPARE(focused(), leftOfTheList == QLatin1String("tvSongRow_0") ? QStringLiteral("tvSongRow_1") : leftOfTheList);
        view.get(QStringLiteral("tvSongRow_1"))->forceActiveFocus();
        // Press and release are sent separately so the state between them can be checked. The
        // events are processed first, so a play wrongly queued by the press would already show.
        QTest::keyPress(&view.view(), Qt::Key_Return);
        QCoreApplication::processEvents();
        QVERIFY(l.played.isEmpty());
        QTest::keyRelease(&view.view(), Qt::Key_Return);
        QCOMPARE(l.played, (QList<std::optional<int>>{1}));
    }

    // The push needs the setting, a full page and a visible page together. Each of the last three
    // rows switches off one of them and expects no push.
    void nowPlayingOpensByItself_data()
    {
        QTest::addColumn<bool>("setting");
        QTest::addColumn<bool>("fullPage");
        QTest::addColumn<bool>("visible");
        QTest::addColumn<int>("pushes");
        QTest::newRow("full and visible") << true << true << true << 1;
        QTest::newRow("setting off") << false << true << true << 0;
        QTest::newRow("covered") << true << true << false << 0;
        QTest::newRow("embedded") << true << false << true << 0;
    }
    void nowPlayingOpensByItself()
    {
        QFETCH(bool, setting);
        QFETCH(bool, fullPage);
        QFETCH(bool, visible);
        QFETCH(int, pushes);
        FullScreenPlayerFlag& flag = FullScreenPlayerFlag::instance();
        // Raised before the controller exists, so the check after building the List proves that
        // building it lowers the flag.
        flag.setOpen(true);
        List l;
        QVERIFY(!flag.isOpen());   // the page starts with the flag down
        l.autoOpen = setting;
        // Page state has to be set before the flag is raised, because the push is decided at that
        // moment.
        l.controller->setFullPage(fullPage);
        l.controller->setPageVisible(visible);
        flag.openFullScreenPlayer();
        QCOMPARE(l.nowPlayingPushes, pushes);
        flag.closeFullScreenPlayer();
        // Lowering the flag must not push again, so the count is the same as after opening.
        QCOMPARE(l.nowPlayingPushes, pushes);
    }
};

QTEST_MAIN(TestTvSongListController)
#include "tst_tv_song_list_controller.moc"
