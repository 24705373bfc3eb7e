/*
 * Clicks through the player bar, the now-playing page and the song menu over a real libmpv player
 * and a real supysonic server, and checks the effect in the view and in the player or on the
 * server. initTestCase starts the server, the program and the sync once and leaves the first of
 * three songs playing. The tests share that state and run in the order they are declared: the bar
 * test returns to the first song because the page test expects its title and lyric. The pictures
 * come last and are taken only on request.
 */
#include "app_startup/startup_fixture.h"

#include "app/shell/shell_context.h"
#include "app/theme/app_theme.h"
#include "components/icons/app_icons.h"
#include "components/texts/app_texts.h"
#include "components/popup/popup_layer_controller.h"
#include "app/startup/init_globals.h"
#include "app/startup/init_players.h"
#include "app/startup/server_session_watcher.h"
#include "base/task.h"
#include "database/local_song_store.h"
#include "database/schema.h"
#include "database/song_store.h"
#include "integration_supysonic/supysonic_server.h"
#include "model/app_localizations.h"
#include "app/shell/full_screen_player_flag.h"
#include "pages/now_playing/now_playing_model.h"
#include "pages/player_bar/player_bar_state.h"
#include "player/global_playback_settings.h"
#include "player/mpv/libmpv.h"
#include "player/mpv/local_player.h"
#include "player/player_service.h"
#include "player/queue/play_queue_controller.h"
#include "player/to_queue_item.h"
#include "server/config/music_service_config.h"
#include "server/music_service.h"
#include "server/music_service_manager.h"
#include "server/config/server_config.h"
#include "server/config/server_credentials.h"
#include "server/sync/library_sync.h"
#include "server/sync/library_sync_service.h"
#include "settings/global_settings.h"
#include "settings/secret_box.h"
#include "support/qml_test_view.h"
#include "support/run_task.h"

#include <QDBusConnection>
#include <QDir>
#include <QtTest>

using namespace velorin;
using velorin::test::QmlTestView;

namespace {

// The flag is set after a failed sync too, so the wait in initTestCase ends either way; the check
// for three songs there is what notices a sync that fetched nothing.
QCoro::Task<> syncAndMark(bool* ended)
{
    try {
        co_await syncLibrary(librarySyncService(), nullptr, true);
    } catch (const std::exception& e) {
        qWarning("sync failed: %s", e.what());
    }
    *ended = true;
}

// Two texts with the same time are a line and its translation. The ten texts give four such pairs
// and two lines without translation, at 21 and 26 seconds, hence the count of 6 that the page test
// expects.
const QString kLyric = QStringLiteral(
    "[00:00.00]First light on the water\n[00:00.00]水面上的第一缕光\n"
    "[00:04.00]We walk the long way home\n[00:04.00]我们走那条远路回家\n"
    "[00:09.50]Songs we used to know\n[00:09.50]我们曾经熟悉的歌\n"
    "[00:15.00]Still ringing in the dark\n[00:15.00]仍在黑暗中回响\n"
    "[00:21.00]Carry me a little further\n[00:26.00]Until the morning comes\n");

// Usable only after initPlayers has run, since the result of the cast is dereferenced at once.
LocalPlayer& localPlayer(PlayerService& service)
{
    return *qobject_cast<LocalPlayer*>(service.activePlayer(PlayerType::local));
}

} // namespace

// The player bar and the now-playing page over the real player, libmpv (no audio output)
// streaming from a real Subsonic server.
class TestPlayerPagesAgainstSupysonic : public QObject {
    Q_OBJECT

    test::SupysonicServer supysonic;
    // Members are destroyed in reverse order: the shell goes before the router it refers to, the
    // watcher before the fixture, and the server last. Keep that in mind when moving a
    // declaration.
    std::unique_ptr<test::StartupFixture> fixture;
    std::unique_ptr<ServerSessionWatcher> watcher;
    std::unique_ptr<AppRouter> router;
    std::unique_ptr<ShellContext> shell;
    // Filled in title order, so items[0] is "Morning Tide", which gets the lyric, items[1] is
    // "Second Song" and items[2] is "Third".
    QList<QueueItem> items;
    // Written by the spawned sync through a pointer, which is why it is a member and not a local
    // of initTestCase.
    bool syncEnded = false;

