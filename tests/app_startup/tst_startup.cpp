/*
 * Runs the start-up code for real and checks what it leaves behind, then drives the session
 * watcher that takes over once a server connection has ended. The start-up tests put settings in a
 * fixture, run initGlobals to its end and read the captured log, the globals and the database
 * handle. The watcher tests replace the session's actions with counting hooks, fire events on the
 * application bus, let the event loop turn and compare the counts. The bus, the network state and
 * the globals are shared by the whole process, so tests that depend on such state set it before
 * using it. The last test joins both halves: a finished connection starts a real player and brings
 * back the saved queue.
 */
#include "startup_fixture.h"

#include "app/startup/app_globals.h"
#include "app/startup/app_main.h"
#include "app/startup/init_globals.h"
#include "app/startup/init_players.h"
#include "app/startup/lifecycle.h"
#include "app/startup/server_session_watcher.h"
#include "app/startup/window_restore.h"
#include "base/app_events.h"
#include "base/event_bus.h"
#include "base/network_state.h"
#include "database/schema.h"
#include "model/background_task_event.h"
#include "player/global_playback_settings.h"
#include "player/mpv/libmpv.h"
#include "player/mpv/local_player.h"
#include "player/player_service.h"
#include "player/queue/play_queue_controller.h"
#include "player/queue/queue_persistence.h"
#include "player/to_queue_item.h"
#include "server/config/music_service_config.h"
#include "server/config/server_config.h"
#include "server/config/server_credentials.h"
#include "server/music_service_manager.h"
#include "server/sync/sync_events.h"
#include "settings/global_settings.h"
#include "settings/secret_box.h"
#include "support/run_task.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonObject>
#include <QtTest>

using namespace velorin;
using namespace std::chrono_literals;

namespace {

// The event says that a connection attempt is over, not how it went. The outcome is read from
// NetworkState, so a test that cares about it has to set that state before calling this.
void fireConnectionEnded()
{
    appEventBus().fire(BackgroundTaskEvent{BackgroundTaskType::connectServer, false, true, 0, {}, {}});
}

// Session hooks that count the syncs and checks the watcher starts and keep its waits for the
// test to run.
struct CountingHooks {
    int syncs = 0;
    // One entry for each check, holding its force flag, so comparing with a list of one true
    // proves both the number and the kind of check.
    QList<bool> checks;
    // A wait never runs out by itself here: the test reads its delay, takes it out and calls its
    // function, so a minute's wait costs no time.
    QList<std::pair<std::chrono::milliseconds, std::function<void()>>> later;

    // The hooks capture this object's address, so it must stay in place and outlive the watcher
    // that gets them. Declaring it before the watcher ensures that.
    SessionHooks hooks()
    {
        SessionHooks h;
        // Dropping the callback keeps the check that follows the first frame out of the counts.
        h.afterNextFrame = [](std::function<void()>) {};
        h.initPlayers = []() -> QCoro::Task<> { co_return; };
        h.startLibrarySync = [this] { ++syncs; };
        h.checkServerConnection = [this](bool force) { checks << force; };
        h.runLater = [this](std::chrono::milliseconds delay, std::function<void()> look) { later.append({delay, look}); };
        return h;
    }
};

} // namespace

