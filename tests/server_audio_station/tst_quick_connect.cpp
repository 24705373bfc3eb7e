/*
 * Runs resolveQuickConnect() and login() against fake relays and a fake DSM on loopback and checks
 * the host list, the request counts and the address that ends up connected. Each test builds a
 * fixture with make(), puts canned JSON replies into the relays, and lets runTask() drive the
 * client before it reads the counters. Found hosts come back with canModify false and hosts the
 * user typed keep true, which urlsOf() makes visible in the comparisons. Ports from closedPort()
 * stand for addresses that are listed but cannot answer, so only the fake DSM's port can win a
 * probe.
 */
#include "audio_station_fixture.h"

#include "server/audio_station/quick_connect.h"
#include "server/errors/console_trace.h"
#include "support/run_task.h"

#include <QTcpServer>
#include <QtTest>

using namespace velorin;
using namespace velorin::test;

namespace {

// A loopback port nobody listens on: connections to it are refused at once.
int closedPort()
{
    QTcpServer server;
    // Without a port argument the system picks a free one. The number has to be read while the
    // server still listens; the destructor then releases the port on return.
    server.listen(QHostAddress::LocalHost);
    return server.serverPort();
}

// Folds the canModify flag into the text, so a single list comparison checks address, order and
// flag together. A host with canModify false gets the suffix " (fixed)".
QStringList urlsOf(const QList<HostInfo>& hosts)
{
    QStringList urls;
    for (const HostInfo& host : hosts)
        urls.append(host.url + (host.canModify ? QString() : QStringLiteral(" (fixed)")));
    return urls;
}

QString at(const QString& ip, int port) { return QStringLiteral("http://%1:%2/ (fixed)").arg(ip).arg(port); }

} // namespace

// QtTest calls init() and cleanup() around every test and every data row, so no fixture or console
// text carries over. A slot ending in _data supplies the rows for the slot of the same name.
class TestQuickConnect : public QObject {
    Q_OBJECT

    std::unique_ptr<AudioStationFixture> m_fixture;
    QStringList m_console;
    // Declared after m_console so that it is destroyed first, because its callback appends to that
    // list.
    std::unique_ptr<ConsoleTraceTap> m_tap;

    // Calling it again in one test destroys the previous fixture, and references from the earlier
    // call dangle.
    AudioStationFixture& make(bool withHost, MusicServiceManagerOptions options = {})
    {
        m_fixture = std::make_unique<AudioStationFixture>(withHost, options);
        // Every fixture starts with an id, so a test of the case without one has to reset it.
        m_fixture->credentials().qcId = QStringLiteral("myds");
        return *m_fixture;
    }

private slots:
    void init()
    {
        m_console.clear();
        m_tap = std::make_unique<ConsoleTraceTap>([this](const QString& line) { m_console << line; });
    }
    void cleanup()
    {
        // The tap goes before the wait below, so lines printed by late probes no longer reach
        // m_console.
        m_tap.reset();
        // Probes that lost the race end by themselves before the fakes go.
        processEvents(100);
        verifyAndDrop(m_fixture);
    }

    void connectedReplyGivesTheHosts_data()
    {
        QTest::addColumn<QString>("wan");
        QTest::addColumn<bool>("withPort");
        QTest::addColumn<bool>("withIpv6");
        QTest::addColumn<int>("hostCount");
        QTest::newRow("LAN, WAN, IPv6 and relay") << "localhost" << true << true << 4;
        QTest::newRow("empty WAN address skipped") << "" << true << true << 3;
        QTest::newRow("no IPv6 address") << "localhost" << true << false << 3;
        // The only row without a port in the reply. The port then falls back to 5000, and LAN, WAN
        // and relay make three hosts.
        QTest::newRow("no port: 5000") << "localhost" << false << false << 3;
    }
    void connectedReplyGivesTheHosts()
    {
        QFETCH(QString, wan);
        QFETCH(bool, withPort);
        QFETCH(bool, withIpv6);
        QFETCH(int, hostCount);
        auto& f = make(false);
        const int relayPort = closedPort();
        // Without a port in the reply the client is expected to fill in 5000, so the expected URLs
        // use that number.
        const int port = withPort ? f.dsm.port() : 5000;
        f.relay.serverInfoReply =
            FakeQuickConnectRelay::connected("127.0.0.1", wan, withPort ? std::optional<int>(port) : std::nullopt,
                                             withIpv6 ? std::optional<QString>("::ffff:127.0.0.1") : std::nullopt,
                                             QStringLiteral("127.0.0.1"), relayPort, f.relay.site());
        // Kept in a variable because it is only checked when withPort holds; otherwise the outcome
        // depends on what the machine runs on port 5000.
        const bool resolved = runTask(f.client().resolveQuickConnect(), 20000);

        // The order counts: LAN, WAN, IPv6, then the relay with its own port.
        QStringList expected{at("127.0.0.1", port)};
        if (!wan.isEmpty())
            expected << at(wan, port);
        // An IPv6 address needs brackets in a URL, or its colons would run into the port.
        if (withIpv6)
            expected << at("[::ffff:127.0.0.1]", port);
        expected << at("127.0.0.1", relayPort);
        QCOMPARE(urlsOf(f.server->hosts), expected);
        // Checks the list built above against the row, so a wrong condition in this test cannot
        // pass unnoticed.
        QCOMPARE(expected.size(), hostCount);
        QCOMPARE(f.relay.serverInfoRequests(), 1);
        // The reply already carried a relay address, so no tunnel has to be requested.
        QCOMPARE(f.relay.tunnelRequests(), 0);
        // The DSM answers on every address but the relay's (port 5000 is not the fake's).
        if (withPort) {
            QVERIFY(resolved);
            QVERIFY(f.client().isConnected());
            // Only the port is compared, since LAN, WAN and IPv6 all lead to the same DSM and
            // whichever answers first may be used.
            QVERIFY(f.client().currentBaseUrl().endsWith(QStringLiteral(":%1/").arg(port)));
            QVERIFY(f.dsm.http().requestCount(QStringLiteral("/webman/pingpong.cgi")) >= 1);
        }
    }

