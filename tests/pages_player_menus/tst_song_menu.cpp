// The song menu, the add-to-playlist list and the suggestion actions over a real queue and
// database, with a Subsonic fake on 127.0.0.1 where a server is asked.

#include "app/flags/app_flags.h"
#include "base/network_state.h"
#include "components/rows/song_tile_look.h"
#include "components/popup/popup_layer_controller.h"
#include "database/song_list_row.h"
#include "database/local_song_store.h"
#include "database/song_store.h"
#include "fakes/subsonic/fake_subsonic_server.h"
#include "model/app_localizations.h"
#include "pages/add_to_playlist/add_to_playlist_controller.h"
#include "base/task.h"
#include "components/toast/notification_list.h"
#include "components/toast/toast_center.h"
#include "pages/common/song_row_variants.h"
#include "pages/now_playing/song_panel_openers.h"
#include "pages/now_playing/suggestion_actions.h"
#include "pages/song_menu/song_menu_controller.h"
#include "player/player_service.h"
#include "player/sleep_timer.h"
#include "player/to_queue_item.h"
#include "server/data/data_support.h"
#include "server/data/playlist_data.h"
#include "server/subsonic/subsonic_service.h"

#include "pages_server_setup/page_shots.h"
#include "support/current_server_fixture.h"
#include "support/qml_test_view.h"
#include "support/queue_fixture.h"
#include "support/tv_remote.h"

#include <QtTest>

using namespace velorin;
using velorin::test::QmlTestView;

namespace {

// Three queued songs of server "S1", s1 playing, a fourth song only in the library, and the
// Subsonic fake as the current server.
struct MenuFixture {
    // Members are built in declaration order before this body runs, so the queue and the fake
    // server already exist here. The client fixture comes last because its configuration needs the
    // fake's base URL.
    MenuFixture()
    {
        // Several tests compare English texts, so the language is fixed here. A test that wants
        // another language has to set it after building the fixture, or this line overrides it.
        setAppLocale(QLocale(QLocale::English));
        rows = {test::songRow("s1"), test::songRow("s2"), test::songRow("s3"), test::songRow("s4")};
        // All four songs go into the database before playback starts, so that s4 can be looked up
        // later although it is not queued.
        test::storeSongs(rows);
        // mid(0, 3) takes s1, s2 and s3, and start index 0 makes s1 the current song. The expected
        // orders in the tests below all start from this queue.
        test::runTask(f.controller->playPlayQueue(test::pageQueue(test::itemsOf(rows.mid(0, 3)), 0)));
        f.settle();
        // The user name and password set here have to match those the fake was built with. The
        // lambda keeps a pointer to this fixture, which owns the object that receives it.
        server = std::make_unique<test::CurrentServerFixture>([this](ServerConfig& config, HttpClient* http) {
            config.hosts = {HostInfo{fake.baseUrl(), true}};
            config.credentialsFor(QStringLiteral("ann"))->password = QStringLiteral("pw");
            return std::make_shared<SubsonicService>(config, http);
        });
    }
    // This body runs while the members still exist. Popup layer, network state and event bus
    // belong to the whole program, so they are put back here or they would leak into the next
    // test.
    ~MenuFixture()
    {
        PopupLayer::instance().hide();
        NetworkState::instance().setOfflineMode(false);
        // Waiting events are emptied while the queue and the server are still alive, so that
        // handlers do not run after those are gone.
        appEventBus().drain();
    }

    // Everything keeps the program's behaviour except the queue, which becomes the fixture's
    // controller. The returned value holds a pointer to this fixture, so a copy put into the
    // global songMenuEnvironment() has to be replaced before the fixture ends.
    SongMenuEnvironment env()
    {
        SongMenuEnvironment e = SongMenuEnvironment::programDefaults();
        e.queue = [this] { return f.controller; };
        return e;
    }
    // Reads the row from the database on each call, so it shows what a test has saved since. The
    // result is dereferenced unchecked, so the id has to be one of the four stored songs.
    SongRow stored(const QString& itemId)
    {
        return *test::runTask(songById(test::songRow(itemId).rowKey));
    }

    test::QueueFixture f;
    QList<SongRow> rows;
    // Declared before the client fixture and therefore destroyed after it, so the client does not
    // outlive the server it talks to.
    test::FakeSubsonicServer fake{QStringLiteral("ann"), QStringLiteral("pw"), QStringLiteral("Velorin")};
    std::unique_ptr<test::CurrentServerFixture> server;
};

// Clicks the item of that name once it shows and has come to rest (panels slide in); false
// when it never does.
bool clickWhenStill(QmlTestView& view, const QString& name)
{
    // Together with the timer this records where the item was last seen and since when. A first
    // sighting at another place than (-1, -1) restarts the timer, so time spent waiting for the
    // item does not count as rest.
    QPointF last(-1, -1);
    QElapsedTimer still;
    still.start();
    QQuickItem* item = nullptr;
    const bool rested = test::waitUntil([&] {
        // looked up each time: a panel on its way out may still hold an item of that name
        item = view.find(name, true);
        // A missing or hidden item just means another poll, and after 10 seconds without success
        // the whole wait fails.
        if (!item || !item->isVisible())
            return false;
        const QPointF now = item->mapToScene({0, 0});
        // Scene coordinates are compared because a sliding panel moves its children in the scene
        // while their own x and y stay the same.
        if (now != last) {
            last = now;
            still.restart();
        }
        // The item must have kept its place for more than 300 ms and the popup must be fully open.
        // An item that last moved 200 ms into the wait is thus clicked no sooner than about 500 ms
        // into it.
        return PopupLayer::instance().isOpen() && still.elapsed() > 300;
    }, 10000);
    // The item pointer comes from the last poll, and a successful poll has found it, so it is not
    // null here.
    if (rested)
        view.click(item);
    return rested;
}

} // namespace

