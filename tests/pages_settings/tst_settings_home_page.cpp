// The settings home page as a user walks it: the five settings edited in place are stored and
// come back after a restart, the cache-size menu, the entries of the other pages, and the sleep
// timer's two paths.
#include "app/router/app_router.h"
#include "app/shell/shell_context.h"
#include "base/app_events.h"
#include "base/network_state.h"
#include "components/popup/popup_layer_controller.h"
#include "player/player_service.h"
#include "server/config/server_config.h"
#include "server/config/server_credentials.h"
#include "player/sleep_timer.h"
#include "settings/global_settings.h"
#include "settings/player_settings.h"
#include "settings_page_fixture.h"
#include "support/run_task.h"

#include <QtTest>

using namespace velorin;
using namespace velorin::test;

namespace {

// The main window's shell over the program's router, with a current server, while it lives.
struct ProgramShell {
    ProgramShell()
    {
        auto credentials = std::make_shared<ServerCredentials>();
        credentials->username = QStringLiteral("ann");
        server = ServerConfig::create(MusicServerType::subsonic, {HostInfo{QStringLiteral("http://127.0.0.1:9"), true}},
                                      {credentials});
        AppModels::Sources sources;
        sources.player = &PlayerService::instance();
        sources.bus = &appEventBus();
        sources.hasServers = [] { return true; };
        SidebarController::Hooks hooks;
        hooks.currentServer = [this] { return server; };
        hooks.playerSettings = [this]() -> PlayerSettings& { return playerSettings; };
        shell = std::make_unique<ShellContext>(AppRouter::instance(), std::make_unique<AppModels>(sources), hooks,
                                               ShellShortcuts::Hooks{}, appEventBus());
        ShellContext::setInstance(shell.get());
    }
    ~ProgramShell() { ShellContext::setInstance(nullptr); }

    std::shared_ptr<ServerConfig> server;
    PlayerSettings playerSettings;
    std::unique_ptr<ShellContext> shell;
};

// The settings home in the page area, as the window shows it, over the program's router.
bool openInRouteStack(SettingsPageFixture& page, AppRouter& router)
{
    router.go(QStringLiteral("/settings"));
    return page.view.load(QmlTestView::withAppLayers(QStringLiteral("RouteStackHost { anchors.fill: parent; router: pageRouter }"),
                                                     QStringLiteral("property QtObject pageRouter")),
                          {{QStringLiteral("pageRouter"), QVariant::fromValue<QObject*>(&router)}});
}

} // namespace

class TestSettingsHomePage : public QObject {
    Q_OBJECT

private slots:
    void cleanup()
    {
        PlayerService::instance().sleepTimer().cancel();
        NetworkState::instance().checkServerConnection = nullptr;
    }

    void theSwitchesAreStoredAndSurviveARestart()
    {
        SettingsPageFixture page;
        QList<bool> forcedChecks;
        NetworkState::instance().checkServerConnection = [&](bool force) { forcedChecks << force; };
        QVERIFY(page.open(QStringLiteral("SettingsHomePage")));
        QVERIFY(page.view.find(QStringLiteral("maxCacheSizeTile"), true));

        page.click(QStringLiteral("offlineModeTile"));
        page.click(QStringLiteral("cacheWhenPlayingTile"));
        page.click(QStringLiteral("loopPlaybackTile"));
        page.click(QStringLiteral("playWhenLaunchedTile"));

        // turning "Cache When Playing" off hides the size at once and keeps the limit
        QVERIFY(waitUntil([&] { return !page.view.find(QStringLiteral("maxCacheSizeTile"), true); }));
        QCOMPARE(forcedChecks, QList<bool>{true});
        // offline mode is in force at once, before the check it forces: server actions are refused
        QVERIFY(NetworkState::instance().offlineMode());
        QVERIFY(!isNetworkUsable());

        NetworkState::instance().setOfflineMode(false);
        page.restart();
        const GlobalSettings& s = GlobalSettings::instance();
        QCOMPARE(s.transform.forceOfflineMode, true);
        // and again from the stored switch at the next start
        QVERIFY(NetworkState::instance().offlineMode());
        NetworkState::instance().setOfflineMode(false);
        QCOMPARE(s.transform.saveWhenStreaming, false);
        QCOMPARE(s.transform.downloadLimit, 2);
        QCOMPARE(s.playMode.loopMode, true);
        QCOMPARE(s.player.autoPlayOnStart, true);
    }