    void withoutRelayAddressATunnelIsAsked()
    {
        auto& f = make(false);
        // A second relay, named as the control site in the first reply, shows that the tunnel
        // request goes there and not to the directory.
        FakeQuickConnectRelay control;
        // No relay address and a closed LAN port: the first reply alone leads to no working host.
        f.relay.serverInfoReply = FakeQuickConnectRelay::connected("127.0.0.1", "", closedPort(), std::nullopt,
                                                                   std::nullopt, 0, control.site());
        const int relayPort = closedPort();
        control.tunnelReply = FakeQuickConnectRelay::connected("127.0.0.1", "localhost", f.dsm.port(), std::nullopt,
                                                               QStringLiteral("127.0.0.1"), relayPort, control.site());
        QVERIFY(runTask(f.client().resolveQuickConnect(), 20000));
        QCOMPARE(control.tunnelRequests(), 1);
        // The control site is asked for the tunnel only; the server info came from f.relay.
        QCOMPARE(control.serverInfoRequests(), 0);
        QVERIFY2(control.problems().isEmpty(), qPrintable(control.problems().join('\n')));
        // The tunnel's addresses are the ones used.
        QCOMPARE(urlsOf(f.server->hosts),
                 (QStringList{at("127.0.0.1", f.dsm.port()), at("localhost", f.dsm.port()), at("127.0.0.1", relayPort)}));
        QVERIFY(m_console.contains(QStringLiteral("request audio station proxy: myds")));
    }

    void directoryNamesAnotherSite()
    {
        auto& f = make(false);
        FakeQuickConnectRelay holder;
        f.relay.serverInfoReply = FakeQuickConnectRelay::elsewhere(holder.site());
        // Only the second site knows the DSM, so resolving can succeed only by following the
        // redirect.
        holder.serverInfoReply = FakeQuickConnectRelay::connected("127.0.0.1", "localhost", f.dsm.port(), std::nullopt,
                                                                  QStringLiteral("127.0.0.1"), closedPort(), holder.site());
        QVERIFY(runTask(f.client().resolveQuickConnect(), 20000));
        QCOMPARE(f.relay.serverInfoRequests(), 1);
        QCOMPARE(holder.serverInfoRequests(), 1);
        // LAN, WAN and relay; the reply has no IPv6 address.
        QCOMPARE(f.server->hosts.size(), 3);
        QVERIFY2(holder.problems().isEmpty(), qPrintable(holder.problems().join('\n')));
    }

    void redirectsAreBounded_data()
    {
        QTest::addColumn<int>("sites");
        QTest::addColumn<bool>("cycle");
        // Expected number of server info requests per site, in the order the sites were created.
        QTest::addColumn<QList<int>>("asked");
        // Four sites are asked and the fifth is not, although its reply would lead to the
        // reachable DSM.
        QTest::newRow("a chain of five sites") << 5 << false << QList<int>{1, 1, 1, 1, 0};
        // The lookup ends when a site comes up again, so each is asked once.
        QTest::newRow("two sites naming each other") << 2 << true << QList<int>{1, 1};
        QTest::newRow("a site naming itself") << 1 << true << QList<int>{1};
    }
    void redirectsAreBounded()
    {
        QFETCH(int, sites);
        QFETCH(bool, cycle);
        QFETCH(QList<int>, asked);
        auto& f = make(false);
        std::vector<std::unique_ptr<FakeQuickConnectRelay>> relays;
        // All relays are created first because each reply needs the address of the next one.
        for (int i = 0; i < sites; ++i)
            relays.push_back(std::make_unique<FakeQuickConnectRelay>());
        for (int i = 0; i < sites; ++i) {
            const bool last = i + 1 == sites;
            // Site i points to i + 1. The last one either knows the DSM or, in a cycle, points
            // back to site 0; with one site that is itself.
            relays[i]->serverInfoReply =
                last && !cycle ? FakeQuickConnectRelay::connected("127.0.0.1", "localhost", f.dsm.port(), std::nullopt,
                                                                  QStringLiteral("127.0.0.1"), closedPort(), relays[i]->site())
                               : FakeQuickConnectRelay::elsewhere(relays[last ? 0 : i + 1]->site());
        }
        // The lookup starts at the first site of the chain instead of f.relay.
        quickConnectRelaySettings().directorySite = relays[0]->site();

        QVERIFY(!runTask(f.client().resolveQuickConnect(), 20000));
        QList<int> counts;
        for (const auto& relay : relays)
            counts.append(relay->serverInfoRequests());
        QCOMPARE(counts, asked);
        QVERIFY(f.server->hosts.isEmpty());
        // However many sites were asked, the failure is reported once.
        QCOMPARE(m_console.filter(QStringLiteral("failed to get audio station info: ")).size(), 1);
    }

