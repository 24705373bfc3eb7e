/*
 * Checks the plain records behind server addresses: turning a QuickConnect reply into candidate
 * URLs, merging host lists, and the defaults of hosts and host events. Nothing here contacts a
 * server; replies are JSON text and hosts are loopback URLs that are only compared. The reply
 * cases start from one complete answer and alter it.
 */
#include "server/config/server_config.h"
#include "server/hosts/host_changed_event.h"
#include "server/hosts/quick_connect_info.h"
#include "server/hosts/server_hosts.h"

#include <QJsonDocument>
#include <QtTest>

Q_DECLARE_METATYPE(velorin::HostInfo)

using namespace velorin;

namespace {

QJsonObject reply(const QByteArray& json) { return QJsonDocument::fromJson(json).object(); }

const QByteArray kConnected = R"({
  "command": "get_server_info",
  "server": {"ds_state": "CONNECTED", "external": {"ip": "203.0.113.7"},
             "interface": [{"ip": "192.168.1.20", "ipv6": [{"addr_type": 32, "address": "fe80::1"},
                                                          {"addr_type": 0, "address": "2001:db8::20"}]},
                           {"ip": "10.0.0.2"}]},
  "service": {"port": 5001, "relay_ip": "198.51.100.3", "relay_port": 34567},
  "env": {"control_host": "cnc.quickconnect.example", "relay_region": "eu"},
  "sites": ["site-a"]
})";

} // namespace

class TestHostRecords : public QObject {
    Q_OBJECT

private slots:
    void quickConnectReplies_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QStringList>("candidates");
        QTest::addColumn<QString>("controlHost");
        QTest::addColumn<QString>("site");  // "" for none
        QTest::newRow("connected")
            << kConnected
            << QStringList{"http://192.168.1.20:5001/", "http://203.0.113.7:5001/", "http://[2001:db8::20]:5001/",
                           "http://198.51.100.3:34567/"}
            << "cnc.quickconnect.example" << "";
        QByteArray withoutPort = kConnected;
        // The text must match the reply exactly, spaces included; otherwise nothing is removed and
        // the case would still see port 5001.
        withoutPort.replace(R"("port": 5001, )", "");
        QTest::newRow("port defaults to 5000, relay keeps its own")
            << withoutPort
            << QStringList{"http://192.168.1.20:5000/", "http://203.0.113.7:5000/", "http://[2001:db8::20]:5000/",
                           "http://198.51.100.3:34567/"}
            << "cnc.quickconnect.example" << "";
        QTest::newRow("no relay, no ipv6")
            << QByteArray(R"({"server": {"ds_state": "CONNECTED", "external": {"ip": "203.0.113.7"},
                                        "interface": [{"ip": "192.168.1.20"}]},
                             "service": {"port": 5000}, "env": {"control_host": "c"}})")
            << QStringList{"http://192.168.1.20:5000/", "http://203.0.113.7:5000/"} << "c" << "";
        // Without a connection the answer is two empty strings, not an empty list, and the first
        // site is kept as the place to ask next.
        QByteArray offline = kConnected;
        offline.replace("CONNECTED", "OFFLINE");
        QTest::newRow("not connected gives only the site") << offline << QStringList{"", ""} << "" << "site-a";
        QTest::newRow("nothing known") << QByteArray(R"({"errno": 4})") << QStringList{"", ""} << "" << "";
        // The state is connected, but with no addresses and no control host there is nothing to
        // build a URL from. Of the two sites the first is taken.
        QTest::newRow("missing env") << QByteArray(R"({"server": {"ds_state": "CONNECTED"}, "service": {},
                                                      "sites": ["s2", "s3"]})")
                                     << QStringList{"", ""} << "" << "s2";
    }

    void quickConnectReplies()
    {
        QFETCH(QByteArray, json);
        QFETCH(QStringList, candidates);
        QFETCH(QString, controlHost);
        QFETCH(QString, site);
        const QuickConnectInfo info = parseQuickConnectInfo(reply(json));
        QCOMPARE(candidateUrls(info), candidates);
        QCOMPARE(info.controlHost, controlHost);
        // An empty column stands for no site at all, so it is compared with an unset optional and
        // not with an empty string.
        QCOMPARE(info.site, site.isEmpty() ? std::nullopt : std::optional<QString>(site));
    }

    void mergeServerHosts_data()
    {
        QTest::addColumn<QList<HostInfo>>("before");
        QTest::addColumn<QList<HostInfo>>("merged");
        QTest::addColumn<QList<HostInfo>>("after");
        // The flag tells hosts that can be edited from fixed ones. Merging fixed hosts drops the
        // old fixed ones and keeps the editable host, so {mine, 2} with {3, 4} gives {mine, 3, 4}.
        const HostInfo mine{"http://127.0.0.1:1/", true};
        const HostInfo oldFixed{"http://127.0.0.1:2/", false};
        const HostInfo lan{"http://127.0.0.1:3/", false};
        const HostInfo wan{"http://127.0.0.1:4/", false};
        QTest::newRow("fresh fixed hosts replace old ones")
            << QList<HostInfo>{mine, oldFixed} << QList<HostInfo>{lan, wan} << QList<HostInfo>{mine, lan, wan};
        QTest::newRow("a host already there is not repeated")
            << QList<HostInfo>{mine, lan} << QList<HostInfo>{lan, wan} << QList<HostInfo>{mine, lan, wan};
        // Merging editable hosts leaves the fixed one in place and in front, and adds the new
        // hosts in their given order.
        QTest::newRow("editable hosts keep the fixed ones")
            << QList<HostInfo>{oldFixed} << QList<HostInfo>{HostInfo{"http://127.0.0.1:5/", true}, mine}
            << QList<HostInfo>{oldFixed, HostInfo{"http://127.0.0.1:5/"}, mine};
        QTest::newRow("into no hosts") << QList<HostInfo>{} << QList<HostInfo>{lan} << QList<HostInfo>{lan};
    }

    void mergeServerHosts()
    {
        QFETCH(QList<HostInfo>, before);
        QFETCH(QList<HostInfo>, merged);
        QFETCH(QList<HostInfo>, after);
        auto credentials = std::make_shared<ServerCredentials>();
        credentials->username = QStringLiteral("ann");
        auto server = ServerConfig::create(MusicServerType::audioStation, before, {credentials});
        // The qualified name is needed because this slot has the same name and would hide the free
        // function.
        velorin::mergeServerHosts(*server, merged);
        // Comparing the lists first also proves equal lengths, so the index below stays in range.
        // The flag is then compared by itself, whether or not host equality covers it.
        QCOMPARE(server->hosts, after);
        for (qsizetype i = 0; i < after.size(); ++i)
            QCOMPARE(server->hosts.at(i).canModify, after.at(i).canModify);
    }

    void fixedHostsAndEvents()
    {
        const HostInfo host = hostFromUrl(QStringLiteral("http://127.0.0.1:5000/"));
        QCOMPARE(host.url, QStringLiteral("http://127.0.0.1:5000/"));
        QVERIFY(!host.canModify);
        // An event is for the main line unless told otherwise, and the conversion must carry the
        // flag over unchanged.
        QCOMPARE(HostChangedEvent{false}.toLineEvent().isMainLine, false);
        QCOMPARE(HostChangedEvent{}.toLineEvent().isMainLine, true);
    }
};

QTEST_GUILESS_MAIN(TestHostRecords)
#include "tst_host_records.moc"
