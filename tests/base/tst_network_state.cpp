/*
 * Tests how reports from the platform, answers from the server, offline mode and bus events
 * combine into one question: is the network usable, and does the server need a check? Connectivity
 * and server results are given by direct calls, while lifecycle, line and server changes travel
 * over the event bus and need processEvents to arrive. NetworkState does its outside work through
 * two replaceable functions, which the tests fill with recorders; the flag passed to
 * checkServerConnection tells a network change (true) from a return to the window (false).
 */
#include "base/app_events.h"
#include "base/network_state.h"
#include "support/log_capture.h"
#include "support/run_task.h"

#include <QtTest>

using namespace velorin;
using C = ConnectivityType;

class TestNetworkState : public QObject {
    Q_OBJECT
private slots:
    void precedence_data()
    {
        QTest::addColumn<QList<C>>("reported");
        QTest::addColumn<int>("picked");
        // The preferred type is listed last on purpose: rank decides, not position in the report.
        // The rows put ethernet above Wi-Fi, Wi-Fi above mobile and VPN above other.
        QTest::newRow("wifi and mobile") << QList<C>{C::mobile, C::wifi} << int(C::wifi);
        QTest::newRow("vpn and other") << QList<C>{C::other, C::vpn} << int(C::vpn);
        QTest::newRow("empty") << QList<C>{} << int(C::none);
        QTest::newRow("bluetooth") << QList<C>{C::bluetooth} << int(C::bluetooth);
        QTest::newRow("ethernet first") << QList<C>{C::wifi, C::ethernet} << int(C::ethernet);
    }
    void precedence()
    {
        QFETCH(QList<C>, reported);
        QFETCH(int, picked);
        QCOMPARE(int(pickConnectivity(reported)), picked);
    }

    void connectivityChangesDriveTheChecks()
    {
        EventBus bus;
        NetworkState state(bus);
        QList<bool> checks;
        int mainLine = 0;
        state.checkServerConnection = [&](bool force) { checks << force; };
        state.selectMainLine = [&] { ++mainLine; };
        test::LogCapture log;

        // With no report yet, the network counts as not usable.
        QVERIFY(!state.isNetworkUsable());
        // The first report is logged and makes the network usable, but starts no check, as it only
        // tells what the program started on.
        state.onConnectivityChanged({C::bluetooth});
        QVERIFY(log.contains("当前网络连接类型：蓝牙"));
        QVERIFY(checks.isEmpty());
        QVERIFY(state.isNetworkUsable());

        state.onConnectivityChanged({C::mobile});
        QCOMPARE(checks, QList<bool>{true});
        QVERIFY(log.contains("检查线路中..."));

        // A change to Wi-Fi also tries the main line, in addition to the check that the change to
        // mobile already showed.
        state.onConnectivityChanged({C::wifi});
        QCOMPARE(mainLine, 1);
        QCOMPARE(checks.size(), 2);
        QVERIFY(log.contains("尝试连接主线路..."));

        log.clear();
        // The same type again is no change, so it must neither log nor add a third check.
        state.onConnectivityChanged({C::wifi});
        QVERIFY2(log.messages().isEmpty(), "a repeated report logs nothing");
        QCOMPARE(checks.size(), 2);

        // Offline mode hides a working Wi-Fi connection. It is switched off again before the empty
        // report, so the last check fails for lack of a network and not because of the mode.
        state.setOfflineMode(true);
        QVERIFY(!state.isNetworkUsable());
        state.setOfflineMode(false);
        state.onConnectivityChanged({});
        QVERIFY(!state.isNetworkUsable());
    }

