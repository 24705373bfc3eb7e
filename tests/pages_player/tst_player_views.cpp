/*
 * Runs the player bar and the now-playing page in a QML view while a local Subsonic fake plays the
 * server. PlayingFromFake stores two songs, prepares the fake's answers, starts the queue and
 * installs the shell; load() then puts both views on screen. The tests click items or move the
 * queue, and read the outcome from the fake's recorded requests, the database, the popup layer and
 * the toasts. Locale, opener hooks, panel types, popup layer and event bus belong to the whole
 * process, so the fixture sets or clears them around each test.
 */
#include "app/artist_navigation/artist_openers.h"
#include "app/router/app_router.h"
#include "app/shell/shell_context.h"
#include "base/app_events.h"
#include "components/popup/popup_layer_controller.h"
#include "components/toast/notification_list.h"
#include "components/toast/toast_center.h"
#include "database/local_song_store.h"
#include "database/song_store.h"
#include "fakes/subsonic/fake_subsonic_server.h"
#include "model/app_localizations.h"
#include "app/shell/full_screen_player_flag.h"
#include "pages/now_playing/now_playing_model.h"
#include "pages/now_playing/song_panel_openers.h"
#include "pages/player_bar/player_bar_state.h"
#include "server/subsonic/subsonic_service.h"

#include "support/current_server_fixture.h"
#include "support/log_capture.h"
#include "support/qml_test_view.h"
#include "support/queue_fixture.h"

#include <QDBusConnection>
#include <QUrlQuery>
#include <QtTest>

using namespace velorin;
using velorin::test::QmlTestView;
using namespace std::chrono_literals;

namespace {

// The player bar and the now-playing page over a queue of songs of server "S1", which a
// Subsonic fake on 127.0.0.1 serves.
struct PlayingFromFake {
    // The star and the lyric are written to the database before the queue starts, so the first
    // song has them from the moment it plays. The window size goes both to the view and to the
    // layout model.
    explicit PlayingFromFake(bool firstStarred = false, QSize window = {1000, 700}, const QString& lyric = {})
        : router(false, appEventBus())
        , viewOwner(std::make_unique<QmlTestView>(window))
        , view(*viewOwner)
    {
        setAppLocale(QLocale(QLocale::English));
        rows = {test::songRow("s1"), test::songRow("s2")};
        // A star is stored as the time it was given, and null means not starred, so the current
        // time serves as well as another.
        if (firstStarred)
            rows[0].starred = QDateTime::currentDateTime();
        test::storeSongs(rows);
        // The saved lyric is kept in a row of its own, tied to the song by using the song's rowKey
        // as its id.
        if (!lyric.isEmpty()) {
            LocalSongRow local;
            local.id = rows[0].rowKey;
            local.savedLyrics = lyric;
            test::runTask(saveLocalSong(local));
        }
        // The answers are set up before the server client exists and before playback starts, so no
        // request can arrive ahead of its answer. A test that needs another answer replaces it
        // before it calls load().
        for (const char* verb : {"star", "unstar"})
            fake.answer(QString::fromLatin1(verb), QByteArray());
        // The artist id 1 comes back in the artist link test, both in the opened location and in
        // the recorded request.
        fake.answer(QStringLiteral("getArtist"), "<artist id=\"1\" name=\"A\" albumCount=\"1\"/>");
        fake.answer(QStringLiteral("getArtistInfo2"), "<artistInfo2/>");
        fake.answer(QStringLiteral("getTopSongs"), "<topSongs/>");
        fake.answer(QStringLiteral("getSimilarSongs"), "<similarSongs/>");
        server = std::make_unique<test::CurrentServerFixture>([this](ServerConfig& config, HttpClient* http) {
            config.hosts = {HostInfo{fake.baseUrl(), true}};
            // User and password must match the ones the fake was built with.
            config.credentialsFor(QStringLiteral("ann"))->password = QStringLiteral("pw");
            return std::make_shared<SubsonicService>(config, http);
        });
        // Index 0 makes s1 the playing song; the tests compare requests and database rows with
        // that id.
        test::runTask(f.controller->playPlayQueue(test::pageQueue(test::itemsOf(rows), 0)));
        f.settle();

        AppModels::Sources sources;
        sources.player = &f.service;
        sources.bus = &appEventBus();
        sources.hasServers = [] { return true; };
        // the program's own: the playing song's server is asked for similar songs
        sources.loadSuggestions = AppModels::programSources().loadSuggestions;
        shell = std::make_unique<ShellContext>(router, std::make_unique<AppModels>(sources), SidebarController::Hooks{},
                                               ShellShortcuts::Hooks{}, appEventBus());
        // The instance is a plain pointer to the shell this fixture owns. It has to be set before
        // load() and cleared before the shell is destroyed.
        ShellContext::setInstance(shell.get());
        shell->models().layout().update(window.width(), window.height());

        // The hooks are shared by the whole process, so the old ones are kept for the destructor.
        // The replacement writes the location into `pushed` instead of navigating, and it captures
        // this fixture, so it must not stay installed after it.
        savedHooks = artistOpenerHooks();
        artistOpenerHooks() = ArtistOpenerHooks{[] { return true; }, [this](const QString& l) { pushed << l; }, {}};
    }
    ~PlayingFromFake()
    {
        // The view goes first because its QML items point to state, model and the shell's models,
        // which are destroyed only after this body. The hooks and the shell instance are then
        // reset while the objects they refer to still exist.
        viewOwner.reset();
        artistOpenerHooks() = savedHooks;
        songPanelTypes() = {};
        PopupLayer::instance().hide();
        ShellContext::setInstance(nullptr);
        // The bus outlives the fixture, so it is drained while state and model, which were both
        // given the bus, are still alive.
        appEventBus().drain();
    }

