/*
 * Runs the connection check, the reconnect action and the per-server reachability query against a
 * scripted client, and checks what they leave in the network state, the log and the background
 * task events. Each test builds its own fixture and state, so no flag or check time carries over
 * between cases. The ping's outcome is scripted before the check starts, and event trails and log
 * captures are also opened before it, then read once it has finished. Most tests force the check
 * to keep the 720-second interval out of the way; the interval tests use a manual clock instead.
 */
#include "sync_fixture.h"

#include "base/event_bus.h"
#include "base/network_state.h"
#include "server/sync/connection_check.h"
#include "support/log_capture.h"
#include "support/run_task.h"

#include <QtTest>

using namespace velorin;
using namespace velorin::test;

class TestConnectionCheck : public QObject {
    Q_OBJECT

private slots:
    // Pins the interval at its edge: 719.9 seconds is still too soon, while exactly 720 is due.
    // Force overrides the interval, as the last row shows one second after a check.
    void interval_data()
    {
        QTest::addColumn<int>("secondsSinceLast");  // -1: never checked
        QTest::addColumn<bool>("force");
        QTest::addColumn<bool>("pings");
        QTest::newRow("first check") << -1 << false << true;
        QTest::newRow("just now") << 0 << false << false;
        QTest::newRow("719.9 s ago") << 719 << false << false;
        QTest::newRow("720 s ago") << 720 << false << true;
        QTest::newRow("forced just after") << 1 << true << true;
    }
    void interval()
    {
        QFETCH(int, secondsSinceLast);
        QFETCH(bool, force);
        QFETCH(bool, pings);
        SyncFixture fixture;
        NetworkState state(appEventBus());
        ManualClock clock;
        // A value of -1 leaves the time unset, which counts as never checked. The row with 719
        // gets 900 ms more, so its last check lies 719 * 1000 + 900 = 719900 ms back, just short
        // of the limit.
        if (secondsSinceLast >= 0)
            state.lastConnectionTime = clock.now().addMSecs(-qint64(secondsSinceLast) * 1000 - (secondsSinceLast == 719 ? 900 : 0));
        LogCapture logs;
        runTask(checkServerConnection(state, force, clock));
        QCOMPARE(fixture.client().pingCalls, pings ? 1 : 0);
        // The skip message must appear exactly when no ping was sent, so a check is never dropped
        // silently.
        QCOMPARE(logs.contains(QStringLiteral("距离上次连接时间不足 720 秒，跳过检测")), !pings);
        // The manual clock does not move during the check, so the recorded time can be compared
        // for equality.
        if (pings)
            QCOMPARE(state.lastConnectionTime, std::optional<QDateTime>(clock.now()));
        QVERIFY(!state.connecting);
    }

    // A skipped check must not restart the interval. The first runs at 0 s, the second at 300 s is
    // skipped, and the third at 300 + 420 = 720 s is due again; had the skip been recorded, only
    // 420 s would have passed and the third would be skipped too.
    void secondCheckWithinTheIntervalIsSkipped()
    {
        SyncFixture fixture;
        NetworkState state(appEventBus());
        ManualClock clock;
        runTask(checkServerConnection(state, false, clock));
        clock.advanceMs(300 * 1000);
        LogCapture logs;
        runTask(checkServerConnection(state, false, clock));
        QCOMPARE(fixture.client().pingCalls, 1);
        QVERIFY(logs.contains(QStringLiteral("距离上次连接时间不足 720 秒，跳过检测")));
        clock.advanceMs(420 * 1000);
        runTask(checkServerConnection(state, false, clock));
        QCOMPARE(fixture.client().pingCalls, 2);
    }

    // Force overrides the interval but not the `connecting` flag, so two checks do not overlap.
    // The refused check leaves the last connection time unset.
    void checkWhileOneRunsIsSkippedEvenWhenForced()
    {
        SyncFixture fixture;
        NetworkState state(appEventBus());
        state.connecting = true;
        LogCapture logs;
        runTask(checkServerConnection(state, true));
        QVERIFY(logs.contains(QStringLiteral("正在连接服务器，跳过检测")));
        QCOMPARE(fixture.client().pingCalls, 0);
        QVERIFY(!state.lastConnectionTime);
    }

    // Without a current server the check ends with a warning and records no time, so the interval
    // does not start from a check that asked nobody.
    void noCurrentServerWarns()
    {
        SyncFixture fixture;
        fixture.config->currentServerId.reset();
        NetworkState state(appEventBus());
        LogCapture logs;
        runTask(checkServerConnection(state, true));
        QVERIFY(logs.messages(LogLevel::warning).contains(QStringLiteral("未检测到已配置的媒体服务器")));
        QVERIFY(!state.lastConnectionTime);
    }