    // A server that answered is reachable whatever the platform says (no default route, no
    // network manager); the platform reporting no network, or a check that finds the server
    // gone, takes that back. Each change of usability is told once.
    void usabilityFollowsTheServerAndThePlatform_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<bool>("usable");
        QTest::addColumn<QList<bool>>("told");
        QTest::newRow("answered without a route") << QStringList{"none", "answered"} << true << QList<bool>{true};
        QTest::newRow("answered before any report") << QStringList{"answered"} << true << QList<bool>{true};
        QTest::newRow("answered twice") << QStringList{"none", "answered", "answered"} << true << QList<bool>{true};
        // With no platform network the server's answer is all that makes the network usable, so
        // losing the server takes it back: true, then false.
        QTest::newRow("then unreachable") << QStringList{"none", "answered", "unreachable"} << false << QList<bool>{true, false};
        // "answered" tells true, "wifi" changes nothing, and the final "none" drops the earlier
        // answer as well and tells false. Had the answer been kept, the network would still count
        // as usable.
        QTest::newRow("network gone forgets the answer")
            << QStringList{"none", "answered", "wifi", "none"} << false << QList<bool>{true, false};
        QTest::newRow("route comes back") << QStringList{"none", "ethernet"} << true << QList<bool>{true};
        // A server that doesn't answer leaves the network usable while the platform reports one,
        // so there is no second signal.
        QTest::newRow("unreachable on a network") << QStringList{"ethernet", "unreachable"} << true << QList<bool>{true};
        // The answer arriving in offline mode changes neither the state nor the list: true from
        // ethernet, false from going offline, then nothing.
        QTest::newRow("offline mode wins") << QStringList{"ethernet", "offline", "answered"} << false << QList<bool>{true, false};
        QTest::newRow("offline mode ends") << QStringList{"ethernet", "offline", "online"} << true
                                           << QList<bool>{true, false, true};
    }
    void usabilityFollowsTheServerAndThePlatform()
    {
        QFETCH(QStringList, steps);
        QFETCH(bool, usable);
        QFETCH(QList<bool>, told);
        EventBus bus;
        NetworkState state(bus);
        QList<bool> changes;
        // Connected before the first step, so the list holds the whole history. A leading "none"
        // adds nothing, because the state starts out unusable.
        connect(&state, &NetworkState::networkUsableChanged, this, [&](bool now) { changes << now; });
        // Names not matched by a branch set offline mode: "offline" turns it on and "online" turns
        // it off.
        for (const QString& step : steps) {
            if (step == QLatin1String("none"))
                state.onConnectivityChanged({});
            else if (step == QLatin1String("wifi"))
                state.onConnectivityChanged({C::wifi});
            else if (step == QLatin1String("ethernet"))
                state.onConnectivityChanged({C::ethernet});
            else if (step == QLatin1String("answered"))
                state.onServerReached();
            else if (step == QLatin1String("unreachable"))
                state.onServerUnreachable();
            else
                state.setOfflineMode(step == QLatin1String("offline"));
        }
        QCOMPARE(state.isNetworkUsable(), usable);
        QCOMPARE(changes, told);
    }

    // What the program starts on is no change: the window becoming active as it opens, and the
    // platform's first report of the network, start no check beside the start's own; a return
    // from the background and a change of network do.
    void onlyChangesAfterTheStartCheck_data()
    {
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<QList<bool>>("checks");
        QTest::newRow("the window opens") << QStringList{"resumed"} << QList<bool>{};
        // The first "resumed" is the window opening; the one after "paused" is a return and asks
        // for a check without force.
        QTest::newRow("back from the background") << QStringList{"resumed", "paused", "resumed"} << QList<bool>{false};
        QTest::newRow("back from another window") << QStringList{"resumed", "inactive", "resumed"} << QList<bool>{false};
        QTest::newRow("started on Wi-Fi") << QStringList{"wifi"} << QList<bool>{};
        QTest::newRow("started on a mobile network") << QStringList{"mobile"} << QList<bool>{};
        QTest::newRow("Wi-Fi comes") << QStringList{"ethernet", "wifi"} << QList<bool>{true};
        QTest::newRow("a mobile network comes") << QStringList{"wifi", "mobile"} << QList<bool>{true};
        // Losing the network is a change too and asks for a forced check.
        QTest::newRow("the network goes") << QStringList{"ethernet", "none"} << QList<bool>{true};
    }
    void onlyChangesAfterTheStartCheck()
    {
        QFETCH(QStringList, events);
        QFETCH(QList<bool>, checks);
        EventBus bus;
        NetworkState state(bus);
        QList<bool> asked;
        state.checkServerConnection = [&](bool force) { asked << force; };
        // The four network names become reports; the rest are lifecycle states and get their full
        // name from the prefix.
        for (const QString& event : events) {
            if (event == QLatin1String("wifi"))
                state.onConnectivityChanged({C::wifi});
            else if (event == QLatin1String("mobile"))
                state.onConnectivityChanged({C::mobile});
            else if (event == QLatin1String("ethernet"))
                state.onConnectivityChanged({C::ethernet});
            else if (event == QLatin1String("none"))
                state.onConnectivityChanged({});
            else
                bus.fire(AppLifecycleEvent{QStringLiteral("AppLifecycleState.") + event});
            // Bus events are delivered later, so each is processed before the next step to keep
            // the order of the row.
            test::processEvents();
        }
        QCOMPARE(asked, checks);
    }

    void reactsToLifecycleAndLineEvents()
    {
        EventBus bus;
        NetworkState state(bus);
        QList<bool> checks;
        state.checkServerConnection = [&](bool force) { checks << force; };
        // Here the window becomes inactive without an earlier "resumed", and the return still
        // counts as one. The line event that follows adds no check.
        bus.fire(AppLifecycleEvent{"AppLifecycleState.inactive"});
        bus.fire(AppLifecycleEvent{"AppLifecycleState.resumed"});
        // The event's flag and useBackupLine are opposites: false switches to the backup line and
        // true back to the main one.
        bus.fire(ServerLineChangedEvent{false});
        test::processEvents();
        QCOMPARE(checks, QList<bool>{false});
        QVERIFY(state.useBackupLine());
        bus.fire(ServerLineChangedEvent{true});
        test::processEvents();
        QVERIFY(!state.useBackupLine());

        // what was said of a server that did not answer goes with it
        for (const bool remains : {true, false}) {
            // Set again in each round, because the event of the round before has cleared it. Both
            // values of the event's flag must clear it.
            state.setServerUnreachable(true);
            bus.fire(ServerChangedEvent{remains});
            test::processEvents();
            QVERIFY(!state.serverUnreachable());
        }
    }
};

QTEST_GUILESS_MAIN(TestNetworkState)
#include "tst_network_state.moc"
