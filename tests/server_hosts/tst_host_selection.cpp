/*
 * Exercises how a music server client picks one of its addresses, checks its session and moves to
 * another address when one fails. A test gets a client from HostFixture, points it at
 * FakeHttpServer instances or at listeners whose connections hang, and drives the coroutines to
 * their end with runTask(). Outcomes are read from the returned value, from the client's state
 * (host index, connected flag, host list) and from the requests the fakes recorded. The fixture's
 * hostEvents and the captured console lines show what was announced. The capture is renewed around
 * every test, so no test sees another's lines.
 */
#include "host_test_client.h"

#include "server/errors/console_trace.h"
#include "server/hosts/login_with_fallback.h"
#include "server/hosts/ping_host.h"
#include "server/hosts/select_host.h"
#include "server/hosts/switch_to_host.h"
#include "server/http/http_error.h"
#include "server/auth/request_operations.h"
#include "support/fake_http_server.h"
#include "support/run_task.h"

#include <QElapsedTimer>
#include <QtTest>

using namespace velorin;
using namespace velorin::test;

namespace {

const QByteArray kPingOk =
    R"(<?xml version="1.0"?><subsonic-response xmlns="http://subsonic.org/restapi" status="ok" version="1.16.1"/>)";
// The failure sits in the XML body, not in an HTTP status. Error code 41 is what makes the
// Subsonic check repeat itself with the legacy login.
const QByteArray kPingCode41 =
    R"(<?xml version="1.0"?><subsonic-response xmlns="http://subsonic.org/restapi" status="failed" version="1.16.1">)"
    R"(<error code="41" message="Token authentication not supported"/></subsonic-response>)";

// The closing slash matters: check paths such as "rest/ping" have no leading slash, and appending
// "b/" gives a second address on the same fake, so one request count covers both hosts.
QString hostOf(const FakeHttpServer& fake) { return fake.baseUrl() + QStringLiteral("/"); }

HostSelectionOptions limit(int ms) { return HostSelectionOptions{ms}; }

} // namespace

class TestHostSelection : public QObject {
    Q_OBJECT

    QStringList m_console;
    // Its callback holds this and appends to m_console, so the tap is kept only from init() to
    // cleanup().
    std::unique_ptr<ConsoleTraceTap> m_tap;

private slots:
    void init()
    {
        // Qt Test runs all slots on one object, so without this the lines of an earlier test would
        // still be here and spoil the counts made with filter().
        m_console.clear();
        m_tap = std::make_unique<ConsoleTraceTap>([this](const QString& line) { m_console.append(line); });
    }
    void cleanup() { m_tap.reset(); }

    void oneHostNeedsNoProbe()
    {
        HostFixture f;
        FakeHttpServer fake;
        // A probe would fail on this 503. Getting the host back with no request counted shows that
        // a single host is returned unasked.
        fake.setDefaultHandler([](const RecordedRequest&) { return FakeReply::withStatus(503); });
        auto& client = f.clientOf(MusicServerType::subsonic, {hostOf(fake)});
        QCOMPARE(runTask(selectHost(client, "rest/ping")), std::optional<QString>(hostOf(fake)));
        QCOMPARE(fake.requestCount(), 0);
        QVERIFY(f.hostEvents.isEmpty());
    }

    void noHostOrNoCredentialsGivesNone()
    {
        HostFixture f;
        FakeHttpServer fake;
        auto& bare = f.clientOf(MusicServerType::subsonic, {});
        QCOMPARE(runTask(selectHost(bare, "rest/ping")), std::nullopt);
        // Two entries, so the shortcut for a single host cannot explain the result: it is the user
        // without credentials that ends the selection before any request.
        auto& stranger = f.clientOf(MusicServerType::jellyfin, {hostOf(fake), hostOf(fake)}, "nobody");
        QCOMPARE(runTask(selectHost(stranger, "System/Ping")), std::nullopt);
        QCOMPARE(fake.requestCount(), 0);
    }