// Tests of the logic hand a controller its own environment, with single functions replaced by
// recorders or fixed answers. Tests that go through QML put the environment into the global
// songMenuEnvironment() before a menu opens and restore the defaults afterwards. Both kinds mostly
// start from a new MenuFixture, so they do not depend on one another's queue.
class TestSongMenu : public QObject {
    Q_OBJECT

private slots:
    void playNextIsDisabledForThePlayingSong()
    {
        // Both controllers share one queue, so the difference in the answers comes from the song
        // alone: s1 is current, while s3 is queued but waiting.
        MenuFixture m;
        SongMenuController playing(m.env());
        playing.setSong(m.stored("s1"));
        QVERIFY(!playing.playNextEnabled());
        SongMenuController other(m.env());
        other.setSong(m.stored("s3"));
        QVERIFY(other.playNextEnabled());
    }

    // A queued song moves right after the current one; a song from the library is inserted there.
    void playNextPutsTheSongAfterTheCurrentOne_data()
    {
        QTest::addColumn<QString>("song");
        QTest::addColumn<QStringList>("order");
        // From s1, s2, s3 the song s3 moves to the second place and leaves no copy behind. In the
        // next row the queue grows to four, since s4 was not in it.
        QTest::newRow("queued") << "s3" << QStringList{"s1", "s3", "s2"};
        QTest::newRow("not queued") << "s4" << QStringList{"s1", "s4", "s2", "s3"};
    }
    void playNextPutsTheSongAfterTheCurrentOne()
    {
        QFETCH(QString, song);
        QFETCH(QStringList, order);
        MenuFixture m;
        SongMenuController menu(m.env());
        menu.setSong(m.stored(song));
        // runTask drives the coroutine to its end, so the queue has its final order when it is
        // compared.
        test::runTask(menu.playNextRun());
        QCOMPARE(m.f.currentIds(), order);
        // Reordering must not change what is playing: s1 stays current in both cases.
        QCOMPARE(m.f.controller->currentItem()->itemId, QStringLiteral("s1"));
    }

    // Plex rates on 10 points shown as 5 stars with halves; Subsonic on 5 whole stars.
    void ratingFollowsTheServersScale_data()
    {
        QTest::addColumn<MusicServerType>("kind");
        QTest::addColumn<int>("stored");
        QTest::addColumn<double>("shown");
        QTest::addColumn<double>("chosen");
        QTest::addColumn<int>("sent");
        // On the 10-point scale a stored 7 shows as 7 / 2 = 3.5 stars, and choosing 4.0 stars
        // sends 4.0 * 2 = 8.
        QTest::newRow("plex") << MusicServerType::plex << 7 << 3.5 << 4.0 << 8;
        // A half star has to survive the way back: 2.5 stars become 5 points, where rounding to
        // whole stars first would give 4 or 6.
        QTest::newRow("plex half") << MusicServerType::plex << 2 << 1.0 << 2.5 << 5;
        // Here stars and points are the same number, so 3 shows as 3.0 and choosing 4.0 sends 4.
        QTest::newRow("subsonic") << MusicServerType::subsonic << 3 << 3.0 << 4.0 << 4;
    }
    void ratingFollowsTheServersScale()
    {
        QFETCH(MusicServerType, kind);
        QFETCH(int, stored);
        QFETCH(double, shown);
        QFETCH(double, chosen);
        QFETCH(int, sent);
        MenuFixture m;
        SongMenuEnvironment env = m.env();
        // Just the reported kind changes; the client behind the fixture is still the Subsonic one.
        // That is enough to choose the scale, because the rating call is replaced as well.
        env.serverKind = [kind] { return std::optional(kind); };
        QList<int> asked;
        // Stands in for the server: it notes the points it was asked for and returns a row
        // carrying them, which is how an accepted rating reaches the menu.
        env.rate = [&asked](QString, int rating) -> QCoro::Task<std::optional<SongRow>> {
            asked << rating;
            SongRow row = test::songRow("s2");
            row.rating = rating;
            co_return row;
        };
        SongMenuController menu(env);
        SongRow song = m.stored("s2");
        // The rating is set on this copy and not saved, so the menu has to work from the row given
        // to setSong.
        song.rating = stored;
        menu.setSong(song);
        QCOMPARE(menu.halfStars(), kind == MusicServerType::plex);
        QCOMPARE(menu.stars(), shown);
        test::runTask(menu.rateRun(chosen));
        // Comparing the whole list also proves that one choice leads to exactly one request.
        QCOMPARE(asked, QList<int>{sent});
        QCOMPARE(menu.song()->rating, qint64(sent));
        QVERIFY(!menu.ratingInProgress());
    }

    // A refusal is an empty result from the rating call. The menu must then drop the chosen 4
    // stars, which would be 8 points here, and show the former 7 points as 3.5 stars again. The
    // progress flag has to fall on this path too, or the menu would go on reporting a rating under
    // way.
    void aRefusedRatingPutsTheOldOneBack()
    {
        MenuFixture m;
        SongMenuEnvironment env = m.env();
        env.serverKind = [] { return std::optional(MusicServerType::plex); };
        env.rate = [](QString, int) -> QCoro::Task<std::optional<SongRow>> { co_return std::nullopt; };
        SongMenuController menu(env);
        SongRow song = m.stored("s2");
        song.rating = 7;
        menu.setSong(song);
        test::runTask(menu.rateRun(4));
        QCOMPARE(menu.song()->rating, qint64(7));
        QCOMPARE(menu.stars(), 3.5);
        QVERIFY(!menu.ratingInProgress());
    }

