// A session with a real Subsonic client, the real connection check, library sync and session
// watcher, and the title bar's rules, against a server on 127.0.0.1 that goes away and comes
// back. The watcher's waits run on a clock the test moves: each wait that comes due is run at
// once, and the server's outage ends by that clock.
#include "generated_library.h"
#include "real_client_fixture.h"

#include "app/models/playlists_model.h"
#include "app/models/server_setup_model.h"
#include "app/router/app_router.h"
#include "app/shell/sidebar_controller.h"
#include "app/startup/server_session_watcher.h"
#include "base/network_state.h"
#include "base/steady_clock.h"
#include "base/task.h"
#include "fakes/hostile/hostile_server.h"
#include "model/app_localizations.h"
#include "server/music_service_manager.h"
#include "server/sync/connection_check.h"
#include "server/sync/library_sync.h"
#include "server/sync/library_sync_service.h"
#include "support/log_capture.h"
#include "support/run_task.h"

#include <QtTest>

#include <limits>

using namespace velorin;
using namespace velorin::test;
using namespace std::chrono_literals;

namespace {

const QString kUser = QStringLiteral("ann");
const QString kPassword = QStringLiteral("pw");
const QString kUnreachable = QStringLiteral("Cannot reach the server");
const QString kUnfinished = QStringLiteral("Library copy incomplete, it will be finished");

bool isPageRequest(const QByteArray& path) { return path.endsWith("/rest/search3") || path.endsWith("/rest/getAlbumList2"); }

// The program's session over a generated library behind a relay that can go down.
struct Session {
    FirstStartFixture fixture;
    std::shared_ptr<GeneratedLibrary> library = std::make_shared<GeneratedLibrary>();
    FakeSubsonicServer server{kUser, kPassword, QStringLiteral("Velorin")};
    HostileServer relay{QUrl(server.baseUrl())};
    ManualSteadyClock clock;
    // The watcher's waits, in the order they were asked for.
    QList<std::pair<std::chrono::milliseconds, std::function<void()>>> waits;
    // When the relay went down, by the test's clock; it comes back `outage` later.
    std::chrono::milliseconds downSince{0};
    std::chrono::milliseconds outage{0};
    int syncsEnded = 0;
    bool lastSyncCutOff = false;
    QObject owner;
    Subscription syncEnds;
    EventBus sidebarBus;
    AppRouter router{false, sidebarBus};
    ServerSetupModel setup{true};
    PlaylistsModel playlists{sidebarBus, {}};
    std::unique_ptr<SidebarController> sidebar;
    // What the title bar's badge said, each time it changed ("" while hidden).
    QStringList badges;
    std::unique_ptr<ServerSessionWatcher> watcher;

    explicit Session(int songs)
    {
        setAppLocale(QLocale(QStringLiteral("en")));
        library->songs = songs;
        serveGeneratedLibrary(server, library);
        if (!signInTo(MusicServerType::subsonic, relay.baseUrl(), kUser, kPassword))
            qFatal("sign-in through the relay failed");
        joinConnectionCheck(NetworkState::instance());
        syncEnds = appEventBus().on<LibrarySyncEndedEvent>(&owner, [this](const LibrarySyncEndedEvent& e) {
            ++syncsEnded;
            lastSyncCutOff = e.serverDidNotAnswer;
        });
        sidebar = std::make_unique<SidebarController>(router, setup, playlists, NetworkState::instance(), appEventBus());
        QObject::connect(sidebar.get(), &SidebarController::changed, &owner, [this] {
            const QString now = badge();
            if (badges.isEmpty() || badges.last() != now)
                badges << now;
        });
    }
    ~Session()
    {
        watcher.reset();
        waitUntil([] { return !librarySyncService().syncId && !NetworkState::instance().connecting; }, 30000);
        NetworkState::instance().checkServerConnection = {};
        NetworkState::instance().setServerUnreachable(false);
        NetworkState::instance().onConnectivityChanged({ConnectivityType::ethernet});
    }

    QString badge() const
    {
        const bool shown = sidebar->networkOffline() || sidebar->serverUnreachable() || sidebar->libraryCopyUnfinished();
        return shown ? sidebar->texts().value(QStringLiteral("offline")).toString() : QString();
    }

