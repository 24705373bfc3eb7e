// The control point on loopback: descriptions, SSDP answers from a unicast fake, SOAP faults,
// and the cast gateway's gate.

#include "player/dlna/cast_gateway.h"
#include "player/dlna/device_description.h"
#include "player/dlna/soap_action.h"
#include "player/dlna/ssdp_discovery.h"
#include "player/dlna/upnp_dlna_client.h"
#include "support/fake_http_server.h"
#include "support/log_capture.h"

#include <QNetworkDatagram>
#include <QTcpSocket>
#include <QUdpSocket>
#include <QtTest>

using namespace velorin;
using namespace std::chrono_literals;

namespace {

// Gives an empty array when the file cannot be opened. The row that uses it then fails, since an
// empty description yields no renderer.
QByteArray fixture(const QString& name)
{
    QFile file(QStringLiteral(VELORIN_TEST_FIXTURES "/dlna/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Puts udn and control into the XML unescaped, which lets a row smuggle in an entity reference
// such as &b;. The friendly name is escaped and has to be read back as "Fake & Co".
QByteArray description(const QByteArray& udn, const QByteArray& control)
{
    return "<?xml version=\"1.0\"?><root xmlns=\"urn:schemas-upnp-org:device-1-0\"><device>"
           "<deviceType>urn:schemas-upnp-org:device:MediaRenderer:1</deviceType><friendlyName>Fake &amp; Co</friendlyName>"
           "<UDN>" + udn + "</UDN><serviceList><service><serviceType>urn:schemas-upnp-org:service:AVTransport:1</serviceType>"
           "<controlURL>" + control + "</controlURL></service></serviceList></device></root>";
}

// Answers M-SEARCH on 127.0.0.1 as a renderer would, pointing at a description on a fake server.
class FakeResponder : public QObject {
public:
    // The location and udn are sent as given and need not match the description that is served, so
    // a test can make the two disagree.
    explicit FakeResponder(QByteArray location, QByteArray udn = "uuid:fake-1")
        : m_location(std::move(location)), m_udn(std::move(udn))
    {
        // Port 0 lets the system pick a free one, which port() then reports to the search options.
        m_socket.bind(QHostAddress::LocalHost, 0);
        connect(&m_socket, &QUdpSocket::readyRead, this, [this] {
            while (m_socket.hasPendingDatagrams()) {
                const QNetworkDatagram d = m_socket.receiveDatagram();
                // Counted before the check below, so searches keeps rising while the responder is
                // silent.
                ++searches;
                if (!answering || !d.data().startsWith("M-SEARCH"))
                    continue;
                // Remembered for sendByebye(), which has no request of its own to reply to.
                lastSender = d.senderAddress();
                lastPort = quint16(d.senderPort());
                m_socket.writeDatagram(answer(), lastSender, lastPort);
            }
        });
    }
    quint16 port() const { return m_socket.localPort(); }
    // The USN is the udn, two colons and the device type. The part before the colons is what has
    // to agree with the UDN in the description.
    QByteArray answer() const
    {
        return "HTTP/1.1 200 OK\r\nCACHE-CONTROL: max-age=1800\r\nLOCATION: " + m_location
            + "\r\nST: urn:schemas-upnp-org:device:MediaRenderer:1\r\nUSN: " + m_udn
            + "::urn:schemas-upnp-org:device:MediaRenderer:1\r\n\r\n";
    }
    // Needs at least one answered search first, because the target address and port come from it.
    void sendByebye()
    {
        m_socket.writeDatagram("NOTIFY * HTTP/1.1\r\nNTS: ssdp:byebye\r\nNT: urn:schemas-upnp-org:device:MediaRenderer:1\r\nUSN: "
                                   + m_udn + "::urn:schemas-upnp-org:device:MediaRenderer:1\r\n\r\n",
                               lastSender, lastPort);
    }
    bool answering = true;
    int searches = 0;
    QHostAddress lastSender;
    quint16 lastPort = 0;

private:
    QUdpSocket m_socket;
    QByteArray m_location;
    QByteArray m_udn;
};

// Sends the search straight to the fake's port on loopback and joins no multicast group, so real
// renderers on the network cannot disturb the test. The short interval keeps the tests that wait
// for several searches brief.
SsdpDiscovery::Options loopbackSearch(quint16 port, int intervalMs = 200)
{
    SsdpDiscovery::Options o;
    o.searchAddress = QHostAddress::LocalHost;
    o.searchPort = port;
    o.bindAddress = QHostAddress::LocalHost;
    o.searchIntervalMs = intervalMs;
    o.joinMulticast = false;
    return o;
}

} // namespace

class TestDlnaControlPoint : public QObject {
    Q_OBJECT

private slots:
    void descriptionsAreReadSafely_data()
    {
        const QUrl here(QStringLiteral("http://10.0.0.2:49494/description.xml"));
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<QString>("udn");       // empty: refused
        QTest::addColumn<QString>("control");
        QTest::newRow("gmediarender") << fixture("gmediarender_description.xml") << "uuid:GMediaRender-1_0-000-000-002"
                                      << "http://10.0.0.2:49494/upnp/control/rendertransport1";
        // A relative control URL is resolved against the description's own address: ctl/av next to
        // /description.xml becomes /ctl/av on the same host and port.
        QTest::newRow("escaped name, relative control") << description("uuid:a", "ctl/av") << "uuid:a"
                                                        << "http://10.0.0.2:49494/ctl/av";
        // The control URL has to share both host and port with the description. This row breaks
        // the host rule and the next one the port rule.
        QTest::newRow("control on another host") << description("uuid:a", "http://10.9.9.9/ctl") << "" << "";
        QTest::newRow("control on another port") << description("uuid:a", "http://10.0.0.2:22/ctl") << "" << "";
        QTest::newRow("no AVTransport") << QByteArray("<root><device><UDN>uuid:a</UDN></device></root>") << "" << "";
        // mid(21) cuts off the 21 characters of the XML declaration, because the row supplies its
        // own in front of the DOCTYPE and a second one would make the document malformed for
        // another reason.
        QTest::newRow("entity expansion") << QByteArray("<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY a \"aaaa\"><!ENTITY b \"&a;&a;&a;\">]>")
                                                 + description("uuid:&b;", "/ctl").mid(21) << "" << "";
        // The udn refers to an entity that names a local file. The description has to be refused,
        // not returned with a udn taken from the file or left blank.
        QTest::newRow("external entity") << QByteArray("<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>")
                                                + description("uuid:&x;", "/ctl").mid(21) << "" << "";
        // 150 bytes end inside the friendlyName tag, before the UDN is reached.
        QTest::newRow("truncated") << description("uuid:a", "/ctl").left(150) << "" << "";
        // Blanks after the root element are legal XML, so it is the size limit alone that refuses
        // this otherwise valid description.
        QTest::newRow("too large") << description("uuid:a", "/ctl") + QByteArray(kMaxDeviceDescriptionBytes, ' ') << "" << "";
        QTest::newRow("deep nesting") << QByteArray(5000, '<') << "" << "";
    }

    void descriptionsAreReadSafely()
    {
        QFETCH(QByteArray, xml);
        QFETCH(QString, udn);
        QFETCH(QString, control);
        const auto renderer = parseDeviceDescription(xml, QUrl(QStringLiteral("http://10.0.0.2:49494/description.xml")));
        // Rows with an empty udn expect no renderer at all, not one with blank fields.
        if (udn.isEmpty()) {
            QVERIFY(!renderer);
            return;
        }
        QVERIFY(renderer);
        QCOMPARE(renderer->udn, udn);
        QCOMPARE(renderer->avTransportControl.toString(), control);
    }

    void soapHelpers()
    {
        // The stream URL contains an ampersand between its parameters, so it has to be escaped to
        // survive as XML text.
        const QByteArray envelope = soapEnvelope(kAvTransport, QStringLiteral("SetAVTransportURI"),
                                                 {{QStringLiteral("CurrentURI"), QStringLiteral("http://h/a?x=1&y=<2>")}});
        QVERIFY(envelope.contains("<CurrentURI>http://h/a?x=1&amp;y=&lt;2&gt;</CurrentURI>"));
        // The value is found inside a namespaced envelope by its plain element name.
        QCOMPARE(soapReplyValue("<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body>"
                                "<u:R xmlns:u=\"urn:schemas-upnp-org:service:AVTransport:1\"><RelTime>0:01:02</RelTime></u:R></s:Body></s:Envelope>",
                                QStringLiteral("RelTime")),
                 std::optional<QString>("0:01:02"));
        // 1 h is 3,600,000 ms, 2 min are 120,000 and 3.5 s are 3,500, together 3,723,500.
        QCOMPARE(parseUpnpTime(QStringLiteral("1:02:03.500")), std::optional<qint64>(3'723'500));
        // Renderers may send this word in place of a time. It has to read as no value, since 0
        // would look like a real position.
        QCOMPARE(parseUpnpTime(QStringLiteral("NOT_IMPLEMENTED")), std::nullopt);
        // The fraction is cut off, not rounded: 900 ms more do not turn 3 s into 4.
        QCOMPARE(formatUpnpTime(3'723'900), QStringLiteral("1:02:03"));
    }

    void discoveryFindsAndLosesARenderer()
    {
        test::FakeHttpServer http;
        http.route("GET", "/desc.xml", test::FakeReply::xml(description("uuid:fake-1", "/ctl")));
        FakeResponder responder(http.url(QStringLiteral("/desc.xml")).toString().toUtf8());
        SsdpDiscovery discovery(loopbackSearch(responder.port()));
        discovery.start();
        // The wait runs the event loop, which serves the discovery, the responder and the HTTP
        // server alike. It ends as soon as the renderer appears; 20 seconds is only the upper
        // limit.
        QTRY_COMPARE_WITH_TIMEOUT(discovery.renderers().size(), 1, 20'000);
        QCOMPARE(discovery.renderers()[0].name, QStringLiteral("Fake & Co"));
        // A byebye removes it at once ...
        responder.answering = false;
        responder.sendByebye();
        QTRY_COMPARE_WITH_TIMEOUT(discovery.renderers().size(), 0, 20'000);
        // ... and one that stops answering goes after a few searches.
        responder.answering = true;
        QTRY_COMPARE_WITH_TIMEOUT(discovery.renderers().size(), 1, 20'000);
        // No byebye this time, so the renderer can only disappear because its answers stop.
        responder.answering = false;
        QTRY_COMPARE_WITH_TIMEOUT(discovery.renderers().size(), 0, 20'000);
    }

    void hostileAnswersAreIgnored_data()
    {
        QTest::addColumn<QByteArray>("location");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("description on another host") << QByteArray("http://10.1.2.3:80/desc.xml") << QByteArray();
        QTest::newRow("description too large") << QByteArray() << description("uuid:fake-1", "/ctl") + QByteArray(400 * 1024, ' ');
        // The answer's USN says uuid:fake-1 while the description says uuid:other.
        QTest::newRow("udn differs from the answer") << QByteArray() << description("uuid:other", "/ctl");
    }

    void hostileAnswersAreIgnored()
    {
        QFETCH(QByteArray, location);
        QFETCH(QByteArray, body);
        test::FakeHttpServer http;
        http.route("GET", "/desc.xml", test::FakeReply::xml(body));
        FakeResponder responder(location.isEmpty() ? http.url(QStringLiteral("/desc.xml")).toString().toUtf8() : location);
        SsdpDiscovery discovery(loopbackSearch(responder.port()));
        discovery.start();
        // An empty list proves nothing until an answer has had time to be processed. By the fourth
        // search the first answer is several intervals old, so a renderer wrongly accepted would
        // normally be listed by now.
        QTRY_VERIFY_WITH_TIMEOUT(responder.searches >= 4, 20'000);
        QTest::qWait(0);
        QVERIFY(discovery.renderers().isEmpty());
    }

    void aFailingRendererIsLoggedAndLeftAlone()
    {
        test::FakeHttpServer http;
        http.route("GET", "/desc.xml", test::FakeReply::xml(description("uuid:fake-1", "/ctl")));
        // The description is served normally and only the control address fails, so the client can
        // connect and the error first appears with the cast.
        http.route("POST", "/ctl", test::FakeReply::xml("<s:Fault/>", 500));
        FakeResponder responder(http.url(QStringLiteral("/desc.xml")).toString().toUtf8());
        UpnpDlnaClient::Options options;
        options.discovery = loopbackSearch(responder.port());
        UpnpDlnaClient client(options);
        test::LogCapture logs;
        // Refused while nothing is connected.
        QCoro::waitFor(client.cast(QStringLiteral("http://x/song"), QStringLiteral("Song")));
        QVERIFY(logs.contains("[dlna]未连接设备，忽略 SetAVTransportURI"));
        client.start();
        QTRY_COMPARE_WITH_TIMEOUT(client.renderers().size(), 1, 20'000);
        client.connectRenderer(QStringLiteral("uuid:fake-1"));
        // The same call as before, now with a connection, so this time a request really goes out
        // and meets the 500 answer.
        QCoro::waitFor(client.cast(QStringLiteral("http://x/song"), QStringLiteral("Song")));
        QVERIFY2(logs.contains("[dlna]SetAVTransportURI 失败：", true), qPrintable(logs.dump()));
        // After the failed cast the state must not claim that anything is loaded or playing.
        QCOMPARE(client.castState(), DlnaCastState::noAudio);
        // The position request meets the same error and gives no value instead of a zero.
        QCOMPARE(QCoro::waitFor(client.position()), std::nullopt);
        // No Play after a failed SetAVTransportURI.
        for (const auto& r : http.requests(QStringLiteral("/ctl")))
            QVERIFY(!r.header("SOAPACTION").endsWith("#Play\""));
    }

    void theGatewayAnswersOnlyTheRendererOnItsToken()
    {
        test::FakeHttpServer upstream;
        // The upstream insists on both the query parameter and the header. A successful answer
        // through the gateway therefore shows that it added both itself, as the client in this
        // test sends neither.
        upstream.route("GET", "/rest/stream.view", [](const test::RecordedRequest& r) {
            return r.query(QStringLiteral("t")) == QLatin1String("s3cret") && r.header("X-Auth") == "k"
                ? test::FakeReply::ok("AUDIO", "audio/mpeg")
                : test::FakeReply::withStatus(401);
        });
        CastGateway gateway;
        // Ties the new cast to one client address and returns the URL to hand to it. The upstream
        // address and its headers stay on the gateway's side.
        const QUrl url = gateway.open(QHostAddress(QStringLiteral("127.0.0.2")),
                                      upstream.url(QStringLiteral("/rest/stream.view?t=s3cret")), {{"X-Auth", "k"}});
        QVERIFY(url.isValid());
        QVERIFY(!url.toString().contains(QLatin1String("s3cret")));
        // The path carries the token, so it has to be long enough not to be found by trying.
        QVERIFY(url.path().size() > 30);

        // Fetches a path from a chosen source address and returns the raw reply with its headers.
        // Binding before connecting is what sets the address the gateway sees.
        auto fetch = [&](const QString& from, const QString& path) {
            QTcpSocket socket;
            socket.bind(QHostAddress(from), 0);
            socket.connectToHost(QHostAddress(url.host()), quint16(url.port()));
            if (!socket.waitForConnected(10'000))
                return QByteArray("no connection");
            socket.write("GET " + path.toLatin1() + " HTTP/1.1\r\nHost: x\r\n\r\n");
            // The gateway runs in this same thread, so a blocking read would keep it from
            // answering. The loop processes events until the gateway closes the connection, and
            // the last readAll() picks up what arrived with the close.
            QByteArray got;
            (void)QTest::qWaitFor([&] {
                got += socket.readAll();
                return socket.state() == QAbstractSocket::UnconnectedState;
            }, 20'000);
            return got + socket.readAll();
        };
        const QByteArray renderer = fetch(QStringLiteral("127.0.0.2"), url.path());
        QVERIFY2(renderer.startsWith("HTTP/1.1 200") && renderer.endsWith("AUDIO"), renderer.constData());
        // The right address with a wrong token gets a proper 404.
        QVERIFY(fetch(QStringLiteral("127.0.0.2"), QStringLiteral("/cast/guess")).startsWith("HTTP/1.1 404"));
        // The right token from another address gets no bytes at all, not even an error status. A
        // failed connection would have returned "no connection", so the comparison also shows that
        // the connection was made.
        QCOMPARE(fetch(QStringLiteral("127.0.0.1"), url.path()), QByteArray());
        // A new cast's token replaces the old one.
        const QUrl next = gateway.open(QHostAddress(QStringLiteral("127.0.0.2")), upstream.url(QStringLiteral("/rest/stream.view?t=s3cret")), {{"X-Auth", "k"}});
        // The upstream URL is the same as before, so the differing path shows that the token is
        // new for each cast and not derived from the URL alone.
        QVERIFY(next.path() != url.path());
        QVERIFY(fetch(QStringLiteral("127.0.0.2"), url.path()).startsWith("HTTP/1.1 404"));
    }
};

QTEST_MAIN(TestDlnaControlPoint)
#include "tst_dlna_control_point.moc"
