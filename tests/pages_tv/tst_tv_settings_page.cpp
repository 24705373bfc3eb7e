// The settings tab of the TV shell driven by the remote's keys alone: entering it from the tab
// bar, walking the settings home's rows, opening a row at the key-up, and leaving the TV layout.
#include "tv_fixture.h"

#include "app/flags/app_flags.h"
#include "app/theme/app_theme.h"
#include "app/router/app_router.h"
#include "support/window_driver.h"
#include "pages/tv_shell/tv_shell_controller.h"
#include "pages_server_setup/page_shots.cpp"
#include "settings/global_settings.h"
#include "support/run_task.h"

#include <QtTest>

using namespace velorin;
using namespace velorin::test;

namespace {

// From Discover to the settings tab: up to the tab bar, right three times, down into the page.
// The bounds are generous: a loaded machine builds the shell slowly.
bool enterSettings(TvFixture& tv)
{
    if (!waitUntil([&] { return tv.focused() == QLatin1String("tvHomeTile_0"); }, 30000)) {
        qWarning() << "the shell did not open on Discover; focus on" << tv.focused();
        return false;
    }
    tv.key(Qt::Key_Up);
    for (int i = 0; i < 3; ++i)
        tv.key(Qt::Key_Right);
    tv.key(Qt::Key_Down);
    const bool entered = waitUntil([&] { return tv.focused() == QLatin1String("offlineModeTile"); }, 30000);
    if (!entered)
        qWarning() << "Down from the tab bar did not reach the first entry; focus on" << tv.focused();
    return entered;
}

} // namespace

