// The settings home page as a user walks it: the five settings edited in place are stored and
// come back after a restart, the cache-size menu, the entries of the other pages, and the sleep
// timer's two paths.
#include "app/router/app_router.h"
#include "base/network_state.h"
#include "components/popup/popup_layer_controller.h"
#include "player/player_service.h"
#include "player/sleep_timer.h"
#include "settings/global_settings.h"
#include "settings_page_fixture.h"
#include "support/run_task.h"

#include <QtTest>

using namespace velorin;
using namespace velorin::test;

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

        page.restart();
        const GlobalSettings& s = GlobalSettings::instance();
        QCOMPARE(s.transform.forceOfflineMode, true);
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
        router.go(QStringLiteral("/settings"));
        QVERIFY(page.view.load(QmlTestView::withAppLayers(QStringLiteral("RouteStackHost { anchors.fill: parent; router: pageRouter }"),
                                                          QStringLiteral("property QtObject pageRouter")),
                               {{QStringLiteral("pageRouter"), QVariant::fromValue<QObject*>(&router)}}));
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