    PlayQueueController& controller() { return *qobject_cast<PlayQueueController*>(PlayerService::instance().queueController()); }
    LocalPlayer& player() { return localPlayer(PlayerService::instance()); }

private slots:
    // QtTest runs this once before the tests, and a failed check here keeps them from running. The
    // order matters: the server must be up for its address to go into the config, the config
    // stored before initGlobals, and the hooks filled in before the watcher is built.
    void initTestCase()
    {
        QString error;
        QVERIFY2(loadLibmpv(&error), qPrintable(error));
        const QList<test::SupysonicServer::Track> tracks{
            {QStringLiteral("A/One/01.mp3"), QStringLiteral("Morning Tide"), QStringLiteral("Ann"), QStringLiteral("One"), 1, 2019, false, 40},
            {QStringLiteral("A/One/02.mp3"), QStringLiteral("Second Song"), QStringLiteral("Ann"), QStringLiteral("One"), 2, 2019, false, 40},
            {QStringLiteral("B/Two/01.mp3"), QStringLiteral("Third"), QStringLiteral("Bo"), QStringLiteral("Two"), 1, 0, false, 40},
        };
        QVERIFY2(supysonic.start(tracks, "ann", "secret pass"), qPrintable(supysonic.error()));

        fixture = std::make_unique<test::StartupFixture>();
        test::runTask(SecretBox::instance().open());
        auto credentials = std::make_shared<ServerCredentials>();
        credentials->username = QStringLiteral("ann");
        credentials->password = QStringLiteral("secret pass");
        // The user and password have to match those supysonic was started with above. The id of
        // this only server is also passed to the config, next to the list of servers.
        auto server = ServerConfig::create(MusicServerType::subsonic, {HostInfo{supysonic.baseUrl(), true}}, {credentials});
        MusicServiceConfig::Identity identity{"dev-1", "Velorin", "0.1.0", "desk", "Linux", "desk"};
        MusicServiceConfig config(identity, server->id(), {server});
        fixture->store(QStringLiteral("music_server"), config.toJson(JsonForm::stored));
        test::runTask(initGlobals(), 60000);

        PlayerService& service = PlayerService::instance();
        service.setSettings(std::make_shared<GlobalPlaybackSettings>());
        // Static, so the coroutine in the hook can use it without a capture and still find it
        // after this function has returned.
        static InitPlayersOptions options;
        options.local.engine.extra = {{"ao", "null"}};
        SessionHooks hooks;
        hooks.initPlayers = [&service]() -> QCoro::Task<> { co_await initPlayers(service, options); };
        hooks.startLibrarySync = [this] { spawn(syncAndMark(&syncEnded), QStringLiteral("sync")); };
        watcher = std::make_unique<ServerSessionWatcher>(hooks);
        // The spy is attached straight after the watcher is built, before the event loop runs
        // again, so a signal sent from the loop cannot be missed.
        QSignalSpy started(watcher.get(), &ServerSessionWatcher::playersStarted);
        QVERIFY2(started.wait(60000), qPrintable(fixture->log.dump()));
        QVERIFY(test::waitUntil([&] { return syncEnded; }, 120000));

        // Sorting by title makes the indexes in items independent of the order in which the sync
        // stored the songs.
        const SqlRows rows = test::runTask(appDatabase()->rawQuery(QStringLiteral("SELECT _id FROM song ORDER BY title")));
        for (const auto& row : rows)
            items << toQueueItem(*test::runTask(songById(row.value("_id").toString())));
        // Stops here if the sync ended early or failed, before the tests index into the list.
        QCOMPARE(items.size(), 3);
        // the first song carries a synced lyric with translations
        LocalSongRow local;
        local.id = items[0].id;
        local.savedLyrics = kLyric;
        // Saved before playback starts, so the lyric is already in the database when the first
        // song becomes the current item.
        test::runTask(saveLocalSong(local));

        // The shell keeps working with this router, so the router is made first.
        router = std::make_unique<AppRouter>(false, appEventBus());
        AppModels::Sources sources;
        sources.player = &service;
        sources.bus = &appEventBus();
        sources.hasServers = [] { return true; };
        shell = std::make_unique<ShellContext>(*router, std::make_unique<AppModels>(sources), SidebarController::Hooks{},
                                               ShellShortcuts::Hooks{}, appEventBus());
        // The instance is a plain pointer to an object owned by the test class; cleanupTestCase
        // has to take it back before the shell is destroyed.
        ShellContext::setInstance(shell.get());

        test::runTask(controller().playPlayQueue(PlayQueue(items, 0, QStringLiteral("pages"), PlayMode::all, {})));
        test::runTask(player().play());
        // A position above zero shows that the stream is really being played and not merely
        // requested.
        QVERIFY2(test::waitUntil([&] { return player().isPlaying() && player().position().count() > 0; }, 30000),
                 qPrintable(fixture->log.dump()));
        // The lyric reaches the current item some time after the song has started, so it is
        // awaited here and the page test can count on it.
        QVERIFY(test::waitUntil([&] { return controller().currentItem() && controller().currentItem()->lyricLines; }, 10000));
    }