    void rowsOfTheMenu_data()
    {
        // The kind is optional so that one row can stand for having no current server at all.
        QTest::addColumn<std::optional<MusicServerType>>("kind");
        QTest::addColumn<qint64>("playCount");
        QTest::addColumn<bool>("rating");
        QTest::addColumn<bool>("played");
        // The rating row depends on the kind of server, while "Played" needs a suitable server and
        // a play count of 0. The Audio Station and Jellyfin rows show that the two are decided
        // apart: each has one entry without the other.
        QTest::newRow("subsonic") << std::optional(MusicServerType::subsonic) << qint64(0) << true << true;
        QTest::newRow("played before") << std::optional(MusicServerType::subsonic) << qint64(2) << true << false;
        QTest::newRow("audio station") << std::optional(MusicServerType::audioStation) << qint64(0) << true << false;
        QTest::newRow("jellyfin") << std::optional(MusicServerType::jellyfin) << qint64(0) << false << true;
        QTest::newRow("no server") << std::optional<MusicServerType>() << qint64(0) << false << false;
    }
    void rowsOfTheMenu()
    {
        QFETCH(std::optional<MusicServerType>, kind);
        QFETCH(qint64, playCount);
        QFETCH(bool, rating);
        QFETCH(bool, played);
        MenuFixture m;
        SongMenuEnvironment env = m.env();
        env.serverKind = [kind] { return kind; };
        SongMenuController menu(env);
        SongRow song = m.stored("s2");
        // The count is changed on the copy given to the menu, since visibility follows the row it
        // holds.
        song.playCount = playCount;
        menu.setSong(song);
        QCOMPARE(menu.showRating(), rating);
        QCOMPARE(menu.playedVisible(), played);
    }

    void timerLabelIsTheTimeLeft_data()
    {
        QTest::addColumn<int>("secondsLeft");
        QTest::addColumn<QString>("label");
        QTest::newRow("90 minutes") << 90 * 60 << "01:30";
        // Seconds are cut off and not rounded: 5 * 60 + 20 = 320 seconds gives "00:05". The row
        // after it shows that an end time 30 seconds ago stays at "00:00" and does not turn
        // negative.
        QTest::newRow("5 minutes") << 5 * 60 + 20 << "00:05";
        QTest::newRow("past") << -30 << "00:00";
    }
    void timerLabelIsTheTimeLeft()
    {
        QFETCH(int, secondsLeft);
        QFETCH(QString, label);
        // One reading of the clock serves for both the end time and the present, so a slow run
        // cannot shift the label by a minute.
        const QDateTime now = QDateTime::currentDateTime();
        QCOMPARE(sleepTimerLabel(now.addSecs(secondsLeft), now), label);
    }

    // "Played" raises the count only once the server has the play, and refuses offline.
    void playedWaitsForTheScrobble_data()
    {
        QTest::addColumn<bool>("offline");
        QTest::addColumn<bool>("serverFails");
        QTest::addColumn<qint64>("count");
        QTest::addColumn<int>("scrobbles");
        QTest::newRow("accepted") << false << false << qint64(1) << 1;
        QTest::newRow("refused") << false << true << qint64(0) << 1;
        // The server would accept the play here, so the zero requests and the zero count come from
        // the offline check alone.
        QTest::newRow("offline") << true << false << qint64(0) << 0;
    }
    void playedWaitsForTheScrobble()
    {
        QFETCH(bool, offline);
        QFETCH(bool, serverFails);
        QFETCH(qint64, count);
        QFETCH(int, scrobbles);
        MenuFixture m;
        // The fake has to know its reply before the request is made. A failure set here still
        // counts as a request, which is why the refused case expects one scrobble and a count of
        // 0.
        if (serverFails)
            m.fake.fail(QStringLiteral("scrobble"), 0, QStringLiteral("not here"));
        else
            m.fake.answer(QStringLiteral("scrobble"), QByteArray());
        // Offline mode is switched on after the fixture has connected its client, and the
        // fixture's destructor switches it off again.
        NetworkState::instance().setOfflineMode(offline);
        SongMenuController menu(m.env());
        menu.setSong(m.stored("s2"));
        test::runTask(menu.markPlayedRun());
        int asked = 0;
        // The client may ask the server for other things as well, so the requests are filtered by
        // path before they are counted.
        for (const auto& request : m.fake.requests())
            if (request.path.contains(QStringLiteral("scrobble")))
                ++asked;
        QCOMPARE(asked, scrobbles);
        // The song is read from the database again, so this checks the saved count and not the
        // copy inside the menu.
        QCOMPARE(m.stored("s2").playCount, count);
    }

    // A right click and the menu key on a song row open the song menu for that song.
    void aSongRowOpensTheMenu()
    {
        MenuFixture m;
        // This comes before the row is clicked, so that the menu opened from QML works on the
        // fixture's queue.
        songMenuEnvironment() = m.env();
        QmlTestView view({1000, 600});
        // The look carries a title of its own and the item id, whereas the menu's title is
        // compared below with the one stored in the library for s2.
        SongTileLook look;
        look.title = QStringLiteral("Second");
        look.itemId = QStringLiteral("s2");
        QVERIFY(view.load(QmlTestView::withAppLayers(QStringLiteral("SongTile { objectName: 'row'; width: 600; look: theLook }"),
                                                     QStringLiteral("property var theLook")),
                          {{"theLook", QVariant::fromValue(look)}}));
        QQuickItem* row = view.get(QStringLiteral("row"));
        // The point lies inside the row and is mapped to the scene, because the click is sent to
        // the window and not to the item.
        QTest::mouseClick(view.window(), Qt::RightButton, {}, row->mapToScene({100, 30}).toPoint());
        QVERIFY(test::waitUntil([] { return PopupLayer::instance().content() == QVariant("SongDetailPanel"); }, 5000));
        QQuickItem* title = nullptr;
        // The panel can be there before its text is, so item and text are polled together.
        QVERIFY(test::waitUntil([&] {
            title = view.find(QStringLiteral("songMenuTitle"), true);
            return title && title->property("text").toString() == m.stored("s2").title;
        }, 5000));
        PopupLayer::instance().hide();
        // The first menu has to be gone before the key is tried, or the next check could be met by
        // the menu the click opened.
        QVERIFY(test::waitUntil([] { return !PopupLayer::instance().isVisible(); }, 5000));
        // Key events go to the item with active focus, so the row needs it before the menu key is
        // pressed.
        row->forceActiveFocus();
        QTest::keyClick(view.window(), Qt::Key_Menu);
        QVERIFY(test::waitUntil([] { return PopupLayer::instance().content() == QVariant("SongDetailPanel"); }, 5000));
        // The environment set above points into the fixture, which ends with this function, so the
        // global gets the defaults back first.
        songMenuEnvironment() = SongMenuEnvironment::programDefaults();
    }