    // Starts the watcher as the window does: its first check comes at once.
    void start()
    {
        SessionHooks hooks;
        hooks.afterNextFrame = [](std::function<void()> callback) { callback(); };
        hooks.initPlayers = []() -> QCoro::Task<> { co_return; };
        hooks.startLibrarySync = [] { spawn(syncLibrary(librarySyncService()), QStringLiteral("同步音乐库")); };
        hooks.runLater = [this](std::chrono::milliseconds delay, std::function<void()> look) {
            waits.append({delay, std::move(look)});
        };
        hooks.now = [this] { return clock.now(); };
        watcher = std::make_unique<ServerSessionWatcher>(hooks);
    }

    void goDown(std::chrono::milliseconds lasting)
    {
        relay.goDown();
        downSince = clock.now();
        outage = lasting;
    }

    bool idle() const { return !librarySyncService().syncId && !NetworkState::instance().connecting; }

    // Time passes up to the first wait that is due, and its look runs; false when nothing waits
    // once the session is idle.
    bool runNextWait()
    {
        if (!waitUntil([&] { return idle() && !waits.isEmpty(); }, 20000))
            return false;
        const auto [delay, look] = waits.takeFirst();
        clock.advance(delay);
        if (relay.isDown() && clock.now() - downSince >= outage && !relay.comeBack())
            qFatal("the relay could not listen again");
        look();
        return true;
    }

    bool mirrorComplete() const
    {
        return fixture.count(QStringLiteral("song")) == library->songs
            && fixture.count(QStringLiteral("album")) == library->albums()
            && fixture.count(QStringLiteral("artist")) == library->artistCount()
            && fixture.count(QStringLiteral("song_list")) == library->playlists;
    }
    // The last synchronisation ended whole, and nothing runs.
    bool synced() const { return idle() && syncsEnded > 0 && !lastSyncCutOff; }

    // Runs the waits as they come due until a synchronisation has ended whole (at most `looks`).
    bool runUntilSynced(int looks)
    {
        for (int look = 0; look < looks; ++look) {
            if (waitUntil([&] { return synced() || (idle() && !waits.isEmpty()); }, 20000) && synced())
                return true;
            if (!runNextWait())
                return false;
        }
        return waitUntil([&] { return synced(); }, 20000);
    }

    QString state() const
    {
        return QStringLiteral("songs %1/%2, albums %3/%4, artists %5/%6, playlists %7/%8, syncs ended %9, waits %10, badges [%11]")
            .arg(fixture.count(QStringLiteral("song")))
            .arg(library->songs)
            .arg(fixture.count(QStringLiteral("album")))
            .arg(library->albums())
            .arg(fixture.count(QStringLiteral("artist")))
            .arg(library->artistCount())
            .arg(fixture.count(QStringLiteral("song_list")))
            .arg(library->playlists)
            .arg(syncsEnded)
            .arg(waits.size())
            .arg(badges.join(QStringLiteral(" | ")));
    }
};

} // namespace

class TestSessionThroughOutages : public QObject {
    Q_OBJECT

private slots:
    // A first copy that the server cuts off is finished by the session itself, going on where it
    // stopped; meanwhile the window says the server cannot be reached while it does not answer,
    // then that the copy is incomplete and will be finished, and nothing once it is.
    void aCutFirstCopyIsFinished_data()
    {
        QTest::addColumn<int>("downAtPage");  // the page request that finds the server gone
        QTest::addColumn<int>("upForPages");  // after coming back, down again at this many pages (0: never)
        QTest::addColumn<int>("outageMs");
        QTest::newRow("refused for 3 s among the songs") << 5 << 0 << 3000;
        QTest::newRow("refused for 3 s among the albums") << 7 << 0 << 3000;
        // Up for a few pages each time (the song pages travel four at a time).
        QTest::newRow("flapping every second") << 6 << 6 << 1000;
    }
    void aCutFirstCopyIsFinished()
    {
        QFETCH(int, downAtPage);
        QFETCH(int, upForPages);
        QFETCH(int, outageMs);
        Session s(2500);
        LogCapture log;
        int pages = 0;
        int limit = downAtPage;
        s.relay.setBeforeRelay([&](const QByteArray& path) {
            if (!isPageRequest(path) || ++pages < limit)
                return;
            pages = 0;
            limit = upForPages == 0 ? std::numeric_limits<int>::max() : upForPages;
            s.goDown(std::chrono::milliseconds(outageMs));
        });
        s.start();
        QVERIFY2(s.runUntilSynced(40), qPrintable(s.state() + QStringLiteral("\n") + log.dump()));
        QVERIFY2(s.mirrorComplete(), qPrintable(s.state()));
        QVERIFY2(log.contains(QStringLiteral("同步数据失败："), true), "the server never cut the copy off");
        QVERIFY2(s.badges.contains(kUnreachable) && s.badges.contains(kUnfinished), qPrintable(s.state()));
        QVERIFY2(s.badges.indexOf(kUnfinished) > s.badges.indexOf(kUnreachable), qPrintable(s.state()));
        QCOMPARE(s.badge(), QString());
    }

