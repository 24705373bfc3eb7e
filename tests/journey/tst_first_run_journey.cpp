// A new user's first run through the program's own window: sign in from the chooser, wait for
// the library, browse, play, pause, open the now-playing page and quit; then a second start on
// the same profile. Each start is a process of its own (this binary again), as the program's
// objects are one per process; the server runs here. Where network namespaces can be made,
// this runs in one without a default route, and the supysonic journey's program runs on a host
// of its own without one either: its first start reaches the server by a route to the servers'
// network alone, its second finds no route to the server, and gets its library once the test
// adds a default route.
#include "journey_run.h"
#include "journey_server.h"

#include "app_startup/startup_fixture.h"
#include "fakes/jellyfin/media_browser_fake.h"
#include "integration_supysonic/supysonic_server.h"
#include "support/fake_http_server.h"
#include "support/network_namespaces.h"
#include "support/profile_writer.h"
#include "support/run_task.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

using namespace velorin;
using velorin::test::JourneyServer;

namespace {

// Set inside the servers' namespace: the namespace of the program's host.
const char* kHostVariable = "VELORIN_JOURNEY_HOST";
// The servers' end of the hosts' LAN, and the address the server listens on behind it: a
// network of its own, reached through that end by a route to it or by the default route.
const char* kGateway = "10.62.0.1";
const char* kServerAddress = "10.62.1.1";
const char* kServerNetwork = "10.62.1.0/24";

// The program's host of its own, on a LAN with the servers' namespace and without a default
// route until the test gives it one.
struct OfflineHost {
    QString ns;

    static std::unique_ptr<OfflineHost> fromEnvironment()
    {
        const QString ns = qEnvironmentVariable(kHostVariable);
        return ns.isEmpty() ? nullptr : std::make_unique<OfflineHost>(OfflineHost{ns});
    }
    // A route to the servers' network alone, as a LAN of servers gives without leading out.
    bool setRouteToServers(bool on, QString* error) const
    {
        return test::runCommand({"ip", "-n", ns, "route", on ? "replace" : "del", kServerNetwork, "via", kGateway}, nullptr,
                                error)
            == 0;
    }
    // A default route through the servers' side, as a network that leads out gives.
    bool addDefaultRoute(QString* error) const
    {
        return test::runCommand({"ip", "-n", ns, "route", "replace", "default", "via", kGateway}, nullptr, error) == 0;
    }
};

// Where the screenshots of every step stay for a person to look at.
QString shotsFolder(const QString& journey)
{
    const QString build = qEnvironmentVariable("VELORIN_BUILD_DIR", QDir::tempPath());
    const QString folder = QDir(build).filePath(QStringLiteral("journey-shots/") + journey);
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    return folder;
}

// The client, device, device id and version of a MediaBrowser authorization header.
void adoptIdentity(test::MediaBrowserFake::Identity& identity, const QString& header)
{
    static const QRegularExpression field(QStringLiteral("(\\w+)=\"([^\"]*)\""));
    for (auto it = field.globalMatch(header); it.hasNext();) {
        const auto match = it.next();
        const QString value = match.captured(2);
        if (match.captured(1) == QLatin1String("Client"))
            identity.client = value;
        else if (match.captured(1) == QLatin1String("Device"))
            identity.device = value;
        else if (match.captured(1) == QLatin1String("DeviceId"))
            identity.deviceId = value;
        else if (match.captured(1) == QLatin1String("Version"))
            identity.version = value;
    }
}

// A Jellyfin fake as a journey meets it: it takes the identity of the first sign-in, has small
// covers, and every song streams one tone.
struct JourneyJellyfin {
    test::MediaBrowserFake fake{false};
    bool ready = false;