    // Runs even when initTestCase failed, hence the ready() check before the player is touched.
    // The shell pointer is cleared first, because the shell itself is destroyed later with the
    // test object.
    void cleanupTestCase()
    {
        ShellContext::setInstance(nullptr);
        if (PlayerService::instance().ready())
            test::runTask(player().pause());
    }

    // Starts with the first song playing and must end the same way for the page test: pause, play,
    // seek, next, then previous.
    void playerBarActsOnThePlayer()
    {
        PlayerBarState state(PlayerService::instance(), appEventBus());
        QmlTestView view({1000, 600});
        // The bar sits at the bottom of the window: y 536 plus height 64 is 600. The hover flag
        // stands in for a pointer resting on the bar.
        QVERIFY(view.load(QmlTestView::withAppLayers("PlayerBar { width: 1000; height: 64; y: 536; player: barState; hover: true }",
                                                     "property QtObject barState"),
                          {{"barState", QVariant::fromValue(&state)}}));
        QVERIFY(test::waitUntil([&] { return view.find("barTitle", true)->property("text") == items[0].title; }));

        // pause and play again
        view.click(view.find("playPauseButton", true));
        // Both sides are checked: the click has to reach the player, and the change has to come
        // back to the state the bar is drawn from.
        QVERIFY(test::waitUntil([&] { return !player().isPlaying() && !state.playing(); }, 10000));
        view.click(view.find("playPauseButton", true));
        QVERIFY(test::waitUntil([&] { return player().isPlaying() && state.playing(); }, 10000));

        // drag the seek line to about the middle of the song
        QQuickItem* seek = view.find("barSeekLine", true);
        const QRectF r = QmlTestView::sceneRect(seek);
        // The drag starts 20 px inside the line and ends at half its width. The player must then
        // stand beyond 15000 ms, and the bar's own position is checked separately because it
        // follows the player with a delay.
        view.drag(QPointF(r.left() + 20, r.center().y()), QPointF(r.left() + r.width() * 0.5, r.center().y()), 8, 20);
        QVERIFY2(test::waitUntil([&] { return player().position().count() > 15000; }, 10000),
                 qPrintable(QString::number(player().position().count())));
        QVERIFY(test::waitUntil([&] { return state.positionMs() > 15000; }, 5000));
        QVERIFY(view.find("timeLine", true)->property("text").toString().startsWith("00:"));

        // next song, from the detail block the pointer brings up again after the drag
        view.get("playerBar")->setProperty("hover", true);
        // The lookup gives null until the detail block is up, so the button is awaited before it
        // is clicked.
        QVERIFY(test::waitUntil([&] { return view.find("nextButton", true) != nullptr; }));
        view.click(view.find("nextButton", true));
        // The result is kept instead of checked at once, because QVERIFY leaves the function on
        // failure and the end of the log is to be printed first.
        const bool moved = test::waitUntil([&] { return controller().currentItem()->id == items[1].id; }, 20000);
        if (!moved)
            std::fprintf(stderr, "%s\n", qPrintable(fixture->log.dump().right(2500)));
        QVERIFY(moved);
        QVERIFY(test::waitUntil([&] { return view.find("barTitle", true)->property("text") == items[1].title; }));
        QVERIFY(test::waitUntil([&] { return player().isPlaying(); }, 10000));

        // back to the song with the lyric for the page test, past the fade-in of its start
        view.get("playerBar")->setProperty("hover", true);
        QVERIFY(test::waitUntil([&] { return view.find("previousButton", true) != nullptr; }));
        view.click(view.find("previousButton", true));
        QVERIFY(test::waitUntil([&] { return controller().currentItem()->id == items[0].id; }, 10000));
        // This is the state the next test starts from: the first song, playing.
        QVERIFY(test::waitUntil([&] { return player().isPlaying() && player().position().count() > 1500; }, 10000));
    }