    // The bar in its detail form at the bottom, and the page above it, tall enough for the
    // whole control column beside the disc.
    bool load(QSize page = {1000, 636})
    {
        // The bar is 64 high and starts where the page ends, so the default page of 636 and the
        // bar fill a window of 700. Setting hover to true brings out the bar's detail form without
        // a mouse. The page size is passed as a property, so one piece of QML serves each size.
        return view.load(QStringLiteral("Item {\n"
                                        "property QtObject barState\nproperty QtObject pageModel\n"
                                        "property size page\n"
                                        "NowPlayingPage { width: page.width; height: page.height; player: barState; model: pageModel }\n"
                                        "PlayerBar { width: page.width; height: 64; y: page.height; player: barState; hover: true }\n"
                                        "}"),
                         {{"barState", QVariant::fromValue(&state)}, {"pageModel", QVariant::fromValue(&model)},
                          {"page", page}});
    }
    // Reads the column straight from the song table, so the result does not depend on what the
    // models on screen believe. A null value means not starred. The row must exist, which the
    // constructor sees to by storing s1.
    QVariant starredInDatabase() const
    {
        const auto rows = test::runTask(f.db->rawQuery(
            QStringLiteral("SELECT starred FROM song WHERE server_id = 'S1' AND item_id = 's1'")));
        return rows.first().value(QStringLiteral("starred"));
    }