    void reachableServerRecordsLineAndStatus_data()
    {
        QTest::addColumn<int>("hostIndex");
        QTest::addColumn<bool>("backupLine");
        QTest::newRow("main line") << 0 << false;
        QTest::newRow("backup line") << 1 << true;
    }
    void reachableServerRecordsLineAndStatus()
    {
        QFETCH(int, hostIndex);
        QFETCH(bool, backupLine);
        SyncFixture fixture;
        // Adds another host, so that index 1 in the backup row has an entry to point at.
        fixture.server->hosts << HostInfo{QStringLiteral("http://127.0.0.2:9/"), true};
        fixture.client().setHostIndex(hostIndex);
        reportSongCount(fixture.client(), 42);
        NetworkState state(appEventBus());
        // Starts from the opposite of the expected line, so the assertion passes only if the check
        // itself sets it from the client's host index.
        state.setUseBackupLine(!backupLine);
        // The flag is up while the ping runs.
        bool connectingDuringPing = false;
        // The hook runs inside the ping, the one moment at which the flag can be seen raised;
        // after runTask returns it is already down.
        fixture.client().onPing = [&](ScriptedMusicService&) { connectingDuringPing = state.connecting; };
        EventTrail events;
        LogCapture logs;
        runTask(checkServerConnection(state, true));
        // Lets the events still queued arrive before the trail is read.
        events.drain();
        QVERIFY(connectingDuringPing);
        QVERIFY(!state.connecting);
        QCOMPARE(state.useBackupLine(), backupLine);
        QCOMPARE(fixture.server->info->scanStatus->count, std::optional<qint64>(42));
        QVERIFY(logs.contains(QStringLiteral("ping server result: true")));
        // Each task reports running once and then finished, in that order, with no repeats.
        QCOMPARE(events.runningOf(BackgroundTaskType::connectServer), (QList<bool>{true, false}));
        QCOMPARE(events.runningOf(BackgroundTaskType::getServerStatus), (QList<bool>{true, false}));
    }

    // A failure can come from the ping or from the status request after it. Both are logged as
    // errors, and neither may escape the check or leave it marked as running.
    void failuresAreLoggedAndTheCheckEnds_data()
    {
        QTest::addColumn<bool>("pingFails");
        QTest::addColumn<QString>("log");
        QTest::newRow("ping") << true << "ping server error: ";
        QTest::newRow("status") << false << "获取扫描状态失败：";
    }
    void failuresAreLoggedAndTheCheckEnds()
    {
        QFETCH(bool, pingFails);
        QFETCH(QString, log);
        SyncFixture fixture;
        if (pingFails)
            fixture.client().ping = Outcome::server(MSExceptionType::serverError);
        else
            fixture.client().failServerInfo = true;
        NetworkState state(appEventBus());
        EventTrail events;
        LogCapture logs;
        runTask(checkServerConnection(state, true));
        events.drain();
        const QStringList errors = logs.messages(LogLevel::error);
        QVERIFY2(!errors.isEmpty() && errors.first().startsWith(log), qPrintable(logs.dump()));
        // Error text can carry request details, so the whole log is searched for the token.
        QVERIFY2(!logs.dump().contains(QStringLiteral("secret-token")), qPrintable(logs.dump()));
        QVERIFY(!state.connecting);
        // A failed check still records its time, so it counts towards the interval like a
        // successful one.
        QVERIFY(state.lastConnectionTime);
        QCOMPARE(events.runningOf(BackgroundTaskType::connectServer), (QList<bool>{true, false}));
    }

    // A refused ping is a plain false result, not a logged error as in the test above, and the
    // status request is then left out altogether.
    void unreachableServerSkipsTheStatus()
    {
        SyncFixture fixture;
        fixture.client().ping = Outcome::refused();
        NetworkState state(appEventBus());
        EventTrail events;
        LogCapture logs;
        runTask(checkServerConnection(state, true));
        events.drain();
        QVERIFY(logs.contains(QStringLiteral("ping server result: false")));
        QVERIFY(events.runningOf(BackgroundTaskType::getServerStatus).isEmpty());
    }