    void nowPlayingPageActsOnThePlayer()
    {
        PlayerBarState state(PlayerService::instance(), appEventBus());
        // No connection was registered under this name, so the object is not connected and the
        // inhibitor cannot reach the desktop's session bus.
        ScreenAwakeInhibitor inhibitor(QDBusConnection(QStringLiteral("no bus")));
        // The state, the inhibitor and the model are declared before the view, so they outlive the
        // QML that is bound to them.
        NowPlayingModel model(PlayerService::instance(), appEventBus(), FullScreenPlayerFlag::instance(), inhibitor);
        QmlTestView view({1000, 600});
        // The page takes its arrangement from the shell's layout model, which does not know this
        // test window, so the size is given to it by hand.
        shell->models().layout().update(1000, 600);
        QVERIFY(view.load(QmlTestView::withAppLayers("NowPlayingPage { anchors.fill: parent; player: barState; model: pageModel }",
                                                     "property QtObject barState\nproperty QtObject pageModel"),
                          {{"barState", QVariant::fromValue(&state)}, {"pageModel", QVariant::fromValue(&model)}}));
        // Given again after loading, so that the two-tab check below rests on 1000 x 600 whatever
        // the load did to the layout.
        shell->models().layout().update(1000, 600);
        QVERIFY(test::waitUntil([&] { return view.get("nowPlayingTitle")->property("text") == items[0].title; }));
        QVERIFY(model.twoTabMode());
        QCOMPARE(view.get("nowPlayingTab1")->property("text").toString(), QString("Lyrics"));

        // the lyric lines follow the position
        QVERIFY(test::waitUntil([&] { return model.lyricLines().count() == 6 && model.lyricLines().currentIndex() >= 0; }, 10000));

        // volume from the lyric view's pill: a click at 36 px of 144 is 0.25
        view.click(view.find("volumeIcon", true));
        // The pill grows to its width of 144 px. The click must wait for that, because 36 px
        // stands for 36 / 144 = 0.25 only at full width; 143 leaves room for a fraction of a
        // pixel.
        QQuickItem* box = nullptr;
        const bool opened = test::waitUntil([&] { box = view.find("volumeBox", true); return box && box->width() >= 143; });
        if (!opened)
            view.savePng(QDir::temp().filePath("now_playing_volume.png"));
        QVERIFY(opened);
        const QRectF b = QmlTestView::sceneRect(box);
        view.clickAt(QPointF(b.left() + 36, b.center().y()));
        // The setting runs on a scale where 0.25 is a quarter, while the engine counts in percent
        // and must come to 25, give or take 1.
        QVERIFY(test::waitUntil([&] { return GlobalSettings::instance().player.volume == 0.25; }, 5000));
        QVERIFY2(test::waitUntil([&] { return qAbs(player().engine().volume() - 25.0) < 1.0; }, 5000),
                 qPrintable(QString::number(player().engine().volume())));

        // speed from its dialog
        PopupLayer::instance().show(QStringLiteral("PlaybackSpeedDialog"), {}, true);
        QQuickItem* preset = nullptr;
        QVERIFY(test::waitUntil([&] { preset = view.find("ratePreset1.5x", true); return preset != nullptr; }));
        // The preset can be found while the dialog is still opening; a click aimed at a moving
        // button could miss it.
        QTest::qWait(300);
        view.click(preset);
        QVERIFY(test::waitUntil([&] { return qAbs(player().engine().rate() - 1.5) < 0.01; }, 5000));
        // The expected text is English, as is the "Lyrics" tab above, so this test relies on the
        // English locale being active.
        QVERIFY(test::waitUntil([&] { return view.find("currentRate", true)->property("text") == "Current: 1.5x"; }));
        PopupLayer::instance().hide();
        // The player is shared with the later tests, so it goes back to normal speed.
        player().setRate(1.0);
        QTest::qWait(300);

        // pause and play with the page's own control
        state.togglePlayPause();
        QVERIFY(test::waitUntil([&] { return !player().isPlaying(); }, 10000));
        // The button shows what a click would do next, so the paused player must bring up the play
        // glyph.
        QVERIFY(test::waitUntil([&] { return view.get("stepPlayPause")->property("text") == AppIcons::glyph("play_arrow"); }));
        state.togglePlayPause();
        QVERIFY(test::waitUntil([&] { return player().isPlaying(); }, 10000));
    }