    // Members are built in this order and destroyed in reverse: state and model take the service
    // of `f`, so they must stay below it, and the log stands first so that it covers the building
    // of the rest.
    test::LogCapture log;
    test::QueueFixture f;
    QList<SongRow> rows;
    test::FakeSubsonicServer fake{QStringLiteral("ann"), QStringLiteral("pw"), QStringLiteral("Velorin")};
    std::unique_ptr<test::CurrentServerFixture> server;
    AppRouter router;
    std::unique_ptr<ShellContext> shell;
    ArtistOpenerHooks savedHooks;
    QStringList pushed;
    PlayerBarState state{f.service, appEventBus()};
    // A D-Bus connection looked up under a name nobody opened is not connected, so the test cannot
    // keep the real screen awake.
    ScreenAwakeInhibitor inhibitor{QDBusConnection(QStringLiteral("no bus"))};
    NowPlayingModel model{f.service, appEventBus(), FullScreenPlayerFlag::instance(), inhibitor};
    std::unique_ptr<QmlTestView> viewOwner;
    // Lets the tests write p.view; it refers to the object in viewOwner and so must be declared
    // after it.
    QmlTestView& view;
};

// The newest message is the last row. An empty list gives an empty string, so a comparison fails
// normally instead of reading row -1.
QString lastToast()
{
    NotificationList* list = ToastCenter::instance().notifications();
    return list->rowCount() == 0 ? QString()
                                 : list->data(list->index(list->rowCount() - 1), NotificationList::MessageRole).toString();
}

} // namespace