    // Delays are in milliseconds and expectedIndex counts in the list {main, backup}. In "main
    // down" the 503 comes back at once and the backup needs 100 ms, yet index 1 wins: the first
    // good answer counts, not the first answer.
    void firstAnswerWins_data()
    {
        QTest::addColumn<int>("mainStatus");
        QTest::addColumn<int>("mainDelay");
        QTest::addColumn<int>("backupDelay");
        QTest::addColumn<int>("expectedIndex");
        QTest::newRow("backup answers first") << 200 << 400 << 0 << 1;
        QTest::newRow("main answers first") << 200 << 0 << 400 << 0;
        QTest::newRow("main down") << 503 << 0 << 100 << 1;
    }

    void firstAnswerWins()
    {
        QFETCH(int, mainStatus);
        QFETCH(int, mainDelay);
        QFETCH(int, backupDelay);
        QFETCH(int, expectedIndex);
        HostFixture f;
        FakeHttpServer main;
        FakeHttpServer backup;
        main.route("GET", "/System/Ping", FakeReply::withStatus(mainStatus, "Jellyfin Server").delayed(mainDelay));
        backup.route("GET", "/System/Ping", FakeReply::text("Jellyfin Server").delayed(backupDelay));
        auto& client = f.clientOf(MusicServerType::jellyfin, {hostOf(main), hostOf(backup)});
        const QStringList urls{hostOf(main), hostOf(backup)};

        // The limit of 3000 ms is far above the longest delay of 400 ms, so the order of the
        // answers decides and not the limit.
        QCOMPARE(runTask(selectHost(client, "System/Ping", std::nullopt, limit(3000))),
                 std::optional<QString>(urls.at(expectedIndex)));
        QCOMPARE(client.hostIndex(), expectedIndex);
        // The event carries true when the chosen host is the first in the list and false for any
        // other, so a win of the backup gives {false}.
        QCOMPARE(f.hostEvents, QList<bool>{expectedIndex == 0});
        QVERIFY(main.lastRequest().header("authorization").startsWith("MediaBrowser Client=\"Velorin\""));

        // The slower host's answer arrives after the choice and changes nothing.
        QVERIFY(main.waitForRequests(1) && backup.waitForRequests(1));
        // waitForRequests() only shows that both probes were sent. The slower answer takes up to
        // 400 ms, so 600 ms of event processing lets it come in before the state is checked again.
        processEvents(600);
        QCOMPARE(client.hostIndex(), expectedIndex);
        QCOMPARE(f.hostEvents.size(), 1);
    }

    // 204 is in the list to show that a success status alone is not enough for a host to count as
    // reachable.
    void otherStatusesAreUnreachable_data()
    {
        QTest::addColumn<int>("status");
        QTest::newRow("204") << 204;
        QTest::newRow("401") << 401;
        QTest::newRow("500") << 500;
    }

    void otherStatusesAreUnreachable()
    {
        QFETCH(int, status);
        HostFixture f;
        FakeHttpServer fake;
        fake.setDefaultHandler([status](const RecordedRequest&) { return FakeReply::withStatus(status); });
        auto& client = f.clientOf(MusicServerType::emby, {hostOf(fake), hostOf(fake) + "b/"});
        // Starting from index 1 makes a reset visible: had the failed selection put the index back
        // to 0, the later comparison would catch it. The console line is expected to name this
        // host too.
        client.setHostIndex(1);
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(runTask(selectHost(client, "System/Ping", std::nullopt, limit(300))), std::nullopt);
        // Both probes fail at once, but the selection still lasts until its limit of 300 ms. The
        // bound of 290 leaves a little room for timer rounding.
        QVERIFY2(clock.elapsed() >= 290, qPrintable(QString::number(clock.elapsed())));
        // Two requests for two addresses: a failed host is not probed again while the limit runs.
        QCOMPARE(fake.requestCount(), 2);
        QCOMPARE(client.hostIndex(), 1);
        QVERIFY(f.hostEvents.isEmpty());
        QCOMPARE(m_console.filter("No available host: ").size(), 1);
        QVERIFY(m_console.filter("No available host: ").constFirst().contains(hostOf(fake) + "b/"));
    }