class TestTvSettingsPage : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { AppTheme::instance().setThemeMode(AppTheme::Mode::light); }

    // Each settings page the TV layout opens shows its own decoration picture beside its list.
    void settingsPagesShowTheirDecoration_data()
    {
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("picture");
        QTest::newRow("about") << "/settings/about" << "tv_about_decoration.svg";
        QTest::newRow("help") << "/settings/helps" << "tv_help_decoration.svg";
        QTest::newRow("theme") << "/settings/theme" << "tv_theme_decoration.svg";
        QTest::newRow("personalization") << "/settings/personalization" << "tv_personalization_decoration.svg";
        QTest::newRow("audio quality") << "/settings/audio_quality" << "tv_transcode_decoration.svg";
        QTest::newRow("auto download") << "/settings/transform/auto_download" << "tv_auto_download_decoration.svg";
    }
    void settingsPagesShowTheirDecoration()
    {
        QFETCH(QString, location);
        QFETCH(QString, picture);
        TvFixture tv;
        tv.view = std::make_unique<QmlTestView>(QSize(1280, 720));
        QVERIFY(tv.view->load(QmlTestView::withAppLayers(QStringLiteral("MainWindowShell { anchors.fill: parent }"))));
        tv.router.go(location);
        QQuickItem* decoration = nullptr;
        QVERIFY(waitUntil([&] {
            decoration = tv.view->find(QStringLiteral("settingsDecoration"), true);
            return decoration && decoration->property("status").toInt() == 1; // Image.Ready
        }));
        QVERIFY2(decoration->property("source").toUrl().toString().endsWith(picture),
                 qPrintable(decoration->property("source").toString()));
        const QRectF drawn = WindowDriver::sceneRect(decoration);
        QVERIFY(drawn.height() > 100);
        QVERIFY(drawn.right() <= WindowDriver::sceneRect(tv.view->get(QStringLiteral("settingsList"))).left());
    }

    // The tab is the settings home's own body: its rows in order, the TV More section of six
    // entries, and after it the layout entry, whose title shows whole. Down walks them all.
    void theTabIsTheSettingsHomeBody_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("layoutTitle");
        QTest::newRow("en") << "en" << "Switch to Desktop Layout";
        QTest::newRow("zh") << "zh" << "切换到桌面模式";
    }
    void theTabIsTheSettingsHomeBody()
    {
        QFETCH(QString, locale);
        QFETCH(QString, layoutTitle);
        TvFixture tv(6, 8, locale.toLatin1().constData());
        QVERIFY(tv.loadShell({1920, 1080}));
        QVERIFY2(enterSettings(tv), qPrintable(tv.focused()));
        QStringList walked{tv.focused()};
        for (int i = 0; i < 30 && walked.last() != QLatin1String("layoutTile"); ++i) {
            tv.key(Qt::Key_Down);
            walked << tv.focused();
        }
        const QStringList expected{"offlineModeTile", "cacheWhenPlayingTile", "maxCacheSizeTile", "onlineQualityTile",
                                   "autoDownloadTile", "loopPlaybackTile", "playWhenLaunchedTile", "sleepTimerTile",
                                   "longAudioTile", "personalizationTile", "themeTile", "customApiTile", "storageTile",
                                   "helpTile", "aboutTile", "layoutTile"};
        QCOMPARE(walked, expected);
        // Down on the last row stays there
        tv.key(Qt::Key_Down);
        QCOMPARE(tv.focused(), QStringLiteral("layoutTile"));
        QQuickItem* layout = tv.view->get(QStringLiteral("layoutTile"));
        QCOMPARE(layout->property("title").toString(), layoutTitle);
        // in sight once the tabs have slid into place
        QVERIFY(waitUntil([&] { return WindowDriver::inSight(layout); }));
        // the focused row is drawn in the TV look
        QVERIFY(layout->property("tvFocus").toBool());
        bool whole = false;
        for (QQuickItem* text : layout->findChildren<QQuickItem*>()) {
            if (text->property("text").toString() == layoutTitle)
                whole = !text->property("truncated").toBool()
                        && WindowDriver::sceneRect(text).right() <= WindowDriver::sceneRect(layout).right();
        }
        QVERIFY(whole);
        tv.key(Qt::Key_Up);
        QCOMPARE(tv.focused(), QStringLiteral("aboutTile"));
    }

    // Select acts when it is let go: a row opens its page at the key-up, never at the key-down.
    void selectOpensARowAtItsKeyUp()
    {
        TvFixture tv;
        QVERIFY(tv.loadShell());
        QVERIFY(enterSettings(tv));
        for (int i = 0; i < 30 && tv.focused() != QLatin1String("themeTile"); ++i)
            tv.key(Qt::Key_Down);
        QCOMPARE(tv.focused(), QStringLiteral("themeTile"));
        AppRouter& router = AppRouter::instance();
        const int depth = router.depth();
        QTest::keyPress(&tv.view->view(), Qt::Key_Return);
        QCoreApplication::processEvents();
        QCOMPARE(router.depth(), depth);
        QTest::keyRelease(&tv.view->view(), Qt::Key_Return);
        QVERIFY(waitUntil([&] { return router.depth() == depth + 1; }));
        QCOMPARE(router.currentLocation(), QStringLiteral("/settings/theme"));
        router.pop();
    }

    void enterOnTheLayoutEntryLeavesTheTvShell()
    {
        TvFixture tv;
        QVERIFY(tv.loadShell());
        QVERIFY(enterSettings(tv));
        for (int i = 0; i < 30 && tv.focused() != QLatin1String("layoutTile"); ++i)
            tv.key(Qt::Key_Down);
        tv.key(Qt::Key_Return);
        QVERIFY(!AppFlags::instance().tvMode());
        QVERIFY(!GlobalSettings::instance().personalization.tvMode);
        // "/" is built again, now as the desktop home
        QVERIFY2(waitUntil([&] { return tv.router.top().page == QLatin1String("HomePage"); }),
                 qPrintable(tv.router.top().page));
        // and the window drops its TV frame for the desktop one
        QVERIFY(!tv.shell->tvFrame());
    }

    void keysThatCannotMoveGoToTheLayout_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("tabAfter");
        QTest::newRow("up past the first entry") << int(Qt::Key_Up) << int(TvShellController::Settings);
        QTest::newRow("left to the previous tab") << int(Qt::Key_Left) << int(TvShellController::Search);
        QTest::newRow("back") << int(Qt::Key_Back) << int(TvShellController::Settings);
    }
    void keysThatCannotMoveGoToTheLayout()
    {
        QFETCH(int, key);
        QFETCH(int, tabAfter);
        TvFixture tv;
        QVERIFY(tv.loadShell());
        QVERIFY(enterSettings(tv));
        tv.key(Qt::Key(key));
        QQuickItem* bar = tv.view->get(QStringLiteral("tvTabBar"));
        QVERIFY2(waitUntil([&] { return bar->hasActiveFocus(); }), qPrintable(tv.focused()));
        auto* shell = tv.view->root()->findChild<TvShellController*>();
        QCOMPARE(shell->currentIndex(), tabAfter);
    }

    void enteringAgainFocusesTheEntryLeft()
    {
        TvFixture tv;
        QVERIFY(tv.loadShell());
        QVERIFY(enterSettings(tv));
        tv.key(Qt::Key_Down);
        QCOMPARE(tv.focused(), QStringLiteral("cacheWhenPlayingTile"));
        tv.key(Qt::Key_Back);
        QVERIFY(waitUntil([&] { return tv.view->get(QStringLiteral("tvTabBar"))->hasActiveFocus(); }));
        tv.key(Qt::Key_Down);
        QVERIFY2(waitUntil([&] { return tv.focused() == QLatin1String("cacheWhenPlayingTile"); }), qPrintable(tv.focused()));
    }

    // Pictures of the tab for a person to look at; only when VELORIN_PAGE_SHOTS names a folder.
    void renderPage_data() { PageShots::addRows(); }
    void renderPage()
    {
        if (PageShots::folder().isEmpty())
            QSKIP("VELORIN_PAGE_SHOTS not set");
        TvFixture tv(6, 8, PageShots::rowLocale().constData());
        const PageShots shots;
        QVERIFY(tv.loadShell({1920, 1080}));
        QVERIFY(enterSettings(tv));
        QTest::qWait(400);
        QVERIFY(tv.view->savePng(shots.path(QStringLiteral("tv_settings"))));
        for (int i = 0; i < 30 && tv.focused() != QLatin1String("layoutTile"); ++i)
            tv.key(Qt::Key_Down);
        QTest::qWait(400);
        QVERIFY(tv.view->savePng(shots.path(QStringLiteral("tv_settings_layout"))));
    }
};

QTEST_MAIN(TestTvSettingsPage)
#include "tst_tv_settings_page.moc"
