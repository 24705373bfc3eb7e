// A new user's first run through the program's own window: sign in from the chooser, wait for
// the library, browse, play, pause, open the now-playing page and quit; then a second start on
// the same profile. Each start is a process of its own (this binary again), as the program's
// objects are one per process; the server runs here.
#include "journey_run.h"
#include "journey_server.h"

#include "app_startup/startup_fixture.h"
#include "fakes/jellyfin/media_browser_fake.h"
#include "integration_supysonic/supysonic_server.h"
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

        QStringList runs{QStringLiteral("firstRun"), QStringLiteral("nextRun")};
        if (!server.otherUrl.isEmpty())
            runs << QStringLiteral("switchedRun");
        for (const QString& run : runs) {
            if (run != runs.first() && betweenRuns) {
                QVERIFY2(betweenRuns(server, run), "the server did not start again");
                QVERIFY(writeServer());
            }
            QProcess program;
            program.setProcessChannelMode(QProcess::ForwardedChannels);
            program.start(QCoreApplication::applicationFilePath(), {test::kJourneyRunArgument, folder, run});
            QVERIFY2(program.waitForStarted(10000), qPrintable(program.errorString()));
            // The server may live in this process: its event loop keeps turning meanwhile.
            const bool ended = test::waitUntil([&] {
                if (stopServer && QFile::exists(stopRequest)) {
                    QFile::remove(stopRequest);
                    QFile done(QDir(folder).filePath(test::kServerStoppedFile));
                    if (stopServer() && done.open(QIODevice::WriteOnly))
                        done.write("stopped");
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
        const test::SupysonicServer::Track gained{QStringLiteral("C/Three/01.mp3"), QStringLiteral("New Arrival"),
                                                  QStringLiteral("Cy"), QStringLiteral("Three"), 1, 2024, true, 40};
        for (const auto& track : tracks)
            if (track.album == server.albumTitle)
                server.albumFiles << QDir(supysonic.libraryPath()).filePath(track.file);
        // The second server the user adds and switches to while the album's downloads wait.
        JourneyJellyfin jellyfin(QStringLiteral("bo"), QStringLiteral("jelly pass"));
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
    QGuiApplication app(argc, argv);
    TestFirstRunJourney test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_first_run_journey.moc"