    void theCacheSizeMenuOffersTwoToOneHundredTwentyEightGigabytes()
    {
        SettingsPageFixture page;
        GlobalSettings::instance().transform.downloadLimit = 5;
        QVERIFY(page.open(QStringLiteral("SettingsHomePage")));
        // a size that is none of the choices still reads as it is
        QCOMPARE(page.textOf(QStringLiteral("maxCacheSizeTileValue")), QStringLiteral("5 GB"));

        page.click(QStringLiteral("maxCacheSizeTile"));
        QStringList labels;
        for (int i = 0; i < 7; ++i) {
            QQuickItem* entry = page.view.find(QStringLiteral("maxCacheSizeTileOption_%1").arg(i), true);
            QVERIFY(entry);
            labels << entry->property("text").toString();
            QVERIFY2(entry->isEnabled(), "no entry is marked for a size outside the menu");
        }
        QCOMPARE(labels, (QStringList{"2 GB", "4 GB", "8 GB", "16 GB", "32 GB", "64 GB", "128 GB"}));
        QVERIFY(!page.view.find(QStringLiteral("maxCacheSizeTileOption_7")));

        page.click(QStringLiteral("maxCacheSizeTileOption_5"));
        QTRY_COMPARE(page.textOf(QStringLiteral("maxCacheSizeTileValue")), QStringLiteral("64 GB"));
        page.restart();
        QCOMPARE(GlobalSettings::instance().transform.downloadLimit, 64);

        // the stored size is checked and cannot be chosen again
        QVERIFY(page.open(QStringLiteral("SettingsHomePage")));
        page.click(QStringLiteral("maxCacheSizeTile"));
        QVERIFY(waitUntil([&] { return page.view.find(QStringLiteral("maxCacheSizeTileOption_5"), true); }));
        QVERIFY(!page.view.find(QStringLiteral("maxCacheSizeTileOption_5"))->isEnabled());
    }

    void eachEntryOpensItsPage_data()
    {
        QTest::addColumn<QString>("tile");
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("shown");  // a text of the page it opens
        QTest::newRow("quality") << "onlineQualityTile" << "/settings/audio_quality" << "Transcode Format";
        QTest::newRow("auto download") << "autoDownloadTile" << "/settings/transform/auto_download" << "Download When Launched";
        QTest::newRow("long audio") << "longAudioTile" << "/settings/long_audio" << "Long Audio Determination Condition";
        QTest::newRow("personalization") << "personalizationTile" << "/settings/personalization" << "Control Bar";
        QTest::newRow("theme") << "themeTile" << "/settings/theme" << "Primary Color";
        QTest::newRow("lyrics") << "lyricsTile" << "/settings/lyrics" << "Desktop Lyric";
        QTest::newRow("custom content") << "customContentTile" << "/settings/custom_content" << "Lyric Ending Tips";
        QTest::newRow("custom api") << "customApiTile" << "/settings/custom_api" << "Prefer Server API";
        QTest::newRow("storage") << "storageTile" << "/settings/storage" << "Audio Files (Cache)";
        QTest::newRow("help") << "helpTile" << "/settings/helps" << "Operation Guide";
        QTest::newRow("about") << "aboutTile" << "/settings/about" << "Current Version";
    }

    // The entry opens its page in the route stack, as the window shows it: the route's own
    // page (never the route error page), showing its content.
    void eachEntryOpensItsPage()
    {
        QFETCH(QString, tile);
        QFETCH(QString, location);
        QFETCH(QString, shown);
        SettingsPageFixture page("en", {1000, 1400});
        AppRouter& router = AppRouter::instance();
        QVERIFY(openInRouteStack(page, router));
        QVERIFY(waitUntil([&] { return page.view.find(tile, true); }));
        // no server: the kind counts as Subsonic, which has no replay gain
        QVERIFY(!page.view.find(QStringLiteral("replayGainTile"), true));
        page.click(tile);
        QTRY_COMPARE(router.currentLocation(), location);
        QQuickItem* stack = page.view.get(QStringLiteral("routeStack"));
        QTRY_COMPARE(stack->property("depth").toInt(), router.depth());
        auto* shownPage = stack->property("currentItem").value<QQuickItem*>();
        QVERIFY(shownPage);
        QVERIFY2(shownPage->objectName() != QLatin1String("routeErrorPage"), qPrintable(location + QStringLiteral(" shows the route error page")));
        QVERIFY2(waitUntil([&] { return QmlTestView::visibleTexts(shownPage).contains(shown); }),
                 qPrintable(QStringLiteral("%1 shows: %2").arg(location, QmlTestView::visibleTexts(shownPage).join(QStringLiteral(" | ")))));
    }

    void theListKeepsItsPlaceUnderThePagesItOpens_data()
    {
        QTest::addColumn<QStringList>("further");   // pages opened from the one the tile opens
        QTest::addColumn<bool>("builtAgain");
        QTest::newRow("the list stays built") << QStringList{} << false;
        QTest::newRow("the list built again") << QStringList{"/settings/storage", "/settings/helps", "/settings/about"} << true;
    }

