// The settings tab of the TV shell driven by the remote's keys alone: entering it from the tab
// bar, moving between the entries with the side panel following, changing the theme, and
// leaving it again through the layout.
#include "tv_fixture.h"

#include "app/flags/app_flags.h"
#include "app/theme/app_theme.h"
#include "pages/tv_settings/tv_settings_controller.h"
#include "pages/tv_shell/tv_shell_controller.h"
#include "pages_server_setup/page_shots.cpp"
#include "settings/global_settings.h"
#include "support/run_task.h"

#include <QtTest>

using namespace velorin;
using namespace velorin::test;

namespace {

QString textOf(TvFixture& tv, const char* name)
{
    QQuickItem* item = tv.view->find(QString::fromLatin1(name), true);
    return item ? item->property("text").toString() : QString();
}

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
    const bool entered = waitUntil([&] { return tv.focused() == QLatin1String("tvSettingsEntry_0"); }, 30000);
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

    void arrowsWalkTheEntriesAndThePanelFollows_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QStringList>("titles");
        QTest::newRow("en") << "en" << QStringList{"Theme", "Switch to Desktop Layout", "About"};
        QTest::newRow("zh") << "zh" << QStringList{"主题", "切换到桌面模式", "关于"};
    }
    void arrowsWalkTheEntriesAndThePanelFollows()
    {
        QFETCH(QString, locale);
        QFETCH(QStringList, titles);
        TvFixture tv(6, 8, locale.toLatin1().constData());
        QVERIFY(tv.loadShell());
        QVERIFY2(enterSettings(tv), qPrintable(tv.focused()));
        QCOMPARE(textOf(tv, "tvSettingsPanelTitle"), titles.at(0));
        for (int i = 1; i < titles.size(); ++i) {
            tv.key(Qt::Key_Down);
            QCOMPARE(tv.focused(), QStringLiteral("tvSettingsEntry_%1").arg(i));
            QCOMPARE(textOf(tv, "tvSettingsPanelTitle"), titles.at(i));
        }
        // Down on the last entry stays there
        tv.key(Qt::Key_Down);
        QCOMPARE(tv.focused(), QStringLiteral("tvSettingsEntry_%1").arg(titles.size() - 1));
        QVERIFY(textOf(tv, "tvSettingsPanelDescription").startsWith(QStringLiteral("Velorin\n")));
        tv.key(Qt::Key_Up);
        QCOMPARE(tv.focused(), QStringLiteral("tvSettingsEntry_%1").arg(titles.size() - 2));
        QCOMPARE(textOf(tv, "tvSettingsPanelTitle"), titles.at(titles.size() - 2));
    }

    void enterOnThemeChangesTheStoredTheme()
    {
        TvFixture tv;
        QVERIFY(tv.loadShell());
        QVERIFY(enterSettings(tv));
        QCOMPARE(GlobalSettings::instance().theme.themeType, ThemeType::defaultTheme);
        QCOMPARE(textOf(tv, "tvSettingsValue_0"), QStringLiteral("Default Theme"));
        tv.key(Qt::Key_Return);
        QCOMPARE(GlobalSettings::instance().theme.themeType, ThemeType::lightTheme);
        tv.key(Qt::Key_Select);
        QCOMPARE(GlobalSettings::instance().theme.themeType, ThemeType::darkTheme);
        QVERIFY(AppTheme::instance().dark());
        QCOMPARE(textOf(tv, "tvSettingsValue_0"), QStringLiteral("Dark Theme"));
        // the entry keeps the focus while its value changes
        QCOMPARE(tv.focused(), QStringLiteral("tvSettingsEntry_0"));
        QCOMPARE(textOf(tv, "tvSettingsPanelTitle"), QStringLiteral("Theme"));
    }

    void enterOnTheLayoutEntryLeavesTheTvShell()
    {
        TvFixture tv;
        QVERIFY(tv.loadShell());
        QVERIFY(enterSettings(tv));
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
        tv.key(Qt::Key_Back);
        QVERIFY(waitUntil([&] { return tv.view->get(QStringLiteral("tvTabBar"))->hasActiveFocus(); }));
        tv.key(Qt::Key_Down);
        QVERIFY2(waitUntil([&] { return tv.focused() == QLatin1String("tvSettingsEntry_1"); }), qPrintable(tv.focused()));
        QCOMPARE(textOf(tv, "tvSettingsPanelTitle"), QStringLiteral("Switch to Desktop Layout"));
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
        tv.key(Qt::Key_Down);
        tv.key(Qt::Key_Down);
        QTest::qWait(100);
        QVERIFY(tv.view->savePng(shots.path(QStringLiteral("tv_settings_about"))));
    }
};

QTEST_MAIN(TestTvSettingsPage)
#include "tst_tv_settings_page.moc"