    JourneyJellyfin(const QString& username, const QString& password)
    {
        fake.username = username;
        fake.password = password;
        fake.generateLibrary(3, 2, 2, 0);
        // A real server takes the identity of whichever device signs in; the fake checks every
        // later request against the one of the first sign-in.
        QObject::connect(&fake.http(), &test::FakeHttpServer::requestReceived, &fake.http(),
                         [this](const test::RecordedRequest& request) {
                             if (request.path != QLatin1String("/Users/AuthenticateByName") || fake.signIns() > 0)
                                 return;
                             adoptIdentity(fake.identity, QString::fromUtf8(request.header("authorization")));
                         });
        QTemporaryDir toneFolder;
        const QString tone = toneFolder.filePath(QStringLiteral("tone.wav"));
        QFile toneFile(tone);
        if (!test::writeTone(tone, 40) || !toneFile.open(QIODevice::ReadOnly))
            return;
        // Every song streams the same tone.
        fake.streamAudio = toneFile.readAll();
        fake.streamContentType = "audio/wav";
        // Every cover is one small picture.
        QByteArray picture;
        {
            QImage image(8, 8, QImage::Format_RGB32);
            image.fill(QColor(0x3a, 0x6e, 0xa5));
            QBuffer buffer(&picture);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "PNG");
        }
        for (const QString& id : {"s1", "s2", "s3", "al1", "al2", "ar1", "ar2"})
            fake.http().route("GET", QStringLiteral("/Items/%1/Images/Primary").arg(id), test::FakeReply::ok(picture, "image/png"));
        ready = !fake.streamAudio.isEmpty();
    }
};

} // namespace

class TestFirstRunJourney : public QObject {
    Q_OBJECT

    std::unique_ptr<OfflineHost> m_network = OfflineHost::fromEnvironment();