    // The song menu's "Add" sheet makes a new playlist holding the song, on the server itself.
    void songMenuAddsToANewPlaylist()
    {
        // Goes the whole way a user would: song menu, playlist sheet, name dialog, confirm. The
        // outcome is then read from the server and not from the local database.
        QmlTestView view({1000, 640});
        const QString itemId = items[1].itemId;
        QVERIFY(view.load(QmlTestView::withAppLayers(
                              QStringLiteral("Component.onCompleted: PopupLayer.show('SongDetailPanel', { songId: '%1' })").arg(itemId))));
        QQuickItem* add = nullptr;
        // The title is awaited along with the button, because the button alone does not show that
        // the menu has loaded the right song. The title is looked up only once the button has been
        // found.
        QVERIFY(test::waitUntil([&] { return (add = view.find("songMenuAdd", true)) && view.find("songMenuTitle", true)->property("text") == items[1].title; }, 10000));
        view.click(add);
        QQuickItem* create = nullptr;
        QVERIFY(test::waitUntil([&] { return (create = view.find("createPlaylistButton", true)) != nullptr; }, 10000));
        view.click(create);
        QQuickItem* field = nullptr;
        QVERIFY(test::waitUntil([&] { return (field = view.find("textInputField", true)) != nullptr; }, 10000));
        // Typed keys go to the item with focus, so the field is given it explicitly.
        field->forceActiveFocus();
        view.typeText(QStringLiteral("Menu List"));
        QQuickItem* confirm = nullptr;
        // The dialog's buttons share one object name, so the confirm button is picked out by its
        // text in the current language.
        QVERIFY(test::waitUntil([&] {
            for (QQuickItem* button : view.findAll("cardDialogButton"))
                if (button->property("text").toString() == AppTexts::confirm())
                    confirm = button;
            return confirm != nullptr;
        }));
        view.click(confirm);
        const std::shared_ptr<MusicService> server = musicServiceManager().currentMusicServer();
        QStringList held;
        // The playlist is made and filled some time after the click, so the server is asked again
        // until the list holds a song. Polling stops at the first non-empty answer, so the songs
        // are not collected twice, and the comparison below then demands exactly this one song.
        QVERIFY2(test::waitUntil([&] {
            const PagedResult<Playlist> lists = test::runTask(server->getPlaylists(50));
            for (const Playlist& list : lists.items)
                if (list.name == QLatin1String("Menu List"))
                    for (const Song& song : test::runTask(server->getPlaylistSongs(list.itemId, 1, 50, {})).items)
                        held << song.id;
            return !held.isEmpty();
        }, 20000), qPrintable(fixture->log.dump().right(2000)));
        QCOMPARE(held, QStringList{itemId});
    }