    // A check that no server answered says so (the window shows it and the session looks again);
    // a server that answered with a refusal is there, and a check that reaches it clears the mark.
    void noAnswerIsToldApartFromARefusal_data()
    {
        QTest::addColumn<int>("failure");  // 0 answers, 1 ping false, 2 refused connection, 3 connect time-out,
                                           // 4 gateway 503, 5 wrong password, 6 HTTP 401
        QTest::addColumn<bool>("unreachable");
        QTest::newRow("answers") << 0 << false;
        QTest::newRow("no host answers the ping") << 1 << true;
        QTest::newRow("connection refused") << 2 << true;
        QTest::newRow("connect time-out") << 3 << true;
        QTest::newRow("gateway: service unavailable") << 4 << true;
        QTest::newRow("wrong password") << 5 << false;
        QTest::newRow("HTTP 401") << 6 << false;
    }
    void noAnswerIsToldApartFromARefusal()
    {
        QFETCH(int, failure);
        QFETCH(bool, unreachable);
        SyncFixture fixture;
        // Indexed by `failure`, so the order must match the numbers in the data table. The two bad
        // HTTP responses differ on purpose: 503 counts as no answer from the server, 401 as a
        // refusal by a server that is there.
        const QList<Outcome> outcomes{Outcome::ok(),
                                      Outcome::refused(),
                                      Outcome::request(QStringLiteral("Connection refused")),
                                      Outcome::request(QStringLiteral("timed out"), HttpErrorKind::connectTimeout),
                                      Outcome::request(QStringLiteral("HTTP 503"), HttpErrorKind::badResponse, 503),
                                      Outcome::server(MSExceptionType::invalidUsernameOrPassword),
                                      Outcome::request(QStringLiteral("HTTP 401"), HttpErrorKind::badResponse, 401)};
        fixture.client().ping = outcomes.at(failure);
        NetworkState state(appEventBus());
        QSignalSpy told(&state, &NetworkState::serverUnreachableChanged);
        runTask(checkServerConnection(state, true));
        QCOMPARE(state.serverUnreachable(), unreachable);
        // The state starts as reachable and signals only a change, so the cases with an answer
        // give no signal. This is counted before the second check, which signals again when it
        // clears the mark.
        QCOMPARE(told.size(), unreachable ? 1 : 0);

        // the next check that reaches it takes the mark away
        fixture.client().ping = Outcome::ok();
        // Forced, because the check just made would otherwise hold this one back.
        runTask(checkServerConnection(state, true));
        QVERIFY(!state.serverUnreachable());
    }

    // The platform reports no network while the check runs (a default route went): the check's
    // outcome decides whether the network is usable, not the route table.
    void theCheckDecidesOverThePlatformsReport_data()
    {
        QTest::addColumn<bool>("answers");
        QTest::newRow("the server answers") << true;
        QTest::newRow("the server is gone") << false;
    }
    void theCheckDecidesOverThePlatformsReport()
    {
        QFETCH(bool, answers);
        SyncFixture fixture;
        NetworkState state(appEventBus());
        // Starts with a network present, so that the empty report during the ping is a real
        // change.
        state.onConnectivityChanged({ConnectivityType::ethernet});
        int forcedMeanwhile = 0;
        // Stands in for the state's own request for a check and only counts the forced ones, so no
        // second check is started from inside the first.
        state.checkServerConnection = [&](bool force) { forcedMeanwhile += force; };
        fixture.client().ping = answers ? Outcome::ok() : Outcome::request(QStringLiteral("Connection refused"));
        // Delivers the loss of all connections in the middle of the ping, so the report comes
        // before the outcome that has to overrule it.
        fixture.client().onPing = [&](ScriptedMusicService&) { state.onConnectivityChanged({}); };
        runTask(checkServerConnection(state, true));
        QCOMPARE(forcedMeanwhile, 1);  // the report asks for a check; the running one answers it
        QCOMPARE(state.isNetworkUsable(), answers);
    }

    // Reconnect says how it went, in one toast; a song's server is asked by its own ping.
    void reconnectAndReachabilityReportThePing_data()
    {
        QTest::addColumn<int>("ping");  // 0 answers, 1 refused, 2 a server error
        QTest::addColumn<bool>("reachable");
        QTest::newRow("answers") << 0 << true;
        QTest::newRow("refused") << 1 << false;
        QTest::newRow("server error") << 2 << false;
    }
    void reconnectAndReachabilityReportThePing()
    {
        QFETCH(int, ping);
        QFETCH(bool, reachable);
        SyncFixture fixture;
        // A refusal and a server error take different paths through the ping, one a false result
        // and the other an exception, yet both must end in the same failure toast.
        fixture.client().ping = ping == 0 ? Outcome::ok()
                              : ping == 1 ? Outcome::refused()
                                          : Outcome::server(MSExceptionType::serverError);
        NetworkState state(appEventBus());
        QList<QPair<bool, QString>> toasts;
        runTask(reconnectServer(state, [&toasts](bool ok, const QString& text) { toasts.append({ok, text}); }));
        QCOMPARE(toasts.size(), 1);
        QCOMPARE(toasts.first().first, reachable);
        QCOMPARE(toasts.first().second, reachable ? QStringLiteral("Connected to the server") : serverUnreachableText());

        // This query takes a server id and no network state, so its answer comes from its own ping
        // and not from the reconnect just made.
        QCOMPARE(runTask(isServerReachable(fixture.server->id())), reachable);
        // a song of a server the configuration no longer holds fails on its own account
        QVERIFY(runTask(isServerReachable(QStringLiteral("gone"))));
    }

    // The running check will settle the state, so a reconnect during it sends no ping and shows no
    // toast, not even one of failure.
    void reconnectWhileACheckRunsSaysNothing()
    {
        SyncFixture fixture;
        NetworkState state(appEventBus());
        state.connecting = true;
        int toasts = 0;
        runTask(reconnectServer(state, [&toasts](bool, const QString&) { ++toasts; }));
        QCOMPARE(toasts, 0);
        QCOMPARE(fixture.client().pingCalls, 0);
    }
};

QTEST_GUILESS_MAIN(TestConnectionCheck)
#include "tst_connection_check.moc"