    // The starts of one journey on one fresh profile (a third one after a switch to a second
    // server); false (with the failure recorded) when a start fails.
    // `stopServer`: stops the server each time the run asks; `betweenRuns`: changes the server
    // and what the next run (named) expects of it.
    void runJourney(JourneyServer server, const QString& name, const std::function<bool()>& stopServer = {},
                    const std::function<bool(JourneyServer&, const QString&)>& betweenRuns = {})
    {
        // VELORIN_JOURNEY_PROFILE=DIR keeps the profiles in DIR/<journey>, e.g. for tools/screenshot --profile.
        const QString kept = qEnvironmentVariable("VELORIN_JOURNEY_PROFILE");
        QTemporaryDir temporary;
        QVERIFY(temporary.isValid());
        const QString home = kept.isEmpty() ? temporary.path() : QDir(kept).filePath(name);
        if (!kept.isEmpty())
            QDir(home).removeRecursively();
        test::usePerUserFolders(home);
        qputenv("LANG", "en_US.UTF-8");
        const QString folder = shotsFolder(name);
        QFile serverFile(QDir(folder).filePath(QStringLiteral("server.json")));
        server.stoppable = bool(stopServer);
        auto writeServer = [&] {
            if (!serverFile.open(QIODevice::WriteOnly))
                return false;
            serverFile.write(QJsonDocument(server.toJson()).toJson());
            serverFile.close();
            return true;
        };
        QVERIFY(writeServer());
        const QString stopRequest = QDir(folder).filePath(test::kStopServerFile);
        const QString networkRequest = QDir(folder).filePath(test::kNetworkWantedFile);
        // An offline start runs on the host of its own; the other journeys beside the server.
        const bool onHost = server.nextRunOffline && m_network;

        QStringList runs{QStringLiteral("firstRun"), QStringLiteral("nextRun")};
        if (!server.otherUrl.isEmpty())
            runs << QStringLiteral("switchedRun");
        for (const QString& run : runs) {
            if (run != runs.first() && betweenRuns) {
                QVERIFY2(betweenRuns(server, run), "the server did not start again");
                QVERIFY(writeServer());
            }
            // The first run reaches the servers by a route to their network only; the next
            // finds no route to them until it asks for the network; the one after has it.
            QString error;
            if (onHost && run == QLatin1String("firstRun"))
                QVERIFY2(m_network->setRouteToServers(true, &error), qPrintable(error));
            if (onHost && run == QLatin1String("nextRun"))
                QVERIFY2(m_network->setRouteToServers(false, &error), qPrintable(error));
            const QStringList runArguments{QCoreApplication::applicationFilePath(), test::kJourneyRunArgument, folder, run};
            QProcess program;
            program.setProcessChannelMode(QProcess::ForwardedChannels);
            if (onHost)
                program.start(QStringLiteral("ip"), QStringList{"netns", "exec", m_network->ns} + runArguments);
            else
                program.start(runArguments.first(), runArguments.mid(1));
            QVERIFY2(program.waitForStarted(10000), qPrintable(program.errorString()));
            // The server may live in this process: its event loop keeps turning meanwhile.
            const bool ended = test::waitUntil([&] {
                if (stopServer && QFile::exists(stopRequest)) {
                    QFile::remove(stopRequest);
                    QFile done(QDir(folder).filePath(test::kServerStoppedFile));
                    if (stopServer() && done.open(QIODevice::WriteOnly))
                        done.write("stopped");
                }
                if (onHost && QFile::exists(networkRequest)) {
                    QFile::remove(networkRequest);
                    QString why;
                    QFile done(QDir(folder).filePath(test::kNetworkBackFile));
                    if (m_network->addDefaultRoute(&why) && done.open(QIODevice::WriteOnly))
                        done.write("back");
                    else
                        qWarning("the network did not come back: %s", qPrintable(why));
                }
                return program.state() == QProcess::NotRunning;
            }, 400000);
            if (!ended) {
                program.kill();
                program.waitForFinished(5000);
            }
            QVERIFY2(ended, qPrintable(run));
            QCOMPARE(program.exitStatus(), QProcess::NormalExit);
            QVERIFY2(program.exitCode() == 0, qPrintable(QStringLiteral("%1 failed; screenshots in %2").arg(run, folder)));
        }
        QFile(serverFile.fileName()).remove();  // it holds the password
    }

private slots:
    void againstSupysonic()
    {
        const QList<test::SupysonicServer::Track> tracks{
            {QStringLiteral("A/One/01.mp3"), QStringLiteral("Morning Tide"), QStringLiteral("Ann"), QStringLiteral("One"), 1, 2019, true, 40},
            {QStringLiteral("A/One/02.mp3"), QStringLiteral("Café Noir"), QStringLiteral("Ann"), QStringLiteral("One"), 2, 2019, true, 40},
            {QStringLiteral("B/Two/01.mp3"), QStringLiteral("Third Light"), QStringLiteral("Bo"), QStringLiteral("Two"), 1, 0, true, 40},
        };
        test::SupysonicServer supysonic;
        // Reached across the hosts' link where the program runs on a host of its own.
        if (m_network)
            supysonic.setHost(QString::fromLatin1(kServerAddress));
        QVERIFY2(supysonic.start(tracks, QStringLiteral("ann"), QStringLiteral("secret pass")), qPrintable(supysonic.error()));

        JourneyServer server;
        server.kindEntry = QStringLiteral("Subsonic");
        server.url = supysonic.baseUrl();
        server.username = QStringLiteral("ann");
        server.password = QStringLiteral("secret pass");
        for (const auto& track : tracks)
            server.titles << track.title;
        server.albumTitle = QStringLiteral("One");
        server.albumSongs = {QStringLiteral("Morning Tide"), QStringLiteral("Café Noir")};
        server.accentedTitle = QStringLiteral("Café Noir");
        server.hasCovers = true;
        server.nextRunOffline = bool(m_network);
        const test::SupysonicServer::Track gained{QStringLiteral("C/Three/01.mp3"), QStringLiteral("New Arrival"),
                                                  QStringLiteral("Cy"), QStringLiteral("Three"), 1, 2024, true, 40};
        for (const auto& track : tracks)
            if (track.album == server.albumTitle)
                server.albumFiles << QDir(supysonic.libraryPath()).filePath(track.file);
        // The second server the user adds and switches to while the album's downloads wait;
        // beside the first where the program runs on a host of its own.
        if (m_network)
            test::FakeHttpServer::setListenAddress(QString::fromLatin1(kServerAddress));
        JourneyJellyfin jellyfin(QStringLiteral("bo"), QStringLiteral("jelly pass"));
        test::FakeHttpServer::setListenAddress(QStringLiteral("127.0.0.1"));
        QVERIFY(jellyfin.ready);
        server.otherKindEntry = QStringLiteral("Jellyfin");
        server.otherUrl = jellyfin.fake.baseUrl();
        server.otherUsername = jellyfin.fake.username;
        server.otherPassword = jellyfin.fake.password;
        runJourney(server, QStringLiteral("supysonic"), [&] { supysonic.stop(); return true; },
                   [&](JourneyServer& next, const QString& run) {
                       if (run == QLatin1String("switchedRun"))
                           return supysonic.restart({}, next.username, next.password);
                       next.titles << gained.title;
                       next.gainedAlbum = gained.album;
                       next.gainedTitles = {gained.title};
                       return supysonic.restart({gained}, next.username, next.password);
                   });
        // The downloads asked their own server, never the one switched to.
        for (const test::RecordedRequest& request : jellyfin.fake.http().requests())
            QVERIFY2(!request.path.startsWith(QLatin1String("/Audio/")), qPrintable(request.path));
    }

