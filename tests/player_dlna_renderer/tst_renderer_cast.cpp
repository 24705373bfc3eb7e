// Casting to a real renderer (Debian's gmediarender) across a veth pair between two network
// namespaces this test makes: the renderer runs in one, this test's control point in the other.
// Nothing leaves the machine. Where namespaces cannot be made the test skips, naming why.

#include "player/dlna/cast_gateway.h"
#include "player/dlna/upnp_dlna_client.h"
#include "support/fake_http_server.h"
#include "support/network_namespaces.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

using namespace velorin;
using namespace std::chrono_literals;
using velorin::test::runCommand;

namespace {

const char* kInside = "VELORIN_DLNA_INSIDE";
const char* kSkip = "VELORIN_DLNA_SKIP";
const QString kUuid = QStringLiteral("uuid:velorin-test-renderer-0001");

QString suffix() { return QString::number(::getpid()); }
QString rendererNs() { return qEnvironmentVariable("VELORIN_DLNA_RNS"); }
QString rendererIf() { return qEnvironmentVariable("VELORIN_DLNA_RIF"); }

struct Namespaces {
    QString r = QStringLiteral("vlr") + suffix();
    QString c = QStringLiteral("vlc") + suffix();
    QString rif = QStringLiteral("vr") + suffix();
    QString cif = QStringLiteral("vc") + suffix();

    // Empty on success, else why not.
    QString create()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("ip")).isEmpty())
            return QStringLiteral("the ip command is missing");
        if (QStandardPaths::findExecutable(QStringLiteral("gmediarender")).isEmpty())
            return QStringLiteral("gmediarender is not installed");
        const QList<QStringList> steps{
            {"ip", "netns", "add", r},
            {"ip", "netns", "add", c},
            {"ip", "link", "add", rif, "type", "veth", "peer", "name", cif},
            {"ip", "link", "set", rif, "netns", r},
            {"ip", "link", "set", cif, "netns", c},
            {"ip", "-n", r, "addr", "add", "10.77.0.2/24", "dev", rif},
            {"ip", "-n", c, "addr", "add", "10.77.0.1/24", "dev", cif},
            {"ip", "-n", r, "link", "set", "lo", "up"},
            {"ip", "-n", c, "link", "set", "lo", "up"},
            {"ip", "-n", r, "link", "set", rif, "up"},
            {"ip", "-n", c, "link", "set", cif, "up"},
            {"ip", "-n", r, "route", "add", "224.0.0.0/4", "dev", rif},
            {"ip", "-n", c, "route", "add", "224.0.0.0/4", "dev", cif},
        };
        for (const QStringList& step : steps) {
            QString error;
            if (runCommand(step, &error) != 0)
                return error;
        }
        return {};
    }
    void remove()
    {
        runCommand({"ip", "netns", "del", r});
        runCommand({"ip", "netns", "del", c});
    }
};

QByteArray makeSong(const QString& folder)
{
    const QString path = folder + QStringLiteral("/song.mp3");
    if (runCommand({"sox", "-n", "-r", "44100", "-c", "2", path, "synth", "180", "sine", "440"}) != 0)
        return {};
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestRendererCast : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QProcess m_renderer;

    QString rendererLog() const
    {
        QFile log(m_dir.filePath(QStringLiteral("renderer.log")));
        return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
    }

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsSet(kSkip))
            QSKIP(qPrintable(QStringLiteral("network namespaces unavailable: ") + qEnvironmentVariable(kSkip)));
        QVERIFY(m_dir.isValid());
        m_renderer.setProcessChannelMode(QProcess::MergedChannels);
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
        const QUrl castUrl = gateway.open(client.connectedRenderer()->address(), upstream, {{"X-Plex-Token", "s3cretT0ken"}});
        QCOMPARE(castUrl.host(), QStringLiteral("10.77.0.1"));

        QCoro::waitFor(client.cast(castUrl.toString(), QStringLiteral("Test Song")));
        QTRY_COMPARE_WITH_TIMEOUT(client.castState(), DlnaCastState::playing, 60'000);
        std::optional<std::chrono::milliseconds> position;
        QTRY_VERIFY_WITH_TIMEOUT((position = QCoro::waitFor(client.position())) && *position >= 2s, 60'000);

        QCoro::waitFor(client.setPosition(20s));
        QTRY_VERIFY_WITH_TIMEOUT((position = QCoro::waitFor(client.position())) && *position >= 20s, 60'000);

        QCoro::waitFor(client.pause());
        QTRY_COMPARE_WITH_TIMEOUT(client.castState(), DlnaCastState::paused, 60'000);
        QCoro::waitFor(client.stop());
        QTRY_COMPARE_WITH_TIMEOUT(client.castState(), DlnaCastState::stopped, 60'000);

        // The server saw its credentials; the renderer never did.
        QVERIFY(server.requestCount(QStringLiteral("/rest/stream.view")) >= 1);
        const QString log = rendererLog();
        QVERIFY2(log.contains(castUrl.path()), "the renderer's log should name the URL it was given");
        QVERIFY(!log.contains(QLatin1String("s3cretT0ken")));
        QVERIFY(!log.contains(QLatin1String("alice")));

        // A renderer that goes away leaves the list.
        QSignalSpy gone(&client, &DlnaClient::connectionChanged);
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
    if (qEnvironmentVariableIsSet(kInside) || qEnvironmentVariableIsSet(kSkip)) {
        QCoreApplication app(argc, argv);
        TestRendererCast test;
        return QTest::qExec(&test, argc, argv);
    }
    Namespaces ns;
    const QString why = ns.create();
    if (!why.isEmpty()) {
        ns.remove();
        qputenv(kSkip, why.toUtf8());
        QCoreApplication app(argc, argv);
        TestRendererCast test;
        return QTest::qExec(&test, argc, argv);
    }
    QStringList args{"netns", "exec", ns.c, "env", QStringLiteral("%1=1").arg(kInside),
                     QStringLiteral("VELORIN_DLNA_RNS=") + ns.r, QStringLiteral("VELORIN_DLNA_RIF=") + ns.rif,
                     QString::fromLocal8Bit(argv[0])};
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    int code = 1;
    {
        QCoreApplication app(argc, argv);
        QProcess inner;
        inner.setProcessChannelMode(QProcess::ForwardedChannels);
        inner.start(QStringLiteral("ip"), args);
        if (inner.waitForStarted(10'000) && inner.waitForFinished(280'000))
            code = inner.exitStatus() == QProcess::NormalExit ? inner.exitCode() : 1;
        else
            inner.kill(), inner.waitForFinished(5'000);
    }
    ns.remove();
    return code;
}

#include "tst_renderer_cast.moc"