class TestPlayerViews : public QObject {
    Q_OBJECT

private slots:
    void favouriteButtonsStarOnTheServer_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("starredBefore");
        QTest::newRow("bar: star") << "favoriteButton" << false;
        QTest::newRow("bar: unstar") << "favoriteButton" << true;
        QTest::newRow("page: star") << "nowPlayingFavorite" << false;
        QTest::newRow("page: unstar") << "nowPlayingFavorite" << true;
    }

    void favouriteButtonsStarOnTheServer()
    {
        QFETCH(QString, button);
        QFETCH(bool, starredBefore);
        PlayingFromFake p(starredBefore);
        QVERIFY(p.load());
        QCOMPARE(p.state.starred(), starredBefore);
        QQuickItem* heart = p.view.get(button);
        // The heart is red exactly when the song is starred, so the colour is compared as a yes or
        // no with the expected state.
        QCOMPARE(heart->property("color").value<QColor>() == QColor("red"), starredBefore);

        p.view.click(heart);
        const QString verb = starredBefore ? "unstar" : "star";
        // The request is awaited first and the changed mark second: the click only starts the
        // work, and the mark follows later.
        QVERIFY(test::waitUntil([&] { return p.fake.requests(verb).size() == 1; }, 5000));
        QCOMPARE(p.fake.requests(verb).first().query("id"), QString("s1"));
        QVERIFY(test::waitUntil([&] { return p.state.starred() != starredBefore; }, 5000));
        // both hearts follow, and so does the library
        for (const char* name : {"favoriteButton", "nowPlayingFavorite"})
            QCOMPARE(p.view.get(name)->property("color").value<QColor>() == QColor("red"), !starredBefore);
        // After an unstar the column is null again, after a star it holds a time, so being null
        // has to equal the state before the click.
        QCOMPARE(p.starredInDatabase().isNull(), starredBefore);
        // covers are not this test's business
        const QStringList problems = p.fake.problems().filter(QRegularExpression("^(?!GET /rest/getCoverArt)"));
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join('\n')));
    }

    // The suggestion tab lists the songs the playing song's server finds like it.
    void suggestionTabListsTheSimilarSongs()
    {
        PlayingFromFake p;
        // Replaces the fixture's empty answer with a single song, so that exactly one row, number
        // 0, is expected.
        p.fake.answer(QStringLiteral("getSimilarSongs"),
                      "<similarSongs><song id=\"s9\" isDir=\"false\" title=\"Like It\" artist=\"Cy\" album=\"Al\"/></similarSongs>");
        QVERIFY(p.load());
        QVERIFY(test::waitUntil([&] { return p.view.find(QStringLiteral("similarSong_0")) != nullptr; }, 10000));
        QCOMPARE(p.fake.requests(QStringLiteral("getSimilarSongs")).first().query("id"), QStringLiteral("s1"));
        QVERIFY(!p.view.find(QStringLiteral("similarSong_1")));
    }

    // Moving to a song the server knows nothing like keeps the previous song's similar songs on
    // the page: an empty answer and a failure (Supysonic answers error 0) alike.
    void aSongWithoutSimilarSongsKeepsThePreviousOnes_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::newRow("empty answer") << "empty";
        QTest::newRow("error 0") << "error";
    }
    void aSongWithoutSimilarSongsKeepsThePreviousOnes()
    {
        QFETCH(QString, answer);
        PlayingFromFake p;
        p.fake.answer(QStringLiteral("getSimilarSongs"),
                      "<similarSongs><song id=\"s9\" isDir=\"false\" title=\"Like It\" artist=\"Cy\" album=\"Al\"/></similarSongs>");
        QVERIFY(p.load());
        QVERIFY(test::waitUntil([&] { return p.view.find(QStringLiteral("similarSong_0"), true) != nullptr; }, 10000));
        // The answer is changed only once the first song's list is on screen, so s1 gets the
        // similar song and s2 gets nothing or the error.
        if (answer == QLatin1String("empty"))
            p.fake.answer(QStringLiteral("getSimilarSongs"), "<similarSongs/>");
        else
            p.fake.fail(QStringLiteral("getSimilarSongs"), 0, QStringLiteral("not implemented"));

        SongSuggestions& suggestions = ShellContext::instance().models().songSuggestions();
        QVERIFY(test::runTask(p.f.controller->skipToNext()));
        p.f.settle();
        // Both conditions are needed: right after the skip the old list is on screen anyway, and
        // checking it before the request for s2 has ended would prove nothing.
        QVERIFY(test::waitUntil([&] {
            return suggestions.song() && suggestions.song()->itemId == QLatin1String("s2") && !suggestions.loading();
        }, 10000));
        // The second request shows that s2 was really asked for, and that the list did not stay
        // merely because nobody looked.
        QCOMPARE(p.fake.requests(QStringLiteral("getSimilarSongs")).size(), 2);
        QVERIFY(p.view.find(QStringLiteral("similarSong_0"), true));
        QVERIFY(!p.view.find(QStringLiteral("similarSongsEmpty"), true));
        QVERIFY(QmlTestView::visibleTexts(p.view.root()).contains(QStringLiteral("Like It")));
    }

    void aRefusedStarLeavesTheMark()
    {
        PlayingFromFake p;
        p.fake.fail(QStringLiteral("star"), 50, QStringLiteral("not allowed"));
        QVERIFY(p.load());
        p.view.click(p.view.get("favoriteButton"));
        QVERIFY(test::waitUntil([&] { return p.fake.requests("star").size() == 1; }, 5000));
        QVERIFY(test::waitUntil([&] { return ToastCenter::instance().plainToastMessage() == "Operation failed"; }, 5000));
        // Draining the bus before the checks gives a wrongly posted change the chance to show;
        // without it the mark could look untouched just because the event was still waiting.
        appEventBus().drain();
        QVERIFY(!p.state.starred());
        QVERIFY(p.starredInDatabase().isNull());
    }

    void artistLinksOpenThePlayingSongsArtist_data()
    {
        QTest::addColumn<QString>("link");
        QTest::newRow("bar") << "barArtist";
        QTest::newRow("page") << "nowPlayingArtist";
    }

    void artistLinksOpenThePlayingSongsArtist()
    {
        QFETCH(QString, link);
        PlayingFromFake p;
        QVERIFY(p.load());
        QQuickItem* item = p.view.get(link);
        // the page's artist is the first span of its line
        const QRectF r = QmlTestView::sceneRect(item);
        // The bar's item is hit in its centre. The page's line holds further spans, so its centre
        // may belong to another one; a point 4 right and 10 below the top left corner hits the
        // artist.
        p.view.clickAt(link == "barArtist" ? r.center() : QPointF(r.left() + 4, r.top() + 10));
        // If nothing is opened within 5 s, the failure prints the last 1500 characters of the
        // captured log.
        QVERIFY2(test::waitUntil([&] { return !p.pushed.isEmpty(); }, 5000), qPrintable(p.log.dump().right(1500)));
        const QUrl location(p.pushed.first());
        QCOMPARE(location.path(), QString("/artist_info"));
        QCOMPARE(QUrlQuery(location).queryItemValue("item_id"), QString("1"));
        QCOMPARE(p.fake.requests("getArtist").first().query("id"), QString("1"));
    }

    // The song menu and the switch-lyrics dialog are panels of their own: their entries stay
    // disabled until one is named, and then open it for the playing song.
    void songPanelsOpenForThePlayingSong()
    {
        {
            // The inner block ends this first fixture before the second is built. Both install the
            // shell instance and the opener hooks, so with overlapping lives the later destructor
            // would put back hooks of a fixture already gone.
            PlayingFromFake p;
            QVERIFY(p.load());
            QVERIFY(!p.view.get("nowPlayingDetails")->isEnabled());
        }
        PlayingFromFake p;
        songPanelTypes() = {QStringLiteral("TestSongMenu"), QStringLiteral("TestSwitchLyrics")};
        QVERIFY(p.load());

        p.view.click(p.view.get("nowPlayingDetails"));
        QVERIFY(test::waitUntil([] { return PopupLayer::instance().content() == QVariant("TestSongMenu"); }, 5000));
        const QVariantMap properties = PopupLayer::instance().contentProperties();
        QCOMPARE(properties.value("song").value<SongRow>().rowKey, p.rows[0].rowKey);
        QCOMPARE(properties.value("removable"), QVariant(false));
        PopupLayer::instance().hide();

        // the lyric menu sits under the lyrics tab
        p.model.setActiveTabIndex(1);
        QQuickItem* badge = nullptr;
        QVERIFY(test::waitUntil([&] { badge = p.view.find("lrcBadge", true); return badge != nullptr; }));
        QTest::qWait(400);
        p.view.click(badge);
        QQuickItem* item = nullptr;
        // The entry is looked up again on each try and must be enabled as well as present, since a
        // click on a disabled entry would open nothing.
        QVERIFY(test::waitUntil([&] { item = p.view.find("switchLyricsItem", true); return item && item->isEnabled(); }));
        QTest::qWait(300);
        p.view.click(item);
        QVERIFY(test::waitUntil([] { return PopupLayer::instance().content() == QVariant("TestSwitchLyrics"); }, 5000));
        // This dialog is handed the queue item and not the song row, but the item's id equals the
        // row's rowKey.
        QCOMPARE(PopupLayer::instance().contentProperties().value("item").value<QueueItem>().id, p.rows[0].rowKey);
    }

    // Beside the disc the controls keep their title, seek line and buttons down to short
    // windows such as the page area of a 1000 x 600 window; the disc gives way first.
    void discColumnKeepsTheSeekLine_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<QSize>("page");
        QTest::addColumn<bool>("disc");
        QTest::addColumn<bool>("lyricLine");
        QTest::newRow("whole 1000 x 700 window") << QSize(1000, 700) << QSize(1000, 636) << true << true;
        QTest::newRow("whole 1000 x 600 window") << QSize(1000, 600) << QSize(1000, 600) << true << false;
        QTest::newRow("page area of 1000 x 600") << QSize(1000, 600) << QSize(780, 550) << true << false;
        // At page heights from 510 to 600 the disc stays and the current lyric line is given up.
        // At 400 the disc is gone, and the room it leaves brings the lyric line back.
        QTest::newRow("page area of 1000 x 560") << QSize(1000, 560) << QSize(780, 510) << true << false;
        QTest::newRow("too short for the disc") << QSize(1000, 560) << QSize(780, 400) << false << true;
    }

    void discColumnKeepsTheSeekLine()
    {
        QFETCH(QSize, window);
        QFETCH(QSize, page);
        QFETCH(bool, disc);
        QFETCH(bool, lyricLine);
        PlayingFromFake p(false, window);
        QVERIFY(p.load(page));
        // The column beside the disc belongs to the two-tab layout, so the measurements below mean
        // something only in that mode.
        QVERIFY(p.model.twoTabMode());
        QCOMPARE(p.view.find("discCover", true) != nullptr, disc);
        QCOMPARE(p.view.find("currentLyricLine", true) != nullptr, lyricLine);
        for (const char* part : {"nowPlayingTitleBlock", "seekArea", "controlRow"}) {
            QQuickItem* item = p.view.find(part, true);
            QVERIFY2(item, part);
            const QRectF r = QmlTestView::sceneRect(item);
            // Each part has to lie completely between 56 below the top and the lower edge of the
            // page; on failure its name and its measured range are printed.
            QVERIFY2(r.top() >= 56 && r.bottom() <= page.height(), qPrintable(QString("%1 at %2..%3").arg(part).arg(r.top()).arg(r.bottom())));
        }
        // nothing of the column runs into the disc
        if (disc) {
            const QRectF d = QmlTestView::sceneRect(p.view.find("discCover", true));
            // The title may begin up to 24 above the disc's lower edge, but no higher.
            QVERIFY(QmlTestView::sceneRect(p.view.find("nowPlayingTitleBlock", true)).top() >= d.bottom() - 24);
        }
    }

    // The playing line sits in the middle of the lyric view, out of its faded edges.
    void theCurrentLyricLineIsCentred()
    {
        QString lyric;
        for (int i = 0; i < 12; ++i)
            lyric += QString("[00:%1.00]Line %2\n").arg(i * 5, 2, 10, QChar('0')).arg(i);
        PlayingFromFake p(false, {1000, 700}, lyric);
        // The lyric lines are filled in some time after playback starts, so the test waits for
        // them before it shows the page.
        QVERIFY(test::waitUntil([&] { return p.f.controller->currentItem()->lyricLines.has_value(); }, 5000));
        QVERIFY(p.load());
        p.model.setActiveTabIndex(1);
        QQuickItem* reader = nullptr;
        QVERIFY(test::waitUntil([&] { reader = p.view.find("lyricReader", true); return reader != nullptr; }));
        // One line near the start, one in the middle and one near the end, because centring is
        // hardest where few lines lie above or below.
        for (const int line : {1, 6, 10}) {
            p.f.backend->positionValue = std::chrono::milliseconds(line * 5000 + 500);
            p.f.backend->report(PlayerEvent::ofPosition({p.f.backend->positionValue, 0ms, 60s}));
            QVERIFY(test::waitUntil([&] { return reader->property("currentIndex").toInt() == line; }, 3000));
            // Measures how far apart the vertical centres of the current line and the reader are.
            // With no current line yet it gives a huge distance, so the wait goes on instead of
            // using a null item.
            const auto offCentre = [&] {
                auto* current = reader->property("currentItem").value<QQuickItem*>();
                return current ? qAbs(QmlTestView::sceneRect(current).center().y() - QmlTestView::sceneRect(reader).center().y()) : 1e9;
            };
            QVERIFY2(test::waitUntil([&] { return offCentre() < 20; }, 3000), qPrintable(QString::number(offCentre())));
        }
    }

    void switchLyricsWithoutASongSaysSo()
    {
        PopupLayer::instance().hide();
        QVERIFY(test::waitUntil([] { return !PopupLayer::instance().isVisible(); }));
        // The dialog's type is named on purpose: what keeps the dialog closed must then be the
        // missing song, not a missing panel.
        songPanelTypes() = {QString(), QStringLiteral("TestSwitchLyrics")};
        setAppLocale(QLocale(QLocale::English));
        test::runTask(openSwitchLyricsDialog(std::nullopt));
        QCOMPARE(lastToast(), QString("Current song does not exist"));
        QVERIFY(!PopupLayer::instance().isVisible());
        songPanelTypes() = {};
    }
};

QTEST_MAIN(TestPlayerViews)
#include "tst_player_views.moc"