    void againstJellyfin()
    {
        JourneyJellyfin jellyfin(QStringLiteral("ann"), QStringLiteral("jelly pass"));
        QVERIFY(jellyfin.ready);

        JourneyServer server;
        server.kindEntry = QStringLiteral("Jellyfin");
        server.url = jellyfin.fake.baseUrl();
        server.username = jellyfin.fake.username;
        server.password = jellyfin.fake.password;
        server.titles = {QStringLiteral("Song 1"), QStringLiteral("Song 2"), QStringLiteral("Song 3")};
        server.albumTitle = QStringLiteral("Album 1");
        server.albumSongs = {QStringLiteral("Song 1"), QStringLiteral("Song 3")};
        server.hasCovers = true;
        runJourney(server, QStringLiteral("jellyfin"));
        QVERIFY2(jellyfin.fake.problems().isEmpty(), qPrintable(jellyfin.fake.problems().join(QLatin1Char('\n'))));
    }
};

int main(int argc, char** argv)
{
    // The program's own names, so every start shares one profile layout.
    QCoreApplication::setOrganizationName(QStringLiteral("Velorin"));
    QCoreApplication::setApplicationName(QStringLiteral("Velorin"));
    if (argc >= 4 && QString::fromLocal8Bit(argv[1]) == test::kJourneyRunArgument) {
        QApplication app(argc, argv);
        test::JourneyRun run(QString::fromLocal8Bit(argv[2]));
        // the program name and the run's test function
        char* runArguments[] = {argv[0], argv[3]};
        return QTest::qExec(&run, 2, runArguments);
    }
    if (!qEnvironmentVariableIsSet(kHostVariable)) {
        // Outside: make the two hosts, run this program again in the servers' one, remove them.
        QCoreApplication outside(argc, argv);
        const test::VethLan lan(QStringLiteral("js"), QString::fromLatin1(kGateway) + QStringLiteral("/24"), QStringLiteral("jh"),
                                QStringLiteral("10.62.0.2/24"), {});
        QString why = lan.create();
        if (why.isEmpty())
            test::runCommand({"ip", "-n", lan.a.ns, "addr", "add", QString::fromLatin1(kServerAddress) + QStringLiteral("/32"),
                              "dev", "lo"},
                             nullptr, &why);
        if (why.isEmpty()) {
            const int code = test::rerunInNamespace(lan.a.ns, {QString::fromLatin1(kHostVariable) + QLatin1Char('=') + lan.b.ns},
                                                    argc, argv, 880000);
            lan.remove();
            return code;
        }
        lan.remove();
        qWarning("network namespaces unavailable (%s): the journeys run without an offline start", qPrintable(why));
    }
    QGuiApplication app(argc, argv);
    TestFirstRunJourney test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_first_run_journey.moc"