    // A server that stops while the session runs is noticed at the first request that gets no
    // answer: a look at once, then the waits, and the window says it cannot be reached until a
    // look finds it again. A server that answers its check but not one request is not asked
    // again at each such request.
    void aServerStoppedDuringTheSessionIsNoticed()
    {
        Session s(30);
        s.start();
        QVERIFY2(s.runUntilSynced(3), qPrintable(s.state()));
        QVERIFY(s.waits.isEmpty());
        const std::shared_ptr<MusicService> client = musicServiceManager().currentMusicServer();
        const auto aRequestFails = [&] {
            try {
                runTask(client->getPlaylists());
            } catch (...) {
                return true;
            }
            return false;
        };

        s.goDown(2s);
        LogCapture log;
        QVERIFY(aRequestFails());
        QVERIFY2(waitUntil([&] { return s.idle() && s.badge() == kUnreachable; }, 20000), qPrintable(s.state() + log.dump()));
        QVERIFY2(log.contains(QStringLiteral("ping server error: "), true), qPrintable(log.dump()));
        QCOMPARE(s.waits.size(), 1);
        QCOMPARE(s.waits.first().first, 5000ms);
        // while the look waits, more failures add nothing
        QVERIFY(aRequestFails());
        test::processEvents(50);
        QCOMPARE(s.waits.size(), 1);
        QVERIFY(s.runNextWait());
        QVERIFY2(waitUntil([&] { return s.synced() && s.badge().isEmpty(); }, 20000), qPrintable(s.state()));

        // The check answers, one request does not: one look, then none within the first wait.
        s.server.reply(QStringLiteral("getPlaylists"), FakeReply{503, {}, {}, "busy"});
        log.clear();
        for (int request = 0; request < 3; ++request) {
            QVERIFY(aRequestFails());
            QVERIFY(waitUntil([&] { return s.idle(); }, 20000));
        }
        QCOMPARE(log.count(QStringLiteral("ping server result: true")), 1);
        QCOMPARE(s.badge(), QString());
        s.clock.advance(5s);
        QVERIFY(aRequestFails());
        QVERIFY(waitUntil([&] { return log.count(QStringLiteral("ping server result: true")) == 2 && s.idle(); }, 20000));
    }

    // Without a default route the platform reports no network; a server on this machine is
    // reached all the same, because the check asks it: at the start, when it comes up later, and
    // when the route goes in the middle of a session.
    void noDefaultRouteStillReachesTheServer_data()
    {
        QTest::addColumn<QString>("when");
        QTest::newRow("the server answers at the start") << QStringLiteral("start");
        QTest::newRow("the server comes up after the start") << QStringLiteral("later");
        QTest::newRow("the route goes during the session") << QStringLiteral("session");
    }
    void noDefaultRouteStillReachesTheServer()
    {
        QFETCH(QString, when);
        Session s(30);
        NetworkState& network = NetworkState::instance();
        if (when != QLatin1String("session"))
            network.onConnectivityChanged({});
        if (when == QLatin1String("later"))
            s.goDown(1s);
        s.start();
        QVERIFY2(s.runUntilSynced(3), qPrintable(s.state()));
        QVERIFY(s.mirrorComplete());
        QVERIFY(network.isNetworkUsable());
        QCOMPARE(s.badge(), QString());
        if (when != QLatin1String("session"))
            return;
        LogCapture log;
        network.onConnectivityChanged({});
        QVERIFY2(waitUntil([&] { return s.idle() && log.contains(QStringLiteral("ping server result: true")); }, 20000),
                 qPrintable(log.dump()));
        QVERIFY(network.isNetworkUsable());
        QCOMPARE(s.badge(), QString());
    }
};

QTEST_GUILESS_MAIN(TestSessionThroughOutages)
#include "tst_session_through_outages.moc"
