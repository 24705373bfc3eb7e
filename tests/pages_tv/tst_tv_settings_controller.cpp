// The TV settings tab's own entry: leaving the TV layout, storing it, and building "/" again in
// the desktop layout.
#include "app/flags/app_flags.h"
#include "app/router/app_router.h"
#include "base/event_bus.h"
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
    // Runs before each test, so both start from default settings, the TV layout and English,
    // whatever the test before them changed.
    void init()
    {
        GlobalSettings::instance().reset();
        AppFlags::instance().setTvMode(true);
        setAppLocale(QLocale(QStringLiteral("en")));
    }
    // Qt Test calls this after a failed test as well, so the process-wide flag and locale never
    // stay changed.
    void cleanup()
    {
        AppFlags::instance().setTvMode(false);
        setAppLocale(QLocale(QStringLiteral("en")));
    }

    void layoutEntryLeavesTheTvLayoutAndStoresIt()
    {
        GlobalSettings::instance().personalization.tvMode = true;
        TvModeSwitch layoutSwitch;
        TvSettingsController controller;
        controller.setLayoutSwitch(&layoutSwitch);
        controller.switchLayout();
        QVERIFY(!AppFlags::instance().tvMode());
        QVERIFY(!GlobalSettings::instance().personalization.tvMode);
        // The layout is held in three places, the running flag, the stored setting and the switch
        // itself, and all of them must agree after one call.
        QVERIFY(!layoutSwitch.tvMode());
    }

    // The shell on screen was built for the TV: leaving the layout builds "/" again in the new one.
    void layoutEntryRebuildsTheHomeInTheDesktopLayout()
    {
        EventBus bus;
        AppRouter router(true, bus);
        // With a page pushed on top, the shell is no longer the top page, so the test also covers
        // a switch made from deeper in the stack.
        router.push(QStringLiteral("/settings"));
        QCOMPARE(router.pages().first().page, QStringLiteral("TvShell"));
        TvModeSwitch layoutSwitch;
        layoutSwitch.setRouter(&router);
        TvSettingsController controller;
        controller.setLayoutSwitch(&layoutSwitch);
        controller.switchLayout();
        QVERIFY(!router.tvMode());
        // The pages may change only after the call returns, hence the wait. A depth of 1 proves
        // that the pushed settings page went together with the old shell.
        QVERIFY2(waitUntil([&] { return router.depth() == 1 && router.top().page == QLatin1String("HomePage"); }),
                 qPrintable(QString::number(router.depth()) + " " + router.top().page));
        QCOMPARE(router.currentLocation(), QStringLiteral("/"));
    }
};

QTEST_MAIN(TestTvSettingsController)
#include "tst_tv_settings_controller.moc"