    // "Download" only without a file; "Delete File" only with something to delete: a file here,
    // or the song itself on a server that deletes songs.
    void theFileEntriesShown_data()
    {
        QTest::addColumn<std::optional<MusicServerType>>("kind");
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("download");
        QTest::addColumn<bool>("deleteFile");
        const auto subsonic = std::optional(MusicServerType::subsonic);
        QTest::newRow("never downloaded") << subsonic << "" << true << false;
        // A recorded path is enough to count as downloaded; the test creates no such file. The
        // bare name in the next row, as used for the audio cache, must give the same answer.
        QTest::newRow("downloaded") << subsonic << "/somewhere/s3.mp3" << false << true;
        QTest::newRow("in the audio cache") << subsonic << "s3.mp3" << false << true;
        QTest::newRow("no server, never downloaded") << std::optional<MusicServerType>() << "" << true << false;
        // Without a local file "Delete File" can still show, because this kind of server deletes
        // the song itself. "Download" shows at the same time, so the two entries are not simply
        // opposites.
        QTest::newRow("jellyfin deletes on the server") << std::optional(MusicServerType::jellyfin) << "" << true << true;
        QTest::newRow("plex deletes on the server") << std::optional(MusicServerType::plex) << "" << true << true;
        QTest::newRow("navidrome, never downloaded") << std::optional(MusicServerType::navidrome) << "" << true << false;
    }
    void theFileEntriesShown()
    {
        QFETCH(std::optional<MusicServerType>, kind);
        QFETCH(QString, file);
        QFETCH(bool, download);
        QFETCH(bool, deleteFile);
        MenuFixture m;
        SongMenuEnvironment env = m.env();
        env.serverKind = [kind] { return kind; };
        SongRow song = m.stored("s3");
        // An empty column leaves the stored row as it is, which is the case of a song without a
        // file.
        if (!file.isEmpty())
            song.local->cachedFilePath = file;
        SongMenuController check(env);
        check.setSong(song);
        QCOMPARE(check.downloadVisible(), download);
        QCOMPARE(check.deleteFileVisible(), deleteFile);
    }

    // Both entries replace the menu with their panel for the song.
    void theFileEntries()
    {
        MenuFixture m;
        songMenuEnvironment() = m.env();
        SongRow withFile = m.stored("s3");
        withFile.local->cachedFilePath = QStringLiteral("/somewhere/s3.mp3");
        // The loop below reads its songs from the database, so the path must be saved there for s3
        // to offer "Delete File". s2 stays without a file and offers "Download".
        test::runTask(saveLocalSong(*withFile.local));

        QmlTestView view({1000, 600});
        QVERIFY(view.load(QmlTestView::withAppLayers()));
        // Each row names the song, the entry to click, the panel that must replace the menu and an
        // item whose appearance proves that the panel is up.
        const struct {
            const char* song;
            const char* tile;
            const char* panel;
            const char* shown;
        } entries[] = {{"s2", "songMenuDownload", "DownloadSettingsPanel", "downloadStart"},
                       {"s3", "songMenuDeleteFile", "DeleteLocalFilesDialog", "deleteLocalFilesQuestion"}};
        // The second pass opens the menu over the panel left by the first, so it also covers
        // replacing one popup by another.
        for (const auto& entry : entries) {
            const SongRow song = m.stored(QString::fromLatin1(entry.song));
            PopupLayer::instance().show(QStringLiteral("SongDetailPanel"), {{QStringLiteral("song"), QVariant::fromValue(song)}});
            // the menu slides in: clicked once it has come to rest
            QVERIFY(clickWhenStill(view, QString::fromLatin1(entry.tile)));
            QVERIFY(test::waitUntil([&] { return view.find(entry.shown, true); }, 5000));
            QCOMPARE(PopupLayer::instance().content(), QVariant(entry.panel));
            // The panel takes a list of songs even when opened for one. The row key shows that it
            // is the menu's song and not just some single entry.
            const QList<SongRow> songs = songRowsFromVariant(PopupLayer::instance().contentProperties().value("songs").toList());
            QCOMPARE(songs.size(), 1);
            QCOMPARE(songs.first().rowKey, song.rowKey);
        }
        // The delete dialog was opened last and is still up, so its question can be read after the
        // loop.
        QCOMPARE(view.get("deleteLocalFilesQuestion")->property("text").toString(),
                 QStringLiteral("Are you sure you want to delete the local file: %1?").arg(m.stored("s3").title));
        songMenuEnvironment() = SongMenuEnvironment::programDefaults();
    }

