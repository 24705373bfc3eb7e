// Casting to a real renderer (Debian's gmediarender) across a veth pair between two network
// namespaces this test makes: the renderer runs in one, this test's control point in the other.
// Nothing leaves the machine. Where namespaces cannot be made the test skips, naming why.

#include "player/dlna/cast_gateway.h"
#include "player/dlna/upnp_dlna_client.h"
#include "support/fake_http_server.h"
#include "support/network_namespaces.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace velorin;
using namespace velorin::test;
using namespace std::chrono_literals;

namespace {

// These variables carry main's decision into the test run: the first marks the run inside the
// namespace, the second holds the reason for skipping.
const char* kInside = "VELORIN_DLNA_INSIDE";
const char* kSkip = "VELORIN_DLNA_SKIP";
// The udn the client reports includes the "uuid:" prefix, so the constant has it too, and the five
// characters are cut off where the renderer is started.
const QString kUuid = QStringLiteral("uuid:velorin-test-renderer-0001");

// Both names are set by main for the inner run; outside it they are empty.
QString rendererNs() { return qEnvironmentVariable("VELORIN_DLNA_RNS"); }
QString rendererIf() { return qEnvironmentVariable("VELORIN_DLNA_RIF"); }

// The renderer's host and the control point's, multicast routed out of each.
VethLan lan()
{
    // Both ends share one /24 network, so they reach each other directly. The extra route covers
    // the IPv4 multicast range, which UPnP discovery needs.
    return VethLan(QStringLiteral("r"), QStringLiteral("10.77.0.2/24"), QStringLiteral("c"), QStringLiteral("10.77.0.1/24"),
                   {QStringLiteral("224.0.0.0/4")});
}

QByteArray makeSong(const QString& folder)
{
    const QString path = folder + QStringLiteral("/song.mp3");
    // A 440 Hz tone of 180 s leaves plenty of song after the seek to 20 s. Any failure gives an
    // empty array, which the caller checks.
    if (runCommand({"sox", "-n", "-r", "44100", "-c", "2", path, "synth", "180", "sine", "440"}) != 0)
        return {};
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestRendererCast : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // A member, so the renderer outlives initTestCase. The cast test kills it itself, which is why
    // cleanupTestCase looks at the state first.
    QProcess m_renderer;

    QString rendererLog() const
    {
        QFile log(m_dir.filePath(QStringLiteral("renderer.log")));
        return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
    }

private slots:
    void initTestCase()
    {
        // A skip in initTestCase skips the test functions as well, so nothing below needs to know
        // about namespaces.
        if (qEnvironmentVariableIsSet(kSkip))
            QSKIP(qPrintable(QStringLiteral("network namespaces unavailable: ") + qEnvironmentVariable(kSkip)));
        QVERIFY(m_dir.isValid());
        m_renderer.setProcessChannelMode(QProcess::MergedChannels);
        // The renderer starts through "ip netns exec" in its own namespace. With sync=true the
        // fake sink consumes audio at playing speed, so the reported position grows as with a real
        // device.
        m_renderer.start(QStringLiteral("ip"),
                         {"netns", "exec", rendererNs(), "gmediarender", "-f", "Velorin Test Renderer", "-u", kUuid.mid(5),   // gmediarender adds "uuid:"
                         
                          "-I", rendererIf(), "-p", "49494", "--gstout-audiopipe", "fakesink sync=true",
                          "--logfile", m_dir.filePath(QStringLiteral("renderer.log"))});
        QVERIFY(m_renderer.waitForStarted(10'000));
    }

    void cleanupTestCase()
    {
        if (m_renderer.state() != QProcess::NotRunning) {
            m_renderer.kill();
            m_renderer.waitForFinished(10'000);
        }
    }

    void castsPlaysSeeksPausesAndStops()
    {
        const QByteArray song = makeSong(m_dir.path());
        QVERIFY2(!song.isEmpty(), "sox could not make the test song");
        // The "server": wants its token in the URL, like a Subsonic stream URL.
        test::FakeHttpServer server;
        // Without the right token the route answers 401, so reaching the playing state later shows
        // that the song was fetched with the credentials.
        server.route("*", "/rest/stream.view", [song](const test::RecordedRequest& r) {
            if (r.query(QStringLiteral("t")) != QLatin1String("s3cretT0ken"))
                return test::FakeReply::withStatus(401);
            return test::FakeReply::ok(song, "audio/mpeg");
        });

        UpnpDlnaClient::Options options;
        options.discovery.searchIntervalMs = 1000;
        options.discovery.joinMulticast = false;
        options.statePollMs = 500;
        UpnpDlnaClient client(options);
        client.start();
        QTRY_VERIFY_WITH_TIMEOUT(!client.renderers().isEmpty(), 60'000);
        QCOMPARE(client.renderers()[0].udn, kUuid);
        QCOMPARE(client.renderers()[0].name, QStringLiteral("Velorin Test Renderer"));
        client.connectRenderer(kUuid);
        QVERIFY(client.connectedRenderer());

        CastGateway gateway;
        const QUrl upstream = server.url(QStringLiteral("/rest/stream.view?u=alice&t=s3cretT0ken"));
        // The cast URL must name the control point's end of the pair. A loopback host would mean
        // the renderer's own namespace, where no gateway listens.
        const QUrl castUrl = gateway.open(client.connectedRenderer()->address(), upstream, {{"X-Plex-Token", "s3cretT0ken"}});
        QCOMPARE(castUrl.host(), QStringLiteral("10.77.0.1"));

        QCoro::waitFor(client.cast(castUrl.toString(), QStringLiteral("Test Song")));
        QTRY_COMPARE_WITH_TIMEOUT(client.castState(), DlnaCastState::playing, 60'000);
        std::optional<std::chrono::milliseconds> position;
        // The macro evaluates its expression repeatedly, so each round asks the renderer anew. The
        // optional is tested before it is read because an answer may hold no position.
        QTRY_VERIFY_WITH_TIMEOUT((position = QCoro::waitFor(client.position())) && *position >= 2s, 60'000);

        // Playback goes on after the seek, so the check is for at least 20 s instead of an exact
        // value.
        QCoro::waitFor(client.setPosition(20s));
        QTRY_VERIFY_WITH_TIMEOUT((position = QCoro::waitFor(client.position())) && *position >= 20s, 60'000);

        QCoro::waitFor(client.pause());
        QTRY_COMPARE_WITH_TIMEOUT(client.castState(), DlnaCastState::paused, 60'000);
        QCoro::waitFor(client.stop());
        QTRY_COMPARE_WITH_TIMEOUT(client.castState(), DlnaCastState::stopped, 60'000);

        // The server saw its credentials; the renderer never did.
        QVERIFY(server.requestCount(QStringLiteral("/rest/stream.view")) >= 1);
        const QString log = rendererLog();
        // This check comes before the two negative ones because an empty or unreadable log would
        // satisfy those without showing anything.
        QVERIFY2(log.contains(castUrl.path()), "the renderer's log should name the URL it was given");
        QVERIFY(!log.contains(QLatin1String("s3cretT0ken")));
        QVERIFY(!log.contains(QLatin1String("alice")));

        // A renderer that goes away leaves the list.
        QSignalSpy gone(&client, &DlnaClient::connectionChanged);
        // On Unix kill() ends the process at once, leaving it no chance to announce its departure.
        // The client has to notice by itself and report the lost connection exactly once.
        m_renderer.kill();
        m_renderer.waitForFinished(10'000);
        QTRY_VERIFY_WITH_TIMEOUT(client.renderers().isEmpty(), 60'000);
        QVERIFY(!client.connectedRenderer());
        QCOMPARE(gone.size(), 1);
    }
};

// Outside: make the namespaces, run this program again inside the control point's one, remove them.
int main(int argc, char* argv[])
{
    // With either variable set the tests run directly. This stops the inner run from making
    // namespaces and starting itself again.
    if (qEnvironmentVariableIsSet(kInside) || qEnvironmentVariableIsSet(kSkip)) {
        QCoreApplication app(argc, argv);
        TestRendererCast test;
        return QTest::qExec(&test, argc, argv);
    }
    const VethLan ns = lan();
    // The program is looked for first, so no namespace is made when it is missing. An empty string
    // from create() means success.
    QString why = QStandardPaths::findExecutable(QStringLiteral("gmediarender")).isEmpty()
        ? QStringLiteral("gmediarender is not installed")
        : ns.create();
    if (!why.isEmpty()) {
        // Removal also covers a create() that failed part of the way. The reason then goes through
        // the environment to initTestCase, which skips with it.
        ns.remove();
        qputenv(kSkip, why.toUtf8());
        QCoreApplication app(argc, argv);
        TestRendererCast test;
        return QTest::qExec(&test, argc, argv);
    }
    int code = 1;
    {
        QCoreApplication app(argc, argv);
        // The inner run learns the renderer's namespace and interface through these variables,
        // which rendererNs() and rendererIf() read. Its result becomes this program's exit code
        // after the namespaces are removed.
        code = rerunInNamespace(ns.b.ns,
                                {QStringLiteral("%1=1").arg(kInside), QStringLiteral("VELORIN_DLNA_RNS=") + ns.a.ns,
                                 QStringLiteral("VELORIN_DLNA_RIF=") + ns.a.dev},
                                argc, argv, 280'000);
    }
    ns.remove();
    return code;
}

#include "tst_renderer_cast.moc"