    // In the window: Settings from the title bar, scrolled down to Custom API, opened it and
    // came back with Back: the list stands where the user left it, Custom API in sight,
    // whether it stayed built under the pages or was built again.
    void theListKeepsItsPlaceUnderThePagesItOpens()
    {
        QFETCH(QStringList, further);
        QFETCH(bool, builtAgain);
        // the shell first: the page's view takes the shell there is when it is made
        const ProgramShell shell;
        SettingsPageFixture page("en", {1000, 600});
        AppRouter& router = AppRouter::instance();
        QVERIFY(page.view.load(QmlTestView::withAppLayers(QStringLiteral("MainWindowShell { anchors.fill: parent }"))));
        page.click(QStringLiteral("settingsButton"));
        QVERIFY(waitUntil([&] { return page.view.find(QStringLiteral("settingsList"), true); }));
        QQuickItem* list = page.view.find(QStringLiteral("settingsList"), true);
        QQuickItem* tile = page.view.find(QStringLiteral("customApiTile"), true);
        QVERIFY(tile && !QmlTestView::inSight(tile));
        // the keys on the list's first row, as Tab into the page puts them (or the window hands
        // them to the page that opens)
        const auto keysInList = [&] {
            for (const QQuickItem* at = page.view.window()->activeFocusItem(); at; at = at->parentItem())
                if (at == list)
                    return true;
            return false;
        };
        for (int press = 0; press < 20 && !keysInList(); ++press)
            page.view.pressKey(Qt::Key_Tab);
        QVERIFY(keysInList());
        for (int notch = 0; notch < 20 && !QmlTestView::inSight(tile); ++notch)
            page.view.wheel(list, 1);
        QVERIFY(waitUntil([&] { return !list->property("moving").toBool(); }));
        QVERIFY(QmlTestView::inSight(tile));
        const qreal place = list->property("contentY").toReal();
        QVERIFY(place > 100);
        const QPointer<QQuickItem> listShown(list);

        page.click(QStringLiteral("customApiTile"));
        QTRY_COMPARE(router.currentLocation(), QStringLiteral("/settings/custom_api"));
        for (const QString& location : further)
            router.push(location);
        while (router.depth() > 2)
            page.click(QStringLiteral("backButton"));
        QQuickItem* stack = page.view.get(QStringLiteral("routeStack"));
        QTRY_COMPARE(stack->property("depth").toInt(), 2);
        QVERIFY(waitUntil([&] { return (list = page.view.find(QStringLiteral("settingsList"), true)); }));
        QCOMPARE(list != listShown.data(), builtAgain);
        // the window gives the keys back to the list, to a row the user sees, and the list
        // stays where it was
        QVERIFY(waitUntil(keysInList));
        page.view.waitForFrame();
        QVERIFY2(waitUntil([&] { return list->property("contentY").toReal() == place; }),
                 qPrintable(QStringLiteral("at %1, left at %2").arg(list->property("contentY").toReal()).arg(place)));
        QVERIFY(QmlTestView::inSight(page.view.window()->activeFocusItem()));
        QVERIFY(QmlTestView::inSight(page.view.find(QStringLiteral("customApiTile"), true)));
    }

    // A time chosen here starts the timer without a toast: the tile shows the time left.
    void theSleepTimerTileStartsOrAsksToCancel()
    {
        SettingsPageFixture page;
        QVERIFY(page.open(QStringLiteral("SettingsHomePage")));
        page.click(QStringLiteral("sleepTimerTile"));
        QVERIFY(waitUntil([&] { return page.view.find(QStringLiteral("sleepTimerDialog"), true); }));
        QVERIFY(!page.view.find(QStringLiteral("cancelTimerDialog"), true));
        QVERIFY(waitUntil([] { return PopupLayer::instance().isOpen(); }));
        page.click(QStringLiteral("sleepPreset60"));
        // the layer is app-wide: the next page starts with it empty
        QVERIFY(waitUntil([] { return !PopupLayer::instance().isVisible(); }));
        SleepTimer& timer = PlayerService::instance().sleepTimer();
        QVERIFY(timer.running());
        timer.cancel();
        QCOMPARE(newestNotification(), QString());
    }

    void aRunningSleepTimerIsCancelledOnYes()
    {
        SettingsPageFixture running;
        PlayerService::instance().sleepTimer().start(std::chrono::minutes(30));
        QVERIFY(running.open(QStringLiteral("SettingsHomePage")));
        QVERIFY(running.textOf(QStringLiteral("sleepTimerTileValue")).startsWith(QStringLiteral("Remaining ")));
        running.click(QStringLiteral("sleepTimerTile"));
        QVERIFY(waitUntil([&] { return running.view.find(QStringLiteral("cancelTimerDialog"), true); }));
        QTRY_VERIFY(QmlTestView::visibleTexts(running.view.root())
                        .contains(QStringLiteral("The timer is currently running, do you want to cancel it?")));
        running.click(QStringLiteral("confirmButton"));
        QVERIFY(waitUntil([] { return !PlayerService::instance().sleepTimer().running(); }));
        QTRY_COMPARE(newestNotification(), QStringLiteral("Timer canceled"));
        QTRY_COMPARE(running.textOf(QStringLiteral("sleepTimerTileValue")), QString());
    }
};

QTEST_MAIN(TestSettingsHomePage)
#include "tst_settings_home_page.moc"