class TestStartup : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the tests. If libmpv cannot be loaded, Qt Test runs none of them, and the
    // loader's error text becomes the failure message.
    void initTestCase()
    {
        QString error;
        QVERIFY2(loadLibmpv(&error), qPrintable(error));
    }

    void realText_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        // A whole number keeps one decimal, the form the window line in emptyProfileStartsInOrder
        // relies on when it expects width:1000.0.
        QTest::newRow("whole") << 1000.0 << "1000.0";
        QTest::newRow("fraction") << 812.5 << "812.5";
        QTest::newRow("zero") << 0.0 << "0.0";
    }

    void realText()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(velorin::realText(value), text);
    }

    void emptyProfileStartsInOrder_data()
    {
        QTest::addColumn<QJsonObject>("frame");
        QTest::addColumn<QString>("frameLine");
        // With nothing stored the frame falls back to 1000 by 600. The second row stores its
        // height as the integer 700, which must still be logged as 700.0.
        QTest::newRow("no stored frame") << QJsonObject() << "恢复窗口信息：width:1000.0,height:600.0";
        QTest::newRow("stored frame") << QJsonObject{{"width", 812.5}, {"height", 700}}
                                      << "恢复窗口信息：width:812.5,height:700.0";
    }

    // Order is checked through positions in the log: version, window frame, TV mode, then the line
    // saying that start-up has finished.
    void emptyProfileStartsInOrder()
    {
        QFETCH(QJsonObject, frame);
        QFETCH(QString, frameLine);
        test::StartupFixture fixture;
        // An empty frame is not written at all, so that row tests a missing setting and not an
        // empty one.
        if (!frame.isEmpty())
            fixture.store(QStringLiteral("window_frame_settings"), frame);

        test::runTask(initGlobals(), 30000);

        const auto& log = fixture.log;
        const int version = log.indexOf(QStringLiteral("当前版本：0.1.0，构建次数："));
        const int window = log.indexOf(frameLine, 0, false);
        const int tv = log.indexOf(QStringLiteral("TV 模式：false"), 0, false);
        const int done = log.indexOf(QStringLiteral("应用初始化完毕"), 0, false);
        // Only the first index needs its own test against zero, since a negative index further
        // along would break the strictly rising chain.
        QVERIFY2(version >= 0 && version < window && window < tv && tv < done, qPrintable(log.dump()));
        QVERIFY2(!log.contains(QStringLiteral("初始化音乐服务接口失败："), true), qPrintable(log.dump()));

        const AppGlobals& g = appGlobals();
        QCOMPARE(g.tempFolder, fixture.folder.temp());
        QCOMPARE(g.defaultDownloadFolder, QDir(fixture.folder.support()).filePath("songs"));
        QCOMPARE(g.backgroundFolder, QDir(fixture.folder.support()).filePath("vl_caches/bg"));
        // Start-up must have created these folders, not merely worked out their paths.
        for (const QString& path : {QDir(fixture.folder.temp()).filePath("vl_caches/songs"),
                                    QDir(fixture.folder.temp()).filePath("vl_caches/assets"),
                                    g.defaultDownloadFolder, g.backgroundFolder})
            QVERIFY2(QFileInfo(path).isDir(), qPrintable(path));
        QVERIFY(appDatabase());
        QVERIFY(QFileInfo::exists(databaseFilePath()));
        QVERIFY(!g.isTvMode);
        if (frame.isEmpty())
            QCOMPARE(g.windowFrame.width, 1000.0);
        else
            QCOMPARE(g.windowFrame.width, 812.5);
    }

    // Qt's messages reach the log at their own level: its warnings are no errors.
    void qtMessagesKeepTheirLevel_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("level");
        QTest::newRow("warning") << int(QtWarningMsg) << int(LogLevel::warning);
        QTest::newRow("critical") << int(QtCriticalMsg) << int(LogLevel::error);
        QTest::newRow("info") << int(QtInfoMsg) << int(LogLevel::info);
    }
    // The whole list of messages at the expected level is compared, so a message that was lost,
    // logged twice or filed under another level fails the test.
    void qtMessagesKeepTheirLevel()
    {
        QFETCH(int, type);
        QFETCH(int, level);
        test::LogCapture log;
        logQtMessage(QtMsgType(type), QMessageLogContext(), QStringLiteral("This plugin does not support setting window opacity"));
        QCOMPARE(log.messages(LogLevel(level)), QStringList{QStringLiteral("This plugin does not support setting window opacity")});
    }

    // The counterpart of the empty profile, which logs false: the stored setting has to reach both
    // the log line and the global flag.
    void tvModeSettingIsLogged()
    {
        test::StartupFixture fixture;
        fixture.store(QStringLiteral("personalization"), QJsonObject{{"tvMode", true}});
        test::runTask(initGlobals(), 30000);
        QVERIFY2(fixture.log.contains(QStringLiteral("TV 模式：true")), qPrintable(fixture.log.dump()));
        QVERIFY(appGlobals().isTvMode);
    }

    // A server whose client cannot be built is not fatal. The exception is turned into a log line,
    // and start-up still opens the database and reaches its last step.
    void brokenServerRecordStillFinishes()
    {
        test::StartupFixture fixture;
        test::runTask(SecretBox::instance().open());
        // A client that cannot be made: start-up logs it and goes on.
        registerMusicServiceFactory(MusicServerType::audioStation, [](ServerConfig&, HttpClient*) -> std::shared_ptr<MusicService> {
            throw std::runtime_error("no client");
        });
        auto credentials = std::make_shared<ServerCredentials>();
        credentials->username = QStringLiteral("bob");
        auto server = ServerConfig::create(MusicServerType::audioStation, {HostInfo{"http://127.0.0.1:1/", true}}, {credentials});
        MusicServiceConfig::Identity identity{"dev-1", "Velorin", "0.1.0", "desk", "Linux", "desk"};
        MusicServiceConfig config(identity, server->id(), {server});
        fixture.store(QStringLiteral("music_server"), config.toJson(JsonForm::stored));

        test::runTask(initGlobals(), 30000);

        const auto& log = fixture.log;
        const int failed = log.indexOf(QStringLiteral("初始化音乐服务接口失败："));
        QVERIFY2(failed >= 0, qPrintable(log.dump()));
        // The search begins at the failure's index, so the finishing line counts only if it comes
        // after the failure.
        QVERIFY2(log.indexOf(QStringLiteral("应用初始化完毕"), failed) > failed, qPrintable(log.dump()));
        QVERIFY(appDatabase());
    }

    // Unlike a broken server record, a database that cannot be opened ends start-up. The exception
    // leaves initGlobals, but the error text is first kept in the globals, and neither the window
    // line nor the finishing line is logged.
    void unopenableDatabaseStopsWithErrorText()
    {
        test::StartupFixture fixture;
        // The fixture must exist before this line, because the path has to be the one the test's
        // own start-up will use.
        QVERIFY(QDir().mkpath(databaseFilePath()));   // a folder where the file should be

        bool threw = false;
        // The exception is caught here so that the log and the globals can still be examined
        // afterwards.
        try {
            test::runTask(initGlobals(), 30000);
        } catch (const std::exception&) {
            threw = true;
        }
        QVERIFY(threw);
        QVERIFY2(fixture.log.contains(QStringLiteral("数据库打开失败："), true), qPrintable(fixture.log.dump()));
        QVERIFY(appGlobals().startupErrorText.startsWith(QStringLiteral("数据库打开失败：")));
        QVERIFY(!fixture.log.contains(QStringLiteral("恢复窗口信息："), true));
        QVERIFY(!fixture.log.contains(QStringLiteral("应用初始化完毕")));
        // The handle must stay null after the failure, so that a caller testing it sees that there
        // is no database.
        QVERIFY(!appDatabase());
    }

    void lifecycleMessages_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<bool>("background");
        QTest::newRow("resumed") << "AppLifecycleState.resumed" << false;
        QTest::newRow("paused") << "AppLifecycleState.paused" << true;
        QTest::newRow("inactive") << "AppLifecycleState.inactive" << true;
        // Hidden leaves the background flag false, unlike paused and inactive.
        QTest::newRow("hidden") << "AppLifecycleState.hidden" << false;
    }

    void lifecycleMessages()
    {
        QFETCH(QString, state);
        QFETCH(bool, background);
        test::LogCapture log;
        QObject owner;
        QStringList posted;
        auto sub = appEventBus().on<AppLifecycleEvent>(&owner, [&](const AppLifecycleEvent& e) { posted << e.state; });
        // Starting from the opposite value proves that the handler writes the flag in both
        // directions, and not that it was right already.
        appGlobals().inBackground = !background;
        QCOMPARE(onLifecycleMessage(state), state);
        QCOMPARE(appGlobals().inBackground, background);
        // The flag is already correct before the queue is drained, whereas the posted event is
        // looked for only after the drain has delivered it.
        appEventBus().drain();
        QCOMPARE(posted, QStringList{state});
        QVERIFY(log.contains(QStringLiteral("应用生命周期：") + state));
    }

    void watcherActsOnFirstFinishedConnectionOnly_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("running");
        QTest::addColumn<bool>("acts");
        QTest::newRow("connection ended") << int(BackgroundTaskType::connectServer) << false << true;
        QTest::newRow("connection started") << int(BackgroundTaskType::connectServer) << true << false;
        QTest::newRow("other task ended") << int(BackgroundTaskType::loadingSong) << false << false;
    }

    // Players, playlists and the library sync hang on the same condition: a connectServer task
    // that is no longer running, and the first such one. A start of that task or the end of
    // another kind leaves the watcher still waiting.
    void watcherActsOnFirstFinishedConnectionOnly()
    {
        QFETCH(int, type);
        QFETCH(bool, running);
        QFETCH(bool, acts);
        int players = 0, playlists = 0, syncs = 0;
        SessionHooks hooks;
        hooks.afterNextFrame = [](std::function<void()>) {};
        hooks.initPlayers = [&]() -> QCoro::Task<> { ++players; co_return; };
        hooks.reloadPlaylists = [&]() -> QCoro::Task<> { ++playlists; co_return; };
        hooks.startLibrarySync = [&] { ++syncs; };
        ServerSessionWatcher watcher(hooks);

        // The event is fired twice, so an acting row must count 1 and not 2.
        for (int i = 0; i < 2; ++i)
            appEventBus().fire(BackgroundTaskEvent{BackgroundTaskType(type), running, true, 0, {}, {}});
        // The hooks are coroutines started from an event, so the loop gets a little time before
        // the counts are read.
        test::processEvents(50);
        QCOMPARE(players, acts ? 1 : 0);
        QCOMPARE(playlists, acts ? 1 : 0);
        QCOMPARE(syncs, acts ? 1 : 0);
        QCOMPARE(watcher.firstConnectionHandled(), acts);
    }

    // The flag in ServerChangedEvent splits two cases. With true, the playlists are reloaded and
    // the connection is checked by force, while the home models stay. With false, the home models
    // are cleared, the view goes home and the first connection is awaited anew.
    void watcherFollowsServerChanges()
    {
        int players = 0, playlists = 0, cleared = 0, home = 0;
        QList<bool> checks;
        SessionHooks hooks;
        hooks.afterNextFrame = [](std::function<void()>) {};
        hooks.initPlayers = [&]() -> QCoro::Task<> { ++players; co_return; };
        hooks.reloadPlaylists = [&]() -> QCoro::Task<> { ++playlists; co_return; };
        hooks.checkServerConnection = [&](bool force) { checks << force; };
        hooks.clearHomeModels = [&] { ++cleared; };
        hooks.navigateHome = [&] { ++home; };
        ServerSessionWatcher watcher(hooks);
        QObject owner;
        int homeLoads = 0;
        auto sub = appEventBus().on<BackgroundTaskEvent>(&owner, [&](const BackgroundTaskEvent& e) {
            // Counts home loads that have ended; the event for a load still running is passed
            // over.
            if (e.type == BackgroundTaskType::loadHomeData && !e.running)
                ++homeLoads;
        });

        fireConnectionEnded();
        test::processEvents(50);
        QCOMPARE(players, 1);
        QCOMPARE(homeLoads, 1);

        appEventBus().fire(ServerChangedEvent{true});
        test::processEvents(50);
        // Two reloads: one came with the first connection and one with this change.
        QCOMPARE(playlists, 2);
        QCOMPARE(checks, QList<bool>{true});
        QCOMPARE(cleared, 0);

        appEventBus().fire(ServerChangedEvent{false});
        test::processEvents(50);
        QVERIFY(!watcher.firstConnectionHandled());
        QCOMPARE(cleared, 1);
        QCOMPARE(home, 1);

        // the next server's first connection counts as the first again
        fireConnectionEnded();
        test::processEvents(50);
        QCOMPARE(players, 2);
        QCOMPARE(homeLoads, 2);
    }

    // A start that found no network synchronises once the network is back: the connection is
    // checked again and, when that check has ended with the network usable, the library synced.
    void watcherSyncsWhenTheNetworkComesBack()
    {
        NetworkState& network = NetworkState::instance();
        // The network state outlives each test, so offline mode is switched off and an empty list
        // reports that no network is there.
        network.setOfflineMode(false);
        network.onConnectivityChanged({});
        int syncs = 0;
        QList<bool> checks;
        SessionHooks hooks;
        hooks.afterNextFrame = [](std::function<void()>) {};
        hooks.initPlayers = []() -> QCoro::Task<> { co_return; };
        hooks.startLibrarySync = [&] { ++syncs; };
        hooks.checkServerConnection = [&](bool force) { checks << force; };
        ServerSessionWatcher watcher(hooks);
        // before the first connection, coming back changes nothing: that connection syncs
        network.onConnectivityChanged({ConnectivityType::ethernet});
        network.onConnectivityChanged({});
        QVERIFY(checks.isEmpty());
        fireConnectionEnded();
        test::processEvents(50);
        QCOMPARE(syncs, 1);  // refused by the sync itself while the network is not usable

        // Another end without a network does not ask for a sync again, but the watcher still owes
        // one for when the network returns.
        fireConnectionEnded();
        test::processEvents(50);
        QCOMPARE(syncs, 1);
        network.onConnectivityChanged({ConnectivityType::ethernet});
        // The check is already there without a turn of the event loop, and it is forced. The sync
        // waits for that check to end, so its count stays at 1 here.
        QCOMPARE(checks, QList<bool>{true});
        QCOMPARE(syncs, 1);
        fireConnectionEnded();
        test::processEvents(50);
        QCOMPARE(syncs, 2);
        // The owed sync was settled by the previous end, so a further one adds nothing.
        fireConnectionEnded();
        test::processEvents(50);
        QCOMPARE(syncs, 2);

        // a server that answered while the platform reports nothing counts as the network
        network.onConnectivityChanged({});
        // The connectivity list is still empty at this point; the server's answer alone makes the
        // network usable, and the sync owed since the loss goes ahead.
        network.onServerReached();
        fireConnectionEnded();
        test::processEvents(50);
        QCOMPARE(syncs, 3);
        // Leaves the shared state with a network for the tests that follow.
        network.onConnectivityChanged({ConnectivityType::ethernet});
    }

    // A start that finds its server silent while the network is up: the home data loads from
    // the mirror without a sync, and the server is looked at again, each wait twice the last up
    // to a minute. The look that reaches it synchronises the library once; so does a check from
    // elsewhere (Reconnect) that reaches it first, and the waiting look then does nothing.
    void watcherLooksAgainAtASilentServer_data()
    {
        QTest::addColumn<bool>("reconnect");
        QTest::newRow("found by the waits") << false;
        QTest::newRow("found by Reconnect") << true;
    }
    void watcherLooksAgainAtASilentServer()
    {
        QFETCH(bool, reconnect);
        NetworkState& network = NetworkState::instance();
        network.setOfflineMode(false);
        network.onConnectivityChanged({ConnectivityType::ethernet});
        CountingHooks counted;
        int& syncs = counted.syncs;
        QList<bool>& checks = counted.checks;
        auto& later = counted.later;
        SessionHooks hooks = counted.hooks();
        // what the last end cut short waits for a server that answers
        int finishing = 0;
        hooks.finishInterruptedWork = [&]() -> QCoro::Task<> {
            ++finishing;
            co_return;
        };
        ServerSessionWatcher watcher(hooks);
        // The reachability is set before the event is fired, because the watcher reads it while
        // handling the end of the check.
        const auto checkEnds = [&](bool answered) {
            network.setServerUnreachable(!answered);
            fireConnectionEnded();
            test::processEvents(50);
        };

        checkEnds(false);
        // The silent server still uses up the first connection, although no library sync was
        // started.
        QVERIFY(watcher.firstConnectionHandled());
        QCOMPARE(syncs, 0);
        QList<qint64> waits;
        // Each round expects exactly one pending wait, removes it, runs its look and lets the
        // resulting check fail, which must set up the next wait.
        for (int look = 0; look < 7; ++look) {
            QCOMPARE(later.size(), 1);
            const auto [delay, run] = later.takeFirst();
            waits << delay.count();
            run();
            QCOMPARE(checks, QList<bool>{true});  // forced: the 720 s rule would skip it
            checks.clear();
            checkEnds(false);
        }
        // Each wait doubles the one before: 5, 10, 20 and 40 seconds. The next would be 80 and is
        // cut to 60, where it stays.
        QCOMPARE(waits, (QList<qint64>{5000, 10000, 20000, 40000, 60000, 60000, 60000}));
        QCOMPARE(syncs, 0);
        QCOMPARE(finishing, 0);

        // The seventh failed check has left an eighth wait pending, which both rows use in their
        // own way.
        QCOMPARE(later.size(), 1);
        if (reconnect) {
            checkEnds(true);  // Reconnect's own check
            QCOMPARE(syncs, 1);
            // The wait cannot be withdrawn once handed over, so its look still runs. It has to
            // notice that the server was found meanwhile and start no check.
            later.takeFirst().second();
            QVERIFY(checks.isEmpty());
        } else {
            later.takeFirst().second();
            QCOMPARE(checks, QList<bool>{true});
            checks.clear();
            checkEnds(true);
            QCOMPARE(syncs, 1);
        }
        QVERIFY(later.isEmpty());
        // The interrupted work was taken up once, by the check that was answered, and not by any
        // of the failed ones before it.
        QCOMPARE(finishing, 1);
        checkEnds(true);
        QCOMPARE(syncs, 1);

        // Silent again later: the waits start from the first. The platform saying there is no
        // network does not stop them (a network without a default route still reaches a server
        // on it); offline mode does, and its end brings a check of its own.
        checkEnds(false);
        QCOMPARE(later.size(), 1);
        // The earlier success has reset the delay from 60 seconds to the first step.
        QCOMPARE(later.first().first.count(), qint64(5000));
        network.onConnectivityChanged({});
        checks.clear();
        later.takeFirst().second();
        QCOMPARE(checks, QList<bool>{true});
        checks.clear();
        checkEnds(false);
        QCOMPARE(later.size(), 1);
        QCOMPARE(later.first().first.count(), qint64(10000));
        network.setOfflineMode(true);
        // The pending look still runs in offline mode but starts no check, and the silent end
        // after it sets up no further wait.
        later.takeFirst().second();
        checkEnds(false);
        QVERIFY(later.isEmpty());
        QCOMPARE(checks, QList<bool>{});
        // Puts the shared network state back to online and reachable for the next test.
        network.setOfflineMode(false);
        network.setServerUnreachable(false);
        network.onConnectivityChanged({ConnectivityType::ethernet});
    }

    // A synchronisation that failed (cut off by the server's silence, or by a reply that could not
    // be read) is taken up again after the waits, which go on growing while the copy stays
    // unfinished, though each look reaches the server; one that ends whole, or only with items
    // it could not read (the next synchronisation asks for those), ends them, and the next
    // failure starts from the first wait.
    void watcherGoesOnWithACopyTheServerCutOff_data()
    {
        QTest::addColumn<bool>("silent");
        QTest::newRow("the server stopped answering") << true;
        QTest::newRow("a reply that could not be read") << false;
    }
    // A server that answers is not enough to reset the delay here; the sync itself has to end
    // without failing. Both rows must behave alike, whether the server fell silent or its reply
    // was unreadable.
    void watcherGoesOnWithACopyTheServerCutOff()
    {
        QFETCH(bool, silent);
        CountingHooks counted;
        NetworkState& network = NetworkState::instance();
        network.onConnectivityChanged({ConnectivityType::ethernet});
        ServerSessionWatcher watcher(counted.hooks());
        const auto checkEnds = [&](bool answered) {
            network.setServerUnreachable(!answered);
            fireConnectionEnded();
            test::processEvents(50);
        };
        // Both kinds of failure set failed; only the silent one also sets serverDidNotAnswer.
        // Called with false, it reports a sync that ended whole.
        const auto syncEnds = [&](bool cutOff) {
            LibrarySyncEndedEvent ended{QStringLiteral("S1")};
            if (cutOff) {
                ended.serverDidNotAnswer = silent;
                ended.failed = true;
                ended.failure = silent ? QStringLiteral("Connection refused") : QStringLiteral("Malformed XML: Premature end of document");
            }
            appEventBus().fire(ended);
            test::processEvents(50);
        };

        checkEnds(true);
        QCOMPARE(counted.syncs, 1);
        QList<qint64> waits;
        for (int cut = 0; cut < 4; ++cut) {
            syncEnds(true);
            QCOMPARE(counted.later.size(), 1);
            const auto [delay, look] = counted.later.takeFirst();
            waits << delay.count();
            look();
            QCOMPARE(counted.checks, QList<bool>{true});
            counted.checks.clear();
            checkEnds(true);
            // The first connection made sync 1, so the round with cut 0 brings the count to 2 and
            // the one with cut 3 to 5.
            QCOMPARE(counted.syncs, 2 + cut);
        }
        QCOMPARE(waits, (QList<qint64>{5000, 10000, 20000, 40000}));
        LibrarySyncEndedEvent partlyRead{QStringLiteral("S1")};
        // Unreadable items alone leave failed unset, so this end counts as finished: no wait is
        // added, and the next answered check leaves the count at 5.
        partlyRead.unreadableItems = 3;
        appEventBus().fire(partlyRead);
        test::processEvents(50);
        QVERIFY(counted.later.isEmpty());
        checkEnds(true);
        QCOMPARE(counted.syncs, 5);
        syncEnds(true);
        QCOMPARE(counted.later.size(), 1);
        QCOMPARE(counted.later.first().first.count(), qint64(5000));
        network.setServerUnreachable(false);
    }

    void watcherChecksConnectionAfterFirstFrame()
    {
        std::function<void()> frameDone;
        QList<bool> checks;
        int versionChecks = 0;
        SessionHooks hooks;
        // Keeps the callback instead of running it, so the test decides when the first frame is
        // done.
        hooks.afterNextFrame = [&](std::function<void()> callback) { frameDone = std::move(callback); };
        hooks.checkServerConnection = [&](bool force) { checks << force; };
        hooks.refreshLatestVersion = [&] { ++versionChecks; };
        hooks.initPlayers = []() -> QCoro::Task<> { co_return; };
        ServerSessionWatcher watcher(hooks);
        // Turning the event loop must not be enough to start the check; it hangs on the frame
        // callback alone.
        test::processEvents(20);
        QVERIFY(checks.isEmpty());
        QVERIFY(frameDone);
        frameDone();
        QCOMPARE(checks, QList<bool>{true});
        QCOMPARE(versionChecks, 1);
    }

    void restoresLastQueueAtFirstConnection_data()
    {
        QTest::addColumn<bool>("songMissing");
        QTest::newRow("whole queue in the database") << false;
        QTest::newRow("one song removed from the database") << true;
    }

    // Goes from a saved queue to a playing backend: songs and their order in the database, the
    // queue in the settings, then a finished connection that makes the watcher call the real
    // initPlayers. The second row shows that the queue is restored whole or not at all.
    void restoresLastQueueAtFirstConnection()
    {
        QFETCH(bool, songMissing);
        test::StartupFixture fixture;
        const QString tone = QDir(fixture.folder.root()).filePath("tone.wav");
        QVERIFY(test::writeTone(tone, 120));
        setAppDatabase(test::runTask(openDatabase()));

        const QList<SongRow> rows = test::storeSongs(50);
        QList<QueueItem> items;
        QStringList keys;
        for (const SongRow& row : rows) {
            items << toQueueItem(row);
            keys << row.rowKey;
        }
        test::runTask(writeQueueOrder(keys));
        // The saved queue stands on index 7 of 50 songs, 95000 ms into the song.
        PlayQueue saved(items, 7, QStringLiteral("album=al1"), PlayMode::all, {}, std::nullopt, 95000);
        GlobalSettings::instance().storeLastPlaylist(saved.toJson());
        // The removed song is number 13, not the current number 7, so the test shows that a gap
        // anywhere else also stops the restore. 49 songs are found and logged, yet no queue is
        // set.
        if (songMissing)
            test::runTask(appDatabase()->remove("local_song", "_id = ?", {rows[13].rowKey}));

        PlayerService service;
        service.setSettings(std::make_shared<GlobalPlaybackSettings>());
        InitPlayersOptions options;
        // mpv's null output plays without a sound device, so the test also runs on a machine that
        // has none.
        options.local.engine.extra = {{"ao", "null"}};
        test::FileProxy* proxy = nullptr;
        options.makeProxy = [&]() -> std::unique_ptr<AudioProxyControl> {
            auto made = std::make_unique<test::FileProxy>(tone);
            // The player takes ownership of the proxy; this bare pointer merely looks on and is
            // valid as long as the player keeps it. It is null until makeProxy has run.
            proxy = made.get();
            return made;
        };
        int starts = 0;
        SessionHooks hooks;
        hooks.afterNextFrame = [](std::function<void()>) {};
        hooks.initPlayers = [&]() -> QCoro::Task<> {
            ++starts;
            co_await initPlayers(service, options);
        };
        ServerSessionWatcher watcher(hooks);
        // The spy has to be connected before the event is fired, or it could miss the signal.
        QSignalSpy started(&watcher, &ServerSessionWatcher::playersStarted);

        fireConnectionEnded();
        QVERIFY(started.wait(20000));
        QVERIFY(service.ready());
        auto* local = qobject_cast<LocalPlayer*>(service.activePlayer());
        QVERIFY(local);
        const auto& log = fixture.log;
        const QString count = songMissing ? QStringLiteral("上次播放队列歌曲数量：49") : QStringLiteral("上次播放队列歌曲数量：50");
        QVERIFY2(log.contains(count), qPrintable(log.dump()));

        if (songMissing) {
            QVERIFY(!service.queueController()->queue());
            QVERIFY(!log.contains(QStringLiteral("播放列表恢复完成")));
            // Gives a song opened late some time to show up before its absence is checked.
            test::processEvents(300);
            QVERIFY(proxy->opened.isEmpty());
            QVERIFY(!local->engine().firstItem());
        } else {
            QVERIFY2(log.contains(QStringLiteral("播放列表恢复完成")), qPrintable(log.dump()));
            QCOMPARE(service.queueController()->currentItem()->itemId, QString("7"));
            QVERIFY(test::waitUntil([&] { return proxy->opened.contains("7"); }, 10000));
            // opened paused, then moved to 1:35 once the first buffering ended
            QVERIFY2(test::waitUntil([&] { return std::abs(local->engine().position() - 95.0) < 1.0; }, 15000),
                     qPrintable(QString::number(local->engine().position())));
            QVERIFY(!local->isPlaying());
        }

        // a second finished connection changes nothing
        const QStringList before = log.messages();
        const PlayerBackend* player = service.activePlayer();
        fireConnectionEnded();
        test::processEvents(200);
        QCOMPARE(starts, 1);
        // The same address shows that the backend was kept and not built again.
        QCOMPARE(service.activePlayer(), player);
        QCOMPARE(log.count(count), 1);
        if (!songMissing) {
            QCOMPARE(proxy->opened.count("7"), 1);
            QCOMPARE(service.queueController()->currentItem()->itemId, QString("7"));
        }
        // and a direct second call neither
        test::runTask(initPlayers(service, options));
        QCOMPARE(log.count(count), 1);
    }
};

// Runs on a QCoreApplication with no GUI, so no display is needed and the frame callbacks have to
// come from the hooks.
QTEST_GUILESS_MAIN(TestStartup)
#include "tst_startup.moc"
