// The TV settings entries: what each shows in both languages, what the confirm key does to the
// stored theme and the layout, and when the side panel follows the focus.
#include "app/flags/app_flags.h"
#include "app/router/app_router.h"
#include "base/event_bus.h"
#include "app/theme/app_theme.h"
#include "model/app_localizations.h"
#include "pages/server_setup/tv_mode_switch.h"
#include "pages/tv_settings/tv_settings_controller.h"
#include "settings/global_settings.h"
#include "support/run_task.h"

#include <QtTest>

using namespace velorin;
using velorin::test::waitUntil;

class TestTvSettingsController : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        GlobalSettings::instance().reset();
        AppFlags::instance().setTvMode(true);
        setAppLocale(QLocale(QStringLiteral("en")));
    }
    void cleanup()
    {
        AppFlags::instance().setTvMode(false);
        setAppLocale(QLocale(QStringLiteral("en")));
        AppTheme::instance().setThemeMode(AppTheme::Mode::light);
    }

    void entryTexts_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<int>("entry");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("inDescription");
        QTest::newRow("theme") << "en" << int(TvSettingsController::Theme) << "Theme" << "Default Theme" << "dark theme";
        QTest::newRow("theme zh") << "zh" << int(TvSettingsController::Theme) << "主题" << "默认主题" << "深色主题";
        QTest::newRow("layout") << "en" << int(TvSettingsController::Layout) << "Switch to Desktop Layout" << "TV Mode"
                                << "desktop";
        QTest::newRow("layout zh") << "zh" << int(TvSettingsController::Layout) << "切换到桌面模式" << "TV 模式" << "桌面模式";
        QTest::newRow("about") << "en" << int(TvSettingsController::About) << "About" << "3.1.4" << "Velorin\nVersion 3.1.4";
        QTest::newRow("about zh") << "zh" << int(TvSettingsController::About) << "关于" << "3.1.4" << "Velorin\n版本 3.1.4";
        QTest::newRow("no such entry") << "en" << int(TvSettingsController::EntryCount) << "" << "" << "";
    }
    void entryTexts()
    {
        QFETCH(QString, locale);
        QFETCH(int, entry);
        QFETCH(QString, title);
        QFETCH(QString, value);
        QFETCH(QString, inDescription);
        setAppLocale(QLocale(locale));
        TvSettingsController controller(QStringLiteral("3.1.4"), true);
        QCOMPARE(controller.title(entry), title);
        QCOMPARE(controller.value(entry), value);
        QVERIFY2(controller.description(entry).contains(inDescription), qPrintable(controller.description(entry)));
        QCOMPARE(controller.description(entry).isEmpty(), inDescription.isEmpty());
        if (entry < TvSettingsController::EntryCount) {
            const QVariantMap row = controller.entries().at(entry).toMap();
            QCOMPARE(row.value(QStringLiteral("title")).toString(), title);
            QCOMPARE(row.value(QStringLiteral("value")).toString(), value);
        }
    }

    void aboutWithoutAVersionSaysSo()
    {
        TvSettingsController controller(QString(), true);
        QCOMPARE(controller.value(TvSettingsController::About), QStringLiteral("Unknown"));
        QCOMPARE(controller.description(TvSettingsController::About), QStringLiteral("Velorin\nVersion Unknown"));
    }

    // Enter on the theme walks light, dark, following the system, and round again.
    void enterCyclesTheStoredTheme_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("after");
        QTest::addColumn<QString>("valueAfter");
        QTest::addColumn<int>("modeAfter"); // -1: the system's choice
        QTest::newRow("default") << int(ThemeType::defaultTheme) << int(ThemeType::lightTheme) << "Light Theme"
                                 << int(AppTheme::Mode::light);
        QTest::newRow("light") << int(ThemeType::lightTheme) << int(ThemeType::darkTheme) << "Dark Theme"
                               << int(AppTheme::Mode::dark);
        QTest::newRow("dark") << int(ThemeType::darkTheme) << int(ThemeType::systemTheme) << "Follow System" << -1;
        QTest::newRow("system") << int(ThemeType::systemTheme) << int(ThemeType::lightTheme) << "Light Theme"
                                << int(AppTheme::Mode::light);
    }
    void enterCyclesTheStoredTheme()
    {
        QFETCH(int, stored);
        QFETCH(int, after);
        QFETCH(QString, valueAfter);
        QFETCH(int, modeAfter);
        GlobalSettings::instance().theme.themeType = ThemeType(stored);
        TvSettingsController controller(QStringLiteral("1"), true);
        QSignalSpy changed(&controller, &TvSettingsController::changed);
        controller.activate(TvSettingsController::Theme);
        QCOMPARE(int(GlobalSettings::instance().theme.themeType), after);
        QCOMPARE(controller.value(TvSettingsController::Theme), valueAfter);
        QCOMPARE(controller.entries().at(0).toMap().value(QStringLiteral("value")).toString(), valueAfter);
        QVERIFY(changed.count() >= 1);
        if (modeAfter >= 0)
            QCOMPARE(int(AppTheme::instance().themeMode()), modeAfter);
    }

    void otherEntriesLeaveTheThemeAlone_data()
    {
        QTest::addColumn<int>("entry");
        QTest::newRow("about") << int(TvSettingsController::About);
        QTest::newRow("layout without a switch") << int(TvSettingsController::Layout);
        QTest::newRow("out of range") << 7;
        QTest::newRow("negative") << -1;
    }
    void otherEntriesLeaveTheThemeAlone()
    {
        QFETCH(int, entry);
        GlobalSettings::instance().theme.themeType = ThemeType::darkTheme;
        TvSettingsController controller(QStringLiteral("1"), true);
        controller.activate(entry);
        QCOMPARE(GlobalSettings::instance().theme.themeType, ThemeType::darkTheme);
        QVERIFY(AppFlags::instance().tvMode());
    }

    void layoutEntryLeavesTheTvLayoutAndStoresIt()
    {
        GlobalSettings::instance().personalization.tvMode = true;
        TvModeSwitch layoutSwitch;
        TvSettingsController controller(QStringLiteral("1"), true);
        controller.setLayoutSwitch(&layoutSwitch);
        controller.activate(TvSettingsController::Layout);
        QVERIFY(!AppFlags::instance().tvMode());
        QVERIFY(!GlobalSettings::instance().personalization.tvMode);
        QVERIFY(!layoutSwitch.tvMode());
    }

    // The shell on screen was built for the TV: leaving the layout builds "/" again in the new one.
    void layoutEntryRebuildsTheHomeInTheDesktopLayout()
    {
        EventBus bus;
        AppRouter router(true, bus);
        router.push(QStringLiteral("/settings"));
        QCOMPARE(router.pages().first().page, QStringLiteral("TvShell"));
        TvModeSwitch layoutSwitch;
        layoutSwitch.setRouter(&router);
        TvSettingsController controller(QStringLiteral("1"), true);
        controller.setLayoutSwitch(&layoutSwitch);
        controller.activate(TvSettingsController::Layout);
        QVERIFY(!router.tvMode());
        QVERIFY2(waitUntil([&] { return router.depth() == 1 && router.top().page == QLatin1String("HomePage"); }),
                 qPrintable(QString::number(router.depth()) + " " + router.top().page));
        QCOMPARE(router.currentLocation(), QStringLiteral("/"));
    }

    void sidePanelFollowsTheFocus_data()
    {
        QTest::addColumn<bool>("tvMode");
        QTest::addColumn<int>("entry");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("hasDescription");
        QTest::addColumn<int>("notices");
        QTest::newRow("theme") << true << int(TvSettingsController::Theme) << "Theme" << true << 1;
        QTest::newRow("about") << true << int(TvSettingsController::About) << "About" << true << 1;
        QTest::newRow("nothing focused") << true << -1 << "" << false << 0;
        QTest::newRow("past the end") << true << int(TvSettingsController::EntryCount) << "" << false << 0;
        QTest::newRow("desktop layout has no panel") << false << int(TvSettingsController::Theme) << "" << false << 0;
    }
    void sidePanelFollowsTheFocus()
    {
        QFETCH(bool, tvMode);
        QFETCH(int, entry);
        QFETCH(QString, title);
        QFETCH(bool, hasDescription);
        QFETCH(int, notices);
        TvSettingsController controller(QStringLiteral("1"), tvMode);
        QSignalSpy focus(&controller, &TvSettingsController::focusChanged);
        controller.setTvFocusedEntry(entry);
        QCOMPARE(controller.focusedTitle(), title);
        QCOMPARE(!controller.focusedDescription().isEmpty(), hasDescription);
        // the same entry again redraws nothing
        controller.setTvFocusedEntry(entry);
        QCOMPARE(focus.count(), notices);
    }

    void focusMovingOnReplacesThePanel()
    {
        TvSettingsController controller(QStringLiteral("1"), true);
        controller.setTvFocusedEntry(TvSettingsController::Theme);
        controller.setTvFocusedEntry(TvSettingsController::Layout);
        QCOMPARE(controller.focusedTitle(), QStringLiteral("Switch to Desktop Layout"));
        controller.setTvFocusedEntry(-1);
        QVERIFY(controller.focusedTitle().isEmpty());
        QVERIFY(controller.focusedDescription().isEmpty());
    }
};

QTEST_MAIN(TestTvSettingsController)
#include "tst_tv_settings_controller.moc"