    // "Timer" in the song menu opens the presets; the one chosen starts the timer and says so.
    void theTimerChosenInTheMenuIsConfirmed_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("confirmation");
        // The preset clicked below is 60 minutes, which the message gives as "1 hr". The second
        // row checks that the text and the duration inside it follow the language.
        QTest::newRow("en") << "en" << "Will stop playing after 1 hr";
        QTest::newRow("zh") << "zh" << QString::fromUtf8("将于1 小时后停止播放");
    }
    void theTimerChosenInTheMenuIsConfirmed()
    {
        QFETCH(QString, language);
        QFETCH(QString, confirmation);
        MenuFixture m;
        // This has to follow the fixture, whose constructor sets English.
        setAppLocale(QLocale(language));
        songMenuEnvironment() = m.env();
        SleepTimer& timer = PlayerService::instance().sleepTimer();
        // The timer belongs to the player service and would run on after the test. The guard also
        // acts when a failed check returns early, and it runs before the fixture is destroyed
        // because it was created later.
        auto restore = qScopeGuard([&timer] {
            timer.cancel();
            songMenuEnvironment() = SongMenuEnvironment::programDefaults();
            setAppLocale(QLocale(QLocale::English));
        });
        QmlTestView view({1000, 600});
        QVERIFY(view.load(QmlTestView::withAppLayers()));
        PopupLayer::instance().show(QStringLiteral("SongDetailPanel"), {{QStringLiteral("song"), QVariant::fromValue(m.stored("s2"))}});
        // The first click opens the presets and the second chooses one. Both wait for rest, since
        // the presets come up in place of a menu that may still be moving.
        QVERIFY(clickWhenStill(view, QStringLiteral("songMenuTimer")));
        QVERIFY(clickWhenStill(view, QStringLiteral("sleepPreset60")));
        QVERIFY(test::waitUntil([&] { return !PopupLayer::instance().isVisible(); }, 5000));
        QVERIFY(timer.running());
        NotificationList* list = ToastCenter::instance().notifications();
        QVERIFY(list->rowCount() > 0);
        // The notifications are shared by the whole program and may hold messages from earlier
        // tests, so the last row is read.
        QCOMPARE(list->data(list->index(list->rowCount() - 1), NotificationList::MessageRole).toString(), confirmation);
    }

    // In the TV layout a remote walks the menu and the "Add" sheet it opens with the arrows, and
    // each control the focus reaches shows it: the actions, the stars (select rates), the
    // favourite mark, the sheet's rows and its "Create Playlist".
    void aRemoteWalksTheMenuAndTheAddSheet()
    {
        MenuFixture m;
        SongMenuEnvironment env = m.env();
        QList<int> rated;
        // Records the points the stars ask for, so the remote's choice can be checked without a
        // rating reaching the fake server.
        env.rate = [&rated](QString, int rating) -> QCoro::Task<std::optional<SongRow>> {
            rated << rating;
            SongRow row = test::songRow("s2");
            row.rating = rating;
            co_return row;
        };
        songMenuEnvironment() = env;
        // The TV layout is chosen before the view loads, and the guard below turns it off even
        // when a step fails.
        AppFlags::instance().setTvMode(true);
        auto restore = qScopeGuard([] {
            AppFlags::instance().setTvMode(false);
            songMenuEnvironment() = SongMenuEnvironment::programDefaults();
        });
        // Saved playlists belong to one server and section, so they take over the scope of the
        // current client; otherwise the sheet would not count them as that server's.
        const ServerScope scope = scopeOf(*m.server->client());
        QList<SongListRow> playlists;
        for (const char* name : {"Road", "Rain"}) {
            Playlist playlist;
            playlist.serverType = scope.serverType;
            playlist.serverId = scope.serverId;
            playlist.sectionId = scope.sectionId;
            playlist.itemId = QString::fromLatin1(name).toLower();
            playlist.name = QString::fromLatin1(name);
            // A count above zero can be shown as it is, while 0 makes the list ask the server for
            // one.
            playlist.songCount = 2;
            playlist.createTime = playlist.updateTime = QDateTime::currentDateTimeUtc();
            playlists << SongListRow(playlist);
        }
        test::runTask(saveSongLists(playlists));

        QmlTestView view({1280, 720});
        QVERIFY(view.load(QmlTestView::withAppLayers()));
        test::TvRemote remote(view);
        // what went wrong with the presses of the keys, each of which should move the focus to
        // its control; empty when nothing did
        using Steps = QList<std::pair<Qt::Key, QString>>;
        // Stops at the first press that goes wrong and returns a sentence with the key, the start
        // and the place reached. The caller checks for an empty text, so a failure names the exact
        // step of a long walk.
        auto walk = [&](const Steps& steps) {
            for (const auto& [key, to] : steps) {
                const QString from = remote.focused();
                remote.press(key);
                if (remote.focused() != to)
                    return QStringLiteral("%1 from %2 went to %3").arg(QString::fromLatin1(QTest::toString(key)), from, remote.focused());
                // Reaching the right control is not enough: a viewer with a remote must also see
                // where the focus is.
                if (!remote.focusRingShown())
                    return to + QStringLiteral(" shows no focus");
            }
            return QString();
        };
        QString why;

        PopupLayer::instance().show(QStringLiteral("SongDetailPanel"), {{QStringLiteral("song"), QVariant::fromValue(m.stored("s2"))}});
        // Both the focus and the finished opening are awaited, since keys pressed while the menu
        // still slides in might not follow the layout.
        QVERIFY(test::waitUntil([&] { return remote.focused() == QLatin1String("songMenuPlayNext") && PopupLayer::instance().isOpen(); }, 5000));
        QVERIFY2(remote.focusRingShown(), "the first action shows no focus");
        // along the first row, up to the stars and along them: select rates
        why = walk({{Qt::Key_Right, "songMenuPlayed"}, {Qt::Key_Left, "songMenuPlayNext"}, {Qt::Key_Up, "songMenuStar_0"},
                    {Qt::Key_Right, "songMenuStar_1"}, {Qt::Key_Right, "songMenuStar_2"}});
        QVERIFY2(why.isEmpty(), qPrintable(why));
        // The stars are numbered from 0, so the focus on songMenuStar_2 is the third star, and on
        // the whole-star scale this asks for a rating of 3.
        remote.press(Qt::Key_Return);
        QVERIFY(test::waitUntil([&] { return rated == QList<int>{3}; }, 5000));
        // on to the favourite mark, down the last column to the short row below, on to the ways
        // out, and back up to "Add"
        why = walk({{Qt::Key_Right, "songMenuStar_3"}, {Qt::Key_Right, "songMenuStar_4"}, {Qt::Key_Right, "songMenuFavourite"},
                    {Qt::Key_Down, "songMenuDownload"}, {Qt::Key_Down, "songMenuSpeed"}, {Qt::Key_Down, "songMenuAlbum"},
                    {Qt::Key_Up, "songMenuSpeed"}, {Qt::Key_Up, "songMenuPlayed"}, {Qt::Key_Right, "songMenuAdd"}});
        QVERIFY2(why.isEmpty(), qPrintable(why));

        remote.press(Qt::Key_Return);
        // The sheet has to be the popup's content and to have taken the focus; either one alone
        // could hold while the menu is still being replaced.
        QVERIFY2(test::waitUntil([&] {
                     return PopupLayer::instance().content() == QVariant("AddToPlaylistPanel") && remote.focused() == QLatin1String("addToPlaylistRow_0");
                 }, 5000),
                 qPrintable(remote.failure(QStringLiteral("the sheet's first row took no focus"))));
        // The favourites row can be there before the playlists are loaded. With two saved
        // playlists the last row is number 2, and the walk needs it to exist before it goes down.
        QVERIFY(test::waitUntil([&] { return view.find(QStringLiteral("addToPlaylistRow_2"), true); }, 5000));
        QVERIFY2(remote.focusRingShown(), "the favourites row shows no focus");
        // The walk covers both ends of the list and the button above it, then stops on row 1. That
        // is a playlist and not the favourites, which is what the next press needs.
        why = walk({{Qt::Key_Down, "addToPlaylistRow_1"}, {Qt::Key_Down, "addToPlaylistRow_2"}, {Qt::Key_Up, "addToPlaylistRow_1"},
                    {Qt::Key_Up, "addToPlaylistRow_0"}, {Qt::Key_Up, "createPlaylistButton"}, {Qt::Key_Down, "addToPlaylistRow_0"},
                    {Qt::Key_Down, "addToPlaylistRow_1"}});
        QVERIFY2(why.isEmpty(), qPrintable(why));
        // select on a playlist adds the song to it, the sheet closing first
        remote.press(Qt::Key_Return);
        // Closing and sending happen one after the other, so the wait ends when the popup is gone
        // and the update has reached the fake.
        QVERIFY(test::waitUntil([&] {
            const QList<test::RecordedRequest> asked = m.fake.requests();
            return !PopupLayer::instance().isVisible() && std::any_of(asked.begin(), asked.end(), [](const auto& request) {
                       return request.path.contains(QStringLiteral("updatePlaylist"));
                   });
        }, 10000));
    }

    // Pictures of the TV song menu and its "Add" sheet with the remote's focus on a control, at
    // the two TV sizes; only when VELORIN_PAGE_SHOTS names a folder.
    void tvPictures_data() { test::PageShots::addRows(); }
    void tvPictures()
    {
        // The check comes before the fixture, so an ordinary test run spends no time on pictures.
        if (test::PageShots::folder().isEmpty())
            QSKIP("VELORIN_PAGE_SHOTS not set");
        const test::PageShots shots;
        MenuFixture m;
        // The language comes from the data row and has to be set after the fixture, which sets
        // English.
        setAppLocale(QLocale(QString::fromLatin1(test::PageShots::rowLocale())));
        songMenuEnvironment() = m.env();
        AppFlags::instance().setTvMode(true);
        auto restore = qScopeGuard([] {
            AppFlags::instance().setTvMode(false);
            songMenuEnvironment() = SongMenuEnvironment::programDefaults();
            setAppLocale(QLocale(QLocale::English));
        });
        // A new view is loaded for each size, and its popup is closed at the end of the pass so
        // that the next view starts without one.
        for (const QSize size : {QSize(1920, 1080), QSize(1280, 720)}) {
            QmlTestView view(size);
            QVERIFY(view.load(QmlTestView::withAppLayers(QStringLiteral("Rectangle { anchors.fill: parent; color: 'black' }"))));
            test::TvRemote remote(view);
            // The size becomes part of the file name, for example "_1920x1080", so the second pass
            // does not overwrite the first one's pictures.
            const QString at = QStringLiteral("_%1x%2").arg(size.width()).arg(size.height());
            PopupLayer::instance().show(QStringLiteral("SongDetailPanel"), {{QStringLiteral("song"), QVariant::fromValue(m.stored("s2"))}});
            QVERIFY(test::waitUntil([&] { return remote.focused() == QLatin1String("songMenuPlayNext"); }, 5000));
            // Two steps to the right lead from "Play next" over "Played" to "Add", the same path
            // as in the walk above.
            remote.press(Qt::Key_Right);
            remote.press(Qt::Key_Right);
            // The pause lets slides and focus effects finish, so the picture shows the layout at
            // rest.
            QTest::qWait(600);
            QVERIFY(view.savePng(shots.path(QStringLiteral("tv_song_menu") + at)));
            remote.press(Qt::Key_Up);
            QTest::qWait(300);
            QVERIFY(view.savePng(shots.path(QStringLiteral("tv_song_menu_stars") + at)));
            // Going up to the stars and down again has to end on "Add", the control it started
            // from. The next press opens the sheet from there.
            remote.press(Qt::Key_Down);
            QVERIFY2(remote.focused() == QLatin1String("songMenuAdd"), qPrintable(remote.failure(QStringLiteral("not back on Add"))));
            remote.press(Qt::Key_Return);
            QVERIFY(test::waitUntil([&] { return remote.focused() == QLatin1String("addToPlaylistRow_0"); }, 5000));
            QTest::qWait(600);
            QVERIFY(view.savePng(shots.path(QStringLiteral("tv_add_sheet") + at)));
            // the panels the other actions open, each with its first control or its chosen one focused
            const QList<std::pair<QString, QVariantMap>> panels{
                {QStringLiteral("SleepTimerDialog"), {}},
                {QStringLiteral("PlaybackSpeedDialog"), {}},
                {QStringLiteral("DownloadSettingsPanel"), {{QStringLiteral("songs"), QVariantList{QVariant::fromValue(m.stored("s2"))}}}},
            };
            // The panels are shown directly, each replacing the one before, so the pictures do not
            // depend on the menu's path to them.
            for (const auto& [panel, properties] : panels) {
                PopupLayer::instance().show(panel, properties);
                QTest::qWait(800);
                // A focused sleep preset is accepted without a focus ring; on other controls the
                // ring must be visible.
                QVERIFY2(remote.focusRingShown() || remote.focused().startsWith(QLatin1String("sleepPreset")),
                         qPrintable(remote.failure(panel)));
                QVERIFY(view.savePng(shots.path(QStringLiteral("tv_") + panel + at)));
            }
            PopupLayer::instance().hide();
            QVERIFY(test::waitUntil([] { return !PopupLayer::instance().isVisible(); }));
        }
    }

    // The full-screen player's file button: the playing song as the server has it, in the
    // download settings or the delete dialog; a failed look-up says so and opens nothing.
    void theFullScreenFileButton()
    {
        MenuFixture m;
        // A copy is taken, so the same item can be passed to both actions and altered further down
        // without touching the queue.
        const QueueItem playing = *m.f.controller->currentItem();
        QmlTestView view({1000, 600});
        QVERIFY(view.load(QmlTestView::withAppLayers()));
        // The action is started without waiting for its end, and the wait below keeps events
        // running until the panel appears.
        spawn(downloadCurrentSong(playing), QStringLiteral("test"));
        QVERIFY(test::waitUntil([&] { return view.find("downloadStart", true); }, 5000));
        QCOMPARE(songRowsFromVariant(PopupLayer::instance().contentProperties().value("songs").toList()).first().id,
                 QStringLiteral("s1"));
        // The delete dialog is asked for while the download settings are still open, so it must
        // take their place.
        spawn(deleteCurrentSong(playing), QStringLiteral("test"));
        QVERIFY(test::waitUntil([&] { return view.find("deleteLocalFilesQuestion", true); }, 5000));
        PopupLayer::instance().hide();
        QVERIFY(test::waitUntil([] { return !PopupLayer::instance().isVisible(); }, 5000));

        // Created after the two successful calls, so it counts just the messages of the failing
        // ones.
        QSignalSpy toasts(ToastCenter::instance().notifications(), &QAbstractItemModel::rowsInserted);
        QueueItem gone = playing;
        gone.itemId = QStringLiteral("not-in-the-library");
        // Two ways to have no song are tried: an item whose id the server does not know, and no
        // current item at all. With two actions for each, 2 * 2 = 4 messages are expected.
        for (const std::optional<QueueItem>& item : {std::optional(gone), std::optional<QueueItem>()}) {
            test::runTask(deleteCurrentSong(item));
            test::runTask(downloadCurrentSong(item));
        }
        QCOMPARE(toasts.size(), 4);
        NotificationList* list = ToastCenter::instance().notifications();
        QCOMPARE(list->data(list->index(list->rowCount() - 1), NotificationList::MessageRole).toString(),
                 QStringLiteral("Failed to get song info"));
        // A failed look-up must end with the message and leave the popup closed.
        QVERIFY(!PopupLayer::instance().isVisible());
    }

    void onlyPlainPlaylistsAreTargets()
    {
        SongListRow plain;
        plain.itemId = QStringLiteral("p1");
        // The second row is a copy of the first, so the rules text is the sole difference between
        // the playlist that is accepted and the one that is not.
        SongListRow smart = plain;
        smart.rules = QStringLiteral("{\"all\":[]}");
        QVERIFY(isPlainPlaylistRow(plain));
        QVERIFY(!isPlainPlaylistRow(smart));
    }

    // The server gets the songs the playlist lacks, by item id; a refusal says "Add failed".
    void addingSendsTheMissingItemIds_data()
    {
        QTest::addColumn<QStringList>("held");
        QTest::addColumn<QStringList>("sent");
        QTest::newRow("none held") << QStringList{} << QStringList{"s2", "s3"};
        QTest::newRow("one held") << QStringList{"s2"} << QStringList{"s3"};
        // When the playlist holds both songs nothing is left to send, and the test accepts either
        // no request or one without songs.
        QTest::newRow("all held") << QStringList{"s2", "s3"} << QStringList{};
    }
    void addingSendsTheMissingItemIds()
    {
        QFETCH(QStringList, held);
        QFETCH(QStringList, sent);
        MenuFixture m;
        m.fake.answer(QStringLiteral("updatePlaylist"), QByteArray());
        AddToPlaylistEnvironment env = AddToPlaylistEnvironment::programDefaults();
        // Answers from the data row whether the playlist holds a song, so the test needs no stored
        // playlist contents.
        env.holds = [held](std::shared_ptr<MusicService>, SongListRow, QString id) -> QCoro::Task<bool> {
            co_return held.contains(id);
        };
        int synced = 0;
        // Refreshing the playlist is replaced by a counter, and closing the popup by an empty
        // step, since no popup is open here.
        env.syncPlaylist = [&synced](std::shared_ptr<MusicService>, QString) -> QCoro::Task<> { ++synced; co_return; };
        env.closePopup = []() -> QCoro::Task<> { co_return; };
        AddToPlaylistController list(env);
        SongListRow playlist;
        playlist.itemId = QStringLiteral("p1");
        playlist.name = QStringLiteral("Mine");
        test::runTask(list.addToPlaylistRun({QStringLiteral("s2"), QStringLiteral("s3")}, playlist));
        QStringList added;
        bool asked = false;
        for (const auto& request : m.fake.requests()) {
            if (!request.path.contains(QStringLiteral("updatePlaylist")))
                continue;
            asked = true;
            // The query is walked as a list of pairs because songIdToAdd comes once per song. The
            // ids are collected in order and must match the expected list exactly.
            for (const auto& [key, value] : request.queryItems) {
                if (key == QLatin1String("playlistId"))
                    QCOMPARE(value, QStringLiteral("p1"));
                if (key == QLatin1String("songIdToAdd"))
                    added << value;
            }
        }
        // with nothing to add the client may leave the server alone
        QVERIFY(asked || sent.isEmpty());
        QCOMPARE(added, sent);
        // The playlist is refreshed once in every row, even when it already held both songs.
        QCOMPARE(synced, 1);
    }

    void offlineAddingIsRefused()
    {
        MenuFixture m;
        NetworkState::instance().setOfflineMode(true);
        AddToPlaylistEnvironment env = AddToPlaylistEnvironment::programDefaults();
        bool closed = false;
        // Closing the popup leaves a mark, because an offline refusal must come before the popup
        // is closed.
        env.closePopup = [&closed]() -> QCoro::Task<> { closed = true; co_return; };
        AddToPlaylistController list(env);
        SongListRow playlist;
        playlist.itemId = QStringLiteral("p1");
        test::runTask(list.addToPlaylistRun({QStringLiteral("s2")}, playlist));
        // Playlists and favourites are separate calls with different requests, so each needs its
        // own offline check.
        test::runTask(list.addToFavouritesRun({QStringLiteral("s2")}));
        QVERIFY(!closed);
        for (const auto& request : m.fake.requests())
            QVERIFY(!request.path.contains(QStringLiteral("updatePlaylist")) && !request.path.contains(QStringLiteral("star")));
    }

    // Favourites first, then the plain playlists; counts the library lacks come from the server.
    void targetsAreLoaded()
    {
        MenuFixture m;
        // The environment starts empty and not with the program's defaults, so the list is built
        // from just the functions given below.
        AddToPlaylistEnvironment env;
        env.server = [&m] { return m.server->client(); };
        env.playlists = [](std::shared_ptr<MusicService>) -> QCoro::Task<QList<SongListRow>> {
            SongListRow a;
            a.itemId = QStringLiteral("a");
            a.name = QStringLiteral("Counted");
            a.songCount = 4;
            // This playlist shares the count of the first and differs in having rules. Even an
            // empty rule object makes it a playlist that cannot be added to, so it must be missing
            // from the rows.
            SongListRow smart = a;
            smart.itemId = QStringLiteral("smart");
            smart.rules = QStringLiteral("{}");
            SongListRow b = a;
            b.itemId = QStringLiteral("b");
            b.name = QStringLiteral("Uncounted");
            // A count of 0 is taken as not known, so this playlist must get the 9 from
            // playlistCount. The first keeps its own 4, although the same function would answer 9
            // for it too.
            b.songCount = 0;
            co_return QList<SongListRow>{a, smart, b};
        };
        env.favouritesCount = [](std::shared_ptr<MusicService>) -> QCoro::Task<int> { co_return 1; };
        env.playlistCount = [](std::shared_ptr<MusicService>, SongListRow) -> QCoro::Task<int> { co_return 9; };
        AddToPlaylistController list(env);
        test::runTask(list.loadRun());
        const QVariantList rows = list.rows();
        // Three playlists come in and one is dropped, and the favourites are put in front: 1 + 2 =
        // 3 rows.
        QCOMPARE(rows.size(), 3);
        // A count of 1 also checks the singular form of the text.
        QCOMPARE(rows[0].toMap()["countText"].toString(), QStringLiteral("1 song"));
        QCOMPARE(rows[1].toMap()["name"].toString(), QStringLiteral("Counted"));
        QCOMPARE(rows[1].toMap()["countText"].toString(), QStringLiteral("4 songs"));
        QCOMPARE(rows[2].toMap()["countText"].toString(), QStringLiteral("9 songs"));
    }

    // An empty server pointer must neither fail nor leave the list empty: one row remains, the
    // favourites, with a count of 0.
    void noServerOffersOnlyTheFavourites()
    {
        AddToPlaylistEnvironment env = AddToPlaylistEnvironment::programDefaults();
        env.server = [] { return std::shared_ptr<MusicService>(); };
        AddToPlaylistController list(env);
        test::runTask(list.loadRun());
        QCOMPARE(list.rows().size(), 1);
        QCOMPARE(list.rows()[0].toMap()["countText"].toString(), QStringLiteral("0 songs"));
    }

    // A suggestion not in the queue goes right after the current song; a queued one plays in place.
    void aSuggestionPlaysWithoutASecondCopy_data()
    {
        QTest::addColumn<QString>("song");
        QTest::addColumn<QStringList>("order");
        // Unlike "Play next", which would move s3 to the second place, playing a queued suggestion
        // leaves the order alone and changes just the current song.
        QTest::newRow("queued") << "s3" << QStringList{"s1", "s2", "s3"};
        QTest::newRow("new") << "s4" << QStringList{"s1", "s4", "s2", "s3"};
    }
    void aSuggestionPlaysWithoutASecondCopy()
    {
        QFETCH(QString, song);
        QFETCH(QStringList, order);
        MenuFixture m;
        test::runTask(playSongFromList(m.f.controller, m.stored(song)));
        // The queue is given time to finish its follow-up work before order and current song are
        // read.
        m.f.settle();
        QCOMPARE(m.f.currentIds(), order);
        QCOMPARE(m.f.controller->currentItem()->itemId, song);
    }

    // A suggestion without a row key is not marked as queued because an entry without an id is.
    void aSuggestionWithoutARowKeyIsNotQueued()
    {
        MenuFixture m;
        // The entry is made from the fourth song and then loses its id. At position 1 it sits in
        // the queue right after the playing song.
        QueueItem blank = toQueueItem(m.rows[3]);
        blank.id.clear();
        m.f.controller->insertIntoQueue(1, blank);
        SongRow keyless = m.rows[3];
        // Both sides now have an empty key, so a plain comparison would find "" equal to "" and
        // report the song as queued. An empty key must match nothing.
        keyless.rowKey.clear();
        QVERIFY(!isQueued(m.f.controller, keyless));
        // The counter-check with s1 shows that songs with a key are still found while the blank
        // entry is in the queue.
        QVERIFY(isQueued(m.f.controller, m.rows[0]));
    }
};

// Provides main() with a Qt application and runs the private slots, pairing each test with its
// _data function by name. The include after it is needed because the class with Q_OBJECT is
// defined in a source file and not in a header.
QTEST_MAIN(TestSongMenu)
#include "tst_song_menu.moc"