    void resolvingAgainReplacesTheFoundHosts()
    {
        auto& f = make(false);
        const QString own = QStringLiteral("http://127.0.0.1:%1/").arg(closedPort());
        // A host entered by the user, on a closed port and with canModify true; it must survive
        // both resolves.
        f.server->hosts = {HostInfo{own, true}};
        f.relay.serverInfoReply = FakeQuickConnectRelay::connected("127.0.0.1", "localhost", f.dsm.port(), std::nullopt,
                                                                   QStringLiteral("127.0.0.1"), closedPort(), f.relay.site());
        QVERIFY(runTask(f.client().resolveQuickConnect(), 20000));
        const int newRelayPort = closedPort();
        // LAN and WAN are swapped and the relay port is new, so a host left over from the first
        // resolve would show up in the list.
        f.relay.serverInfoReply = FakeQuickConnectRelay::connected("localhost", "127.0.0.1", f.dsm.port(), std::nullopt,
                                                                   QStringLiteral("127.0.0.1"), newRelayPort, f.relay.site());
        QVERIFY(runTask(f.client().resolveQuickConnect(), 20000));
        QCOMPARE(urlsOf(f.server->hosts), (QStringList{own, at("localhost", f.dsm.port()), at("127.0.0.1", f.dsm.port()),
                                                       at("127.0.0.1", newRelayPort)}));
    }

    void withoutQuickConnectIdOneHostIsNotProbed()
    {
        auto& f = make(true);
        // With no id there is nothing to ask the relay, and the attempt ends false without
        // touching the DSM either.
        f.credentials().qcId.reset();
        QVERIFY(!runTask(f.client().resolveQuickConnect()));
        QCOMPARE(f.relay.serverInfoRequests(), 0);
        QCOMPARE(f.dsm.http().requestCount(), 0);
    }

    void signInResolvesTheId()
    {
        auto& f = make(false);
        f.relay.serverInfoReply = FakeQuickConnectRelay::connected("127.0.0.1", "", f.dsm.port(), std::nullopt,
                                                                   QStringLiteral("127.0.0.1"), closedPort(), f.relay.site());
        QVERIFY(runTask(f.client().login(), 30000));
        QCOMPARE(f.dsm.signIns(), 1);
        QCOMPARE(f.client().currentBaseUrl(), f.dsm.baseUrl());

        // A relay that knows nothing: the sign-in answers false.
        auto& g = make(false);
        // The first fixture is gone by now, so only g may be used from here on.
        g.relay.serverInfoReply = QJsonObject{{"errno", 4}};
        QVERIFY(!runTask(g.client().login(), 20000));
        QCOMPARE(g.dsm.signIns(), 0);
    }

    void timedOutSignInAsksTheRelayAgain()
    {
        // Connections to a full backlog hang instead of being refused, which is what makes the
        // sign-in run into its timeout.
        FullBacklogListener silent;
        if (!silent.isValid())
            QSKIP("the accept backlog could not be filled here");
        MusicServiceManagerOptions options;
        // long enough for the reachable host to connect on a loaded machine
        options.connectTimeoutMs = 1500;
        auto& f = make(false, options);
        // The silent host is the only one known at first, so the sign-in has to wait out
        // connectTimeoutMs before the relay is asked.
        f.server->hosts = {HostInfo{silent.url().toString(), true}};
        f.relay.serverInfoReply = FakeQuickConnectRelay::connected("127.0.0.1", "", f.dsm.port(), std::nullopt,
                                                                   QStringLiteral("127.0.0.1"), closedPort(), f.relay.site());
        QVERIFY(runTask(f.client().login(), 30000));
        QCOMPARE(f.relay.serverInfoRequests(), 1);
        QCOMPARE(f.client().currentBaseUrl(), f.dsm.baseUrl());
        QCOMPARE(f.dsm.signIns(), 1);
        QVERIFY(f.client().isConnected());
        // Leftover work gets time to end while the silent listener exists; it is destroyed on
        // return, before cleanup() runs.
        processEvents(400);
    }
};

QTEST_GUILESS_MAIN(TestQuickConnect)
#include "tst_quick_connect.moc"
