/*
 * Runs the screen-awake inhibitor against fake D-Bus services and checks what they were asked for.
 * Each KeepScreenAwake is one holder: the first to switch on leads to a request, the last to let
 * go hands it back. Answers come through the event loop, so the tests wait for a state instead of
 * reading it right after set(). A fake service is started before the inhibitor that is to find it.
 */
#include "app/platform/screen_awake_inhibitor.h"

#include "support/fake_screen_saver.h"
#include "support/log_capture.h"
#include "support/run_task.h"

#include <QDBusConnection>
#include <QSet>
#include <QSignalSpy>
#include <QtTest>

using namespace velorin;
using velorin::test::FakePortalInhibit;
using velorin::test::FakeScreenSaver;

namespace {

// Asked for under a name of its own, apart from the sessionBus() connection handed to the
// inhibitor.
QDBusConnection serviceConnection() { return FakeScreenSaver::connection(QStringLiteral("fake-screensaver")); }

} // namespace

class TestScreenAwakeInhibitor : public QObject {
    Q_OBJECT

private slots:
    // Runs before each test function; without a bus that function is skipped, not failed.
    void init()
    {
        if (!QDBusConnection::sessionBus().isConnected())
            QSKIP("needs a session bus: run under dbus-run-session");
    }

    // Two views hold the screen awake: one inhibition, given back only when both let go.
    void countsItsHolders()
    {
        FakeScreenSaver saver(serviceConnection());
        QVERIFY(saver.start());
        ScreenAwakeInhibitor inhibitor(QDBusConnection::sessionBus());
        KeepScreenAwake page(&inhibitor);
        KeepScreenAwake fullScreen(&inhibitor);

        page.set(true);
        page.set(true);   // the same view asking again counts once
        fullScreen.set(true);
        QVERIFY(test::waitUntil([&] { return inhibitor.inhibited(); }));
        QCOMPARE(inhibitor.holders(), 2);
        // Three calls to set(true) from two views make two holders and a single request.
        QCOMPARE(saver.inhibitCalls, 1);
        QCOMPARE(saver.lastApplication, QString("Velorin"));

        page.set(false);
        // That nothing is sent cannot be waited for, so a wrong release gets 50 ms to arrive
        // before the checks.
        test::processEvents(50);
        QVERIFY(inhibitor.inhibited());
        QCOMPARE(saver.active.size(), 1);

        fullScreen.set(false);
        QVERIFY(test::waitUntil([&] { return saver.active.isEmpty(); }));
        QCOMPARE(saver.uninhibitCalls, 1);
        QVERIFY(!inhibitor.inhibited());
    }

    // Switched off before the service answered: the late grant is handed back.
    void releaseWhileTheRequestIsOnItsWay()
    {
        FakeScreenSaver saver(serviceConnection());
        QVERIFY(saver.start());
        ScreenAwakeInhibitor inhibitor(QDBusConnection::sessionBus());
        {
            KeepScreenAwake view(&inhibitor);
            // The view is destroyed right after asking, before the event loop has run, so the
            // release comes ahead of the service's answer.
            view.set(true);
        }
        // Both counts are needed: the request did go out, and its grant was then given back.
        QVERIFY(test::waitUntil([&] { return saver.inhibitCalls == 1 && saver.uninhibitCalls == 1; }));
        QVERIFY(saver.active.isEmpty());
        QVERIFY(!inhibitor.inhibited());

        // and on again afterwards works as before
        KeepScreenAwake again(&inhibitor);
        again.set(true);
        QVERIFY(test::waitUntil([&] { return inhibitor.inhibited(); }));
        // Exactly one inhibition is held, so nothing is left over from the first round.
        QCOMPARE(saver.active.size(), 1);
    }

    // No screen saver takes the call (GNOME, a sandbox): the desktop portal's idle inhibition
    // serves, and its request is closed once every view lets go.
    void thePortalServesWithoutAScreenSaver()
    {
        // Only the portal is faked here; no fake screen saver is started.
        FakePortalInhibit portal;
        QVERIFY(portal.start());
        ScreenAwakeInhibitor inhibitor(QDBusConnection::sessionBus());
        {
            KeepScreenAwake view(&inhibitor);
            view.set(true);
            QVERIFY(test::waitUntil([&] { return inhibitor.inhibited(); }));
            QCOMPARE(portal.active.size(), 1);
            QCOMPARE(portal.lastFlags, 8u);   // idle
            QCOMPARE(portal.lastOptions.value("reason").toString(), QString("Showing lyrics"));
        }
        // The view went out of scope above, which lets go without a set(false).
        QVERIFY(test::waitUntil([&] { return portal.active.isEmpty(); }));
        QVERIFY(!inhibitor.inhibited());
    }

    void withoutTheServiceItIsALoggedNoOp()
    {
        test::LogCapture logs;
        ScreenAwakeInhibitor inhibitor(QDBusConnection::sessionBus());
        // inhibited() stays false throughout, so this signal is what tells that the attempt is
        // over. The spy is set up before the request so as not to miss it.
        QSignalSpy settled(&inhibitor, &ScreenAwakeInhibitor::settled);
        KeepScreenAwake view(&inhibitor);
        view.set(true);
        QVERIFY(settled.wait(5000));
        QVERIFY(!inhibitor.inhibited());
        QVERIFY(logs.contains("[屏幕常亮] 屏幕保护服务不可用：", true));
        view.set(false);
        // Off and on again makes a new attempt, which settles a second time while the log still
        // holds one line.
        view.set(true);   // asking again logs no second time
        QVERIFY(settled.wait(5000));
        QCOMPARE(logs.count("[屏幕常亮] 屏幕保护服务不可用：", true), 1);
    }

    void withoutABusItIsALoggedNoOp()
    {
        test::LogCapture logs;
        // A connection under an unknown name is not connected, which stands for a desktop without
        // a session bus.
        ScreenAwakeInhibitor inhibitor(QDBusConnection(QStringLiteral("no such bus")));
        KeepScreenAwake view(&inhibitor);
        view.set(true);
        // Checked without waiting: with no bus there is no answer to come, and the log line is
        // already written.
        QVERIFY(!inhibitor.inhibited());
        QVERIFY(logs.contains("[屏幕常亮] 没有会话总线，保持屏幕常亮不可用"));
        view.set(false);
        // Holders are counted down even though nothing was ever inhibited.
        QCOMPARE(inhibitor.holders(), 0);
    }
};

QTEST_GUILESS_MAIN(TestScreenAwakeInhibitor)
#include "tst_screen_awake_inhibitor.moc"