    // Pictures for a person to look at, when VELORIN_SHOTS names a folder.
    void screenshots()
    {
        // Without a folder the test is reported as skipped, not passed.
        const QString folder = qEnvironmentVariable("VELORIN_SHOTS");
        if (folder.isEmpty())
            QSKIP("set VELORIN_SHOTS to a folder to save the pictures");
        QDir().mkpath(folder);
        // Two languages and two themes give four rounds, and each saves five page pictures, one of
        // the player bar and one of the queue panel: 28 in all.
        for (const char* locale : {"en", "zh"}) {
        for (const AppTheme::Mode mode : {AppTheme::Mode::light, AppTheme::Mode::dark}) {
        setAppLocale(QLocale(QString::fromLatin1(locale)));
        AppTheme::instance().setThemeMode(mode);
        // The setting is kept equal to the mode just forced on the theme, so that the two do not
        // disagree while the pictures are taken.
        GlobalSettings::instance().theme.themeType = mode == AppTheme::Mode::dark ? ThemeType::darkTheme : ThemeType::lightTheme;
        // 9800 ms is just past the 00:09.50 line of kLyric, so with the first song the third line
        // is current. The first picture follows about 1.7 s later, near 11.5 s, still ahead of the
        // line at 00:15.00.
        test::runTask(player().seek(std::chrono::milliseconds(9800)));
        QTest::qWait(500);
                // the last: the page area of a 1000 x 600 window, beside the sidebar and under the title bar
                for (const auto& [size, window] : {std::pair{QSize(1000, 600), QSize(1000, 600)}, std::pair{QSize(1000, 500), QSize(1000, 500)},
                                                   std::pair{QSize(500, 900), QSize(500, 900)}, std::pair{QSize(700, 700), QSize(700, 700)},
                                                   std::pair{QSize(780, 550), QSize(1000, 600)}}) {
                    // State, model and view are made anew for each size, so nothing carries over
                    // from the size before; the view is declared last and so goes first.
                    PlayerBarState state(PlayerService::instance(), appEventBus());
                    ScreenAwakeInhibitor inhibitor(QDBusConnection(QStringLiteral("no bus")));
                    NowPlayingModel model(PlayerService::instance(), appEventBus(), FullScreenPlayerFlag::instance(), inhibitor);
                    QmlTestView view(size);
                    QVERIFY(view.load(QmlTestView::withAppLayers(
                                          "Rectangle { anchors.fill: parent; color: AppTheme.background }\n"
                                          "NowPlayingPage { id: page; anchors.fill: parent; player: barState; model: pageModel }",
                                          "property QtObject barState\nproperty QtObject pageModel"),
                                      {{"barState", QVariant::fromValue(&state)}, {"pageModel", QVariant::fromValue(&model)}}));
                    // The layout gets the size of the window, not of the page. For the last pair
                    // the page is 780 x 550, but it has to arrange itself as in a 1000 x 600
                    // window.
                    shell->models().layout().update(window.width(), window.height());
                    // A fixed pause for transitions and pictures to settle, since there is no
                    // single condition to wait for.
                    QTest::qWait(1200);
                    // A 1000 x 600 page in the light theme with the locale "en" becomes
                    // now_playing_1000x600_light_en.png, so sizes, themes and languages do not
                    // overwrite one another.
                    const QString name = QStringLiteral("now_playing_%1x%2_%3_%4.png")
                                             .arg(size.width()).arg(size.height())
                                             .arg(AppTheme::instance().dark() ? "dark" : "light", appLocalizations().localeName());
                    QVERIFY(view.savePng(QDir(folder).filePath(name)));
                }
                {
                    PlayerBarState state(PlayerService::instance(), appEventBus());
                    // Two bars share one state, the upper one at rest and the lower one as under
                    // the pointer, so a single picture shows both looks.
                    QmlTestView view({1000, 200});
                    QVERIFY(view.load(QmlTestView::withAppLayers(
                                          "Rectangle { anchors.fill: parent; color: AppTheme.background }\n"
                                          "PlayerBar { y: 20; width: 1000; player: barState }\n"
                                          "PlayerBar { y: 110; width: 1000; player: barState; hover: true }",
                                          "property QtObject barState"),
                                      {{"barState", QVariant::fromValue(&state)}}));
                    QTest::qWait(800);
                    QVERIFY(view.savePng(QDir(folder).filePath(QStringLiteral("player_bar_%1_%2.png")
                                                                   .arg(AppTheme::instance().dark() ? "dark" : "light",
                                                                        appLocalizations().localeName()))));
                }
                {
                    QmlTestView view({1000, 600});
                    QVERIFY(view.load(QmlTestView::withAppLayers("Rectangle { anchors.fill: parent; color: AppTheme.background }")));
                    // Shown only after the view is loaded, because the popup needs the app layers
                    // in that view to appear in.
                    PopupLayer::instance().show(QStringLiteral("PlayQueuePanel"));
                    QTest::qWait(800);
                    QVERIFY(view.savePng(QDir(folder).filePath(QStringLiteral("queue_panel_%1_%2.png")
                                                                   .arg(AppTheme::instance().dark() ? "dark" : "light",
                                                                        appLocalizations().localeName()))));
                    // The popup layer outlives this view, so the panel is closed and given 300 ms
                    // to go while its window still exists; otherwise it could turn up in the next
                    // round.
                    PopupLayer::instance().hide();
                    QTest::qWait(300);
                }

        }
        }
        // The loop ends on Chinese, while the texts compared in this class are English.
        setAppLocale(QLocale(QStringLiteral("en")));
    }
};

QTEST_MAIN(TestPlayerPagesAgainstSupysonic)
#include "tst_player_pages_against_supysonic.moc"