    void answersAfterTheLimitChangeNothing()
    {
        HostFixture f;
        FakeHttpServer slow;
        FakeHttpServer hung;
        // The good answer comes after 500 ms, twice the limit of 250 ms, while the other host
        // never answers. Neither may count.
        slow.setDefaultHandler([](const RecordedRequest&) { return FakeReply::text("ok").delayed(500); });
        hung.setDefaultHandler([](const RecordedRequest&) { return FakeReply::hang(); });
        auto& client = f.clientOf(MusicServerType::navidrome, {hostOf(hung), hostOf(slow)});
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(runTask(selectHost(client, "api/keepalive/keepalive", std::nullopt, limit(250))), std::nullopt);
        // A wide bound for slow machines. It only has to show that the hanging host did not hold
        // the selection.
        QVERIFY(clock.elapsed() < 1500);
        QVERIFY(slow.waitForRequests(1));
        // Long enough for the 500 ms answer to arrive after the selection has ended, which is the
        // moment a late callback could still move the index or raise an event.
        processEvents(700);
        QCOMPARE(client.hostIndex(), 0);
        QVERIFY(f.hostEvents.isEmpty());
        QVERIFY(!client.isConnected());
    }

    void allDownEndsAfterFiveSeconds()
    {
        HostFixture f;
        FakeHttpServer fake;
        fake.setDefaultHandler([](const RecordedRequest&) { return FakeReply::withStatus(503); });
        auto& client = f.clientOf(MusicServerType::subsonic, {hostOf(fake), hostOf(fake) + "2/"});
        QElapsedTimer clock;
        clock.start();
        // No options are passed, so this measures the default limit. The fakes refuse at once, and
        // the accepted span of 4900 to 7000 ms therefore belongs to the limit alone.
        QCOMPARE(runTask(selectHost(client, "rest/ping")), std::nullopt);
        QVERIFY2(clock.elapsed() >= 4900 && clock.elapsed() < 7000, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(client.hostIndex(), 0);
        QVERIFY(!m_console.filter("No available host: ").isEmpty());
    }

    void connectedClientTriesItsHostFirst()
    {
        HostFixture f;
        FakeHttpServer main;
        FakeHttpServer backup;
        main.route("GET", "/rest/ping", FakeReply::xml(kPingOk));
        backup.route("GET", "/rest/ping", FakeReply::xml(kPingOk));
        auto& client = f.clientOf(MusicServerType::subsonic, {hostOf(main), hostOf(backup)});
        client.setConnected(true);
        // The flag and the index together select the branch under test: a connected client asks
        // the host at its current index before the others. Index 1 is used because index 0 could
        // also come from plain list order.
        client.setHostIndex(1);
        QCOMPARE(runTask(selectHost(client, "rest/ping", QueryItems{{"u", "ann"}})),
                 std::optional<QString>(hostOf(backup)));
        // No request at the first host proves that the own host was tried alone and not in a race
        // with the list.
        QCOMPARE(main.requestCount(), 0);
        QCOMPARE(backup.lastRequest().query("u"), QStringLiteral("ann"));
        // The choice is announced although the index was 1 already. The event comes from the
        // selection, since setHostIndex() by itself raises none, as otherStatusesAreUnreachable()
        // shows.
        QCOMPARE(f.hostEvents, QList<bool>{false});

        // When its host stops answering, all hosts are probed.
        backup.clearRoutes();
        // The default handler takes over for the route just cleared. The 502 fails the first try,
        // and the main host, whose route is still in place, wins the round over all hosts.
        backup.setDefaultHandler([](const RecordedRequest&) { return FakeReply::withStatus(502); });
        QCOMPARE(runTask(selectHost(client, "rest/ping", std::nullopt, limit(2000))),
                 std::optional<QString>(hostOf(main)));
        QCOMPARE(client.hostIndex(), 0);
        // hostEvents collects over the whole test: false from the first selection, then true for
        // the move to index 0.
        QCOMPARE(f.hostEvents, (QList<bool>{false, true}));
    }

    // An empty header or queryKey means that this part is not checked for the row. Subsonic is
    // recognised by its query alone, audio station by both a header and a query key.
    void probeModePerKind_data()
    {
        QTest::addColumn<MusicServerType>("kind");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<QString>("queryKey");
        QTest::newRow("subsonic") << MusicServerType::subsonic << "/rest/ping" << QByteArray() << "t";
        QTest::newRow("navidrome") << MusicServerType::navidrome << "/api/keepalive/keepalive"
                                   << QByteArray("x-nd-authorization") << "";
        QTest::newRow("jellyfin") << MusicServerType::jellyfin << "/System/Ping" << QByteArray("authorization") << "";
        QTest::newRow("emby") << MusicServerType::emby << "/System/Ping" << QByteArray("X-Emby-Authorization") << "";
        QTest::newRow("audio station") << MusicServerType::audioStation << "/webman/pingpong.cgi"
                                       << QByteArray("cookie") << "quickconnect";
        QTest::newRow("plex") << MusicServerType::plex << "/" << QByteArray("X-Plex-Token") << "";
    }

    void probeModePerKind()
    {
        QFETCH(MusicServerType, kind);
        QFETCH(QString, path);
        QFETCH(QByteArray, header);
        QFETCH(QString, queryKey);
        HostFixture f;
        FakeHttpServer fake;
        fake.setDefaultHandler([](const RecordedRequest&) { return FakeReply::xml(kPingOk); });
        // The client's own host is a different address from the one pinged below, so a request
        // reaching the fake proves that the address given to pingHost() was used.
        auto& client = f.clientOf(kind, {"http://127.0.0.1:9/"});
        // The credentials are filled for all kinds at once, so that one test body serves every
        // row. Changes made through this pointer are seen by the client's later requests.
        auto credentials = currentCredentials(client.server());
        credentials->token = QStringLiteral("T");
        credentials->cookies = QStringLiteral("id=1");
        credentials->navidromeToken = NavidromeToken{"nid", false, "ann", "salt", "st", "bearer", "ann"};

        QVERIFY(runTask(client.pingHost(hostOf(fake))));
        const RecordedRequest request = fake.lastRequest();
        QCOMPARE(request.path, path);
        if (!header.isEmpty())
            QVERIFY(!request.header(header).isEmpty());
        if (!queryKey.isEmpty())
            QVERIFY(request.hasQuery(queryKey));

        // With an explicit address, a failed ping gives false instead of an exception, unlike the
        // check without an address in sessionCheckRaisesOtherFailures().
        fake.setDefaultHandler([](const RecordedRequest&) { return FakeReply::withStatus(500); });
        QVERIFY(!runTask(client.pingHost(hostOf(fake))));
        // Still false although the first ping succeeded: pinging a given address is a pure
        // question and leaves the flag, the index and the host list as they were.
        QVERIFY(!client.isConnected());
        QCOMPARE(client.hostIndex(), 0);
        QCOMPARE(client.server().hosts.size(), 1);
    }

    void subsonicFallsBackToLegacyLogin()
    {
        HostFixture f;
        FakeHttpServer fake;
        fake.route("GET", "/rest/ping", FakeReply::xml(kPingOk));
        // The queued reply is served once, ahead of the route. The first ping therefore gets code
        // 41 and the repeat falls through to the good reply above.
        fake.enqueue("GET", "/rest/ping", FakeReply::xml(kPingCode41));
        auto& client = f.clientOf(MusicServerType::subsonic, {hostOf(fake)});

        QVERIFY(runTask(client.pingHost(std::nullopt)));
        QVERIFY(client.isConnected());
        QVERIFY(currentCredentials(client.server())->legacyAuth);
        QVERIFY(m_console.contains("SubsonicService: try legacy login"));
        const auto requests = fake.requests("/rest/ping");
        QCOMPARE(requests.size(), 2);
        QVERIFY(requests.at(0).hasQuery("t") && !requests.at(0).hasQuery("p"));
        // Compares the whole key list and its order, so a leftover token parameter in the legacy
        // form would fail here.
        QCOMPARE(requests.at(1).queryKeys(), (QStringList{"u", "v", "c", "p"}));
        // Legacy login sends the password as hex digits behind the "enc:" prefix, a form the
        // Subsonic API defines.
        QCOMPARE(requests.at(1).query("p"), QStringLiteral("enc:7077"));

        // The flag holds: the next check goes straight to the legacy form.
        QVERIFY(runTask(client.pingHost(std::nullopt)));
        // Two requests from the first check plus one now. A total of four would mean that the
        // token form had been tried again.
        QCOMPARE(fake.requestCount("/rest/ping"), 3);
        QVERIFY(fake.lastRequest().hasQuery("p"));
    }

    void subsonicTimeoutMovesToAnotherHost()
    {
        // A connection to this listener hangs instead of being refused, which is what leads to a
        // connect time-out. Where the system does not allow that, the test is skipped.
        FullBacklogListener unreachable;
        if (!unreachable.isValid())
            QSKIP("cannot make a connection hang on this system");
        HostFixture f(300);
        FakeHttpServer backup;
        backup.route("GET", "/rest/ping", FakeReply::xml(kPingOk));
        auto& client = f.clientOf(MusicServerType::subsonic, {unreachable.url().toString(), hostOf(backup)});
        // One call covers the whole path: the time-out at index 0, the selection of the backup and
        // the repeated check there. The caller sees only the success.
        QVERIFY(runTask(client.pingHost(std::nullopt)));
        QVERIFY(client.isConnected());
        QCOMPARE(client.hostIndex(), 1);
        QCOMPARE(f.hostEvents, QList<bool>{false});
        // The check on the new host uses the token form, so a time-out does not switch the client
        // to legacy login.
        QVERIFY(backup.lastRequest().hasQuery("t"));

        // With one host the time-out reaches the caller. A used listener may let a late connection in.
        FullBacklogListener unreachableToo;
        auto& alone = f.clientOf(MusicServerType::subsonic, {unreachableToo.url().toString()});
        // Caught by hand because the kind of the error has to be compared, not only its type.
        try {
            runTask(alone.pingHost(std::nullopt));
            QFAIL("no error");
        } catch (const HttpError& error) {
            QCOMPARE(error.kind(), HttpErrorKind::connectTimeout);
        }
        QVERIFY(!alone.isConnected());
    }

    // A check goes out only with a token and an expiry time still ahead. "jellyfin without expiry"
    // has the token but no time, "navidrome without token" has 600 seconds left but no token, and
    // both must sign in.
    void sessionCheckSignsInWithoutLiveToken_data()
    {
        QTest::addColumn<MusicServerType>("kind");
        QTest::addColumn<bool>("withToken");
        QTest::addColumn<int>("expiresInSeconds");  // 0: no expiry time
        QTest::addColumn<bool>("expectLogin");
        QTest::newRow("emby expired") << MusicServerType::emby << true << -60 << true;
        QTest::newRow("jellyfin without expiry") << MusicServerType::jellyfin << true << 0 << true;
        QTest::newRow("navidrome without token") << MusicServerType::navidrome << false << 600 << true;
        QTest::newRow("emby live") << MusicServerType::emby << true << 600 << false;
        QTest::newRow("navidrome live") << MusicServerType::navidrome << true << 600 << false;
    }

    void sessionCheckSignsInWithoutLiveToken()
    {
        QFETCH(MusicServerType, kind);
        QFETCH(bool, withToken);
        QFETCH(int, expiresInSeconds);
        QFETCH(bool, expectLogin);
        HostFixture f;
        FakeHttpServer fake;
        fake.setDefaultHandler([](const RecordedRequest&) { return FakeReply::text("ok"); });
        auto& client = f.clientOf(kind, {hostOf(fake)});
        auto credentials = currentCredentials(client.server());
        // Both token fields are set, so the same body serves the navidrome rows and the others.
        if (withToken) {
            credentials->token = QStringLiteral("T");
            credentials->navidromeToken = NavidromeToken{"nid", false, "ann", "salt", "st", "bearer", "ann"};
        }
        if (expiresInSeconds != 0)
            client.setTokenExpiry(QDateTime::currentDateTime().addSecs(expiresInSeconds));

        QVERIFY(runTask(client.pingHost(std::nullopt)));
        // Either a sign-in or a request, never both: an expired emby token gives one login and no
        // request, a live one gives no login and one request.
        QCOMPARE(client.loginCalls, expectLogin ? 1 : 0);
        QCOMPARE(fake.requestCount(), expectLogin ? 0 : 1);
        if (!expectLogin) {
            QVERIFY(client.isConnected());
            QCOMPARE(fake.lastRequest().path, "/" + hostCheckPath(kind));
        }
    }

    void sessionCheckRaisesOtherFailures()
    {
        HostFixture f;
        FakeHttpServer fake;
        fake.setDefaultHandler([](const RecordedRequest&) { return FakeReply::withStatus(500); });
        // The second address is there to be ignored. A status of 500 is raised to the caller after
        // one request, whereas a connect time-out would start the search for another host.
        auto& client = f.clientOf(MusicServerType::jellyfin, {hostOf(fake), hostOf(fake) + "b/"});
        currentCredentials(client.server())->token = QStringLiteral("T");
        // Without an expiry time the client would sign in instead of sending the check, and the
        // 500 would never be met.
        client.setTokenExpiry(QDateTime::currentDateTime().addSecs(600));
        QVERIFY_THROWS_EXCEPTION(HttpError, runTask(client.pingHost(std::nullopt)));
        QCOMPARE(fake.requestCount(), 1);
        QCOMPARE(client.loginCalls, 0);
    }

    void audioStationCheck()
    {
        FullBacklogListener unreachable;
        HostFixture f(300);
        FakeHttpServer fake;
        fake.setDefaultHandler([](const RecordedRequest&) { return FakeReply::json(R"({"success":true})"); });
        auto& client = f.clientOf(MusicServerType::audioStation, {hostOf(fake)});
        currentCredentials(client.server())->audioStationToken = AudioStationToken{"SID", std::nullopt};
        client.setTokenExpiry(QDateTime::currentDateTime().addSecs(600));
        int resolves = 0;
        // Stands in for the lookup of a new address and counts its calls. Its true becomes the
        // result of the check that runs into the time-out below.
        client.hooks.resolveQuickConnect = [&resolves]() -> QCoro::Task<bool> {
            ++resolves;
            co_return true;
        };

        QVERIFY(runTask(client.pingHost(std::nullopt)));
        QVERIFY(!client.isConnected());  // a good check leaves the flag alone
        QCOMPARE(fake.lastRequest().query("quickconnect"), QStringLiteral("true"));
        QCOMPARE(client.loginCalls, 0);

        // Skipping only here keeps the first half, which needs no hanging connection, running on
        // every system.
        if (!unreachable.isValid())
            QSKIP("cannot make a connection hang on this system");
        // Raised by hand so that the fall to false is visible. After the time-out the check
        // returns true from the hook, yet the client no longer counts as connected.
        client.setConnected(true);
        client.server().hosts = {HostInfo{unreachable.url().toString(), false}};
        QVERIFY(runTask(client.pingHost(std::nullopt)));
        QCOMPARE(resolves, 1);
        QVERIFY(!client.isConnected());
    }

    void plexCheck()
    {
        HostFixture f;
        FakeHttpServer lan;
        FakeHttpServer wan;
        lan.setDefaultHandler([](const RecordedRequest&) { return FakeReply::withStatus(503); });
        wan.setDefaultHandler([](const RecordedRequest&) { return FakeReply::xml("<MediaContainer/>"); });
        // An empty host list makes the Plex check start with a sign-in, as there is nothing to
        // ping.
        auto& client = f.clientOf(MusicServerType::plex, {});
        client.onLogin = []() -> QCoro::Task<bool> {
            throw std::runtime_error("sign-in refused");
            // Not reached, but the co_return makes this lambda a coroutine. Without it the
            // exception would leave the call itself instead of being carried by the task.
            co_return false;
        };
        // The failed sign-in is turned into false and a console line. It does not reach the caller
        // as an exception.
        QVERIFY(!runTask(client.pingHost(std::nullopt)));
        QCOMPARE(client.loginCalls, 1);
        QVERIFY(m_console.contains("loginError: sign-in refused"));

        // The flags differ on purpose. The entry with true must survive the check, while the one
        // with false gives way to the candidates from the hook.
        client.server().hosts = {HostInfo{"http://127.0.0.1:9/", true}, HostInfo{"http://127.0.0.1:7/", false}};
        client.hooks.selectedPlexResourceCandidates = [&]() -> std::optional<QStringList> {
            return QStringList{hostOf(lan), hostOf(wan)};
        };
        QVERIFY(runTask(client.pingHost(std::nullopt)));
        // Still one: with hosts in the list the check does not sign in again.
        QCOMPARE(client.loginCalls, 1);
        QVERIFY(client.isConnected());
        const QList<HostInfo> expected{HostInfo{"http://127.0.0.1:9/"}, HostInfo{hostOf(lan)}, HostInfo{hostOf(wan)}};
        QCOMPARE(client.server().hosts, expected);
        // Port 9 and the first candidate give no good answer, so the client ends on the last entry
        // of the merged list.
        QCOMPARE(client.currentBaseUrl(), hostOf(wan));
        QCOMPARE(wan.lastRequest().path, QStringLiteral("/"));
    }

    void loginRetriesOnAnotherHost()
    {
        FullBacklogListener unreachable;
        if (!unreachable.isValid())
            QSKIP("cannot make a connection hang on this system");
        HostFixture f(300);
        FakeHttpServer backup;
        backup.setDefaultHandler([](const RecordedRequest&) { return FakeReply::json(R"({"AccessToken":"T"})"); });
        auto& client = f.clientOf(MusicServerType::emby, {unreachable.url().toString(), hostOf(backup)});
        int signIns = 0;
        // The lambda is a named local because a coroutine lambda keeps its captures in the closure
        // object, which has to outlive the task. It reads currentBaseUrl() on every run, so the
        // repeat goes to the newly chosen host.
        const auto signIn = [&client, &signIns]() -> QCoro::Task<bool> {
            ++signIns;
            co_await httpPost(*client.httpClient(), client.currentBaseUrl() + "Users/AuthenticateByName");
            co_return true;
        };

        QVERIFY(runTask(loginWithHostFallback(client, signIn)));
        // The first run times out at index 0, one ping finds the backup, and the second run signs
        // in there. The request counts below confirm one ping and one sign-in.
        QCOMPARE(signIns, 2);
        QVERIFY(client.isConnected());
        QCOMPARE(client.hostIndex(), 1);
        QCOMPARE(backup.requests("/System/Ping").size(), 1);
        QCOMPARE(backup.requests("/Users/AuthenticateByName").size(), 1);

        FullBacklogListener unreachableToo;
        auto& alone = f.clientOf(MusicServerType::emby, {unreachableToo.url().toString()});
        signIns = 0;
        // A lambda of its own, since the first one is bound to the other client and would post to
        // that client's host.
        const auto aloneSignIn = [&alone, &signIns]() -> QCoro::Task<bool> {
            ++signIns;
            co_await httpPost(*alone.httpClient(), alone.currentBaseUrl() + "Users/AuthenticateByName");
            co_return true;
        };
        QVERIFY_THROWS_EXCEPTION(HttpError, runTask(loginWithHostFallback(alone, aloneSignIn)));
        // With no other host to move to, the sign-in is not repeated and its error is passed on.
        QCOMPARE(signIns, 1);

        auto& stranger = f.clientOf(MusicServerType::navidrome, {hostOf(backup)}, "nobody");
        // The missing credentials are noticed before the sign-in is started, so the counter keeps
        // its value.
        QVERIFY_THROWS_EXCEPTION(MissingCredentialsError, runTask(loginWithHostFallback(stranger, aloneSignIn)));
        QCOMPARE(signIns, 1);
    }

    void switchToHost()
    {
        HostFixture f;
        FakeHttpServer up;
        FakeHttpServer down;
        up.route("GET", "/System/Ping", FakeReply::text("ok"));
        down.setDefaultHandler([](const RecordedRequest&) { return FakeReply::withStatus(503); });
        auto& client = f.clientOf(MusicServerType::jellyfin, {hostOf(down), "http://127.0.0.1:9/"});
        const HostInfo current{hostOf(down)};
        // The current host moves from index 0 to index 2 here, so the test can tell whether the
        // index follows the host into the edited list. The calls below need the velorin:: prefix
        // because this slot has the same name as the function.
        const QList<HostInfo> edited{HostInfo{hostOf(up)}, HostInfo{"http://127.0.0.1:9/"}, current};

        // The current line needs no ping and still moves, stores and announces.
        QVERIFY(runTask(velorin::switchToHost(client, current, edited)));
        // The host would answer 503, so the switch could not have succeeded if it had been pinged.
        QCOMPARE(down.requestCount(), 0);
        QCOMPARE(client.server().hosts, edited);
        QCOMPARE(client.hostIndex(), 2);
        QCOMPARE(f.hostEvents, QList<bool>{false});
        QCOMPARE(f.changeCalls, 1);

        QVERIFY(runTask(velorin::switchToHost(client, HostInfo{hostOf(up)}, edited)));
        QCOMPARE(client.hostIndex(), 0);
        // Another line than the current one is pinged once before the switch. It sits at index 0,
        // hence the event with true.
        QCOMPARE(up.requestCount("/System/Ping"), 1);
        QCOMPARE(f.hostEvents, (QList<bool>{false, true}));

        // Three refusals follow: a host that fails its ping, an address that is not in the list,
        // and an empty list. None may store the list, move the client or raise an event, so the
        // values checked afterwards are those of the second switch.
        const QList<HostInfo> withDown{HostInfo{hostOf(up)}, HostInfo{hostOf(down)}};
        QVERIFY(!runTask(velorin::switchToHost(client, HostInfo{hostOf(down)}, withDown)));
        QVERIFY(!runTask(velorin::switchToHost(client, HostInfo{"http://127.0.0.1:8/"}, withDown)));
        QVERIFY(!runTask(velorin::switchToHost(client, HostInfo{hostOf(up)}, {})));
        QCOMPARE(client.server().hosts, edited);
        QCOMPARE(f.changeCalls, 2);
        QCOMPARE(f.hostEvents.size(), 2);
    }
};

// Runs the tests with a core application, whose event loop the network code needs, and without a
// display. The moc file is included below because the Q_OBJECT class is defined in this source
// file.
QTEST_GUILESS_MAIN(TestHostSelection)
#include "tst_host_selection.moc"
