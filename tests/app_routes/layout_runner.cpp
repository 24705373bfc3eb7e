#include "layout_runner.h"

#include "fake_network_manager.h"
#include "walk_library.h"

#include "fakes/audio_station/fake_dsm.h"
#include "fakes/plex/plex_account_fake.h"
#include "fakes/tls/tls_fake_server.h"
#include "support/fake_http_server.h"
#include "support/network_namespaces.h"
#include "support/run_task.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace velorin::test {

namespace {

// Set inside the test's own namespace: the renderer's namespace and interface, joined by ";".
const char* kLan = "VELORIN_WALK_LAN";
// Set for the runs when there is no renderer: why.
const char* kNoRenderer = "VELORIN_WALK_NO_RENDERER";
// The addresses of the servers the runner runs, for the runs.
const char* kServerUrl = "VELORIN_WALK_SERVER_URL";
const char* kSelfSignedUrl = "VELORIN_WALK_SELF_SIGNED_URL";
const char* kDiskStationUrl = "VELORIN_WALK_DISK_STATION_URL";
const char* kPlexAccountUrl = "VELORIN_WALK_PLEX_ACCOUNT_URL";
// Where a run keeps what it showed, for the runner's check.
const char* kSeenFile = "VELORIN_WALK_SEEN_FILE";

// The renderer's host and the test's, multicast routed out of each: nothing else is on the LAN.
VethLan walkLan()
{
    return VethLan(QStringLiteral("wr"), QStringLiteral("10.78.0.2/24"), QStringLiteral("wc"), QStringLiteral("10.78.0.1/24"),
                   {QStringLiteral("224.0.0.0/4")});
}

// Runs this binary again as `kInProgramArgument run` in `environment`, forwarding its output;
// false when it fails or outlives `timeoutMs`.
bool runInProgram(const QString& run, const QProcessEnvironment& environment, int timeoutMs, QString* error)
{
    QProcess program;
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.setProcessEnvironment(environment);
    QStringList arguments{kInProgramArgument, run};
    arguments << qEnvironmentVariable("VELORIN_WALK_ARGS").split(u';', Qt::SkipEmptyParts);
    program.start(QCoreApplication::applicationFilePath(), arguments);
    if (!program.waitForStarted(10000)) {
        *error = program.errorString();
        return false;
    }
    // the fakes belong to this process: its loop keeps turning meanwhile
    if (!waitUntil([&] { return program.state() == QProcess::NotRunning; }, timeoutMs)) {
        program.kill();
        program.waitForFinished(5000);
        *error = run + QStringLiteral(" did not end in time");
        return false;
    }
    if (program.exitStatus() != QProcess::NormalExit || program.exitCode() != 0) {
        *error = run + QStringLiteral(" failed (exit code %1)").arg(program.exitCode());
        return false;
    }
    return true;
}

QByteArray latestVersionFile()
{
    return QJsonDocument(QJsonObject{{QStringLiteral("version"), QString::fromLatin1(WalkFakes::kLatestVersion)},
                                     {QStringLiteral("build"), WalkFakes::kLatestBuild},
                                     {QStringLiteral("updateAt"), QStringLiteral("2030-01-01")},
                                     {QStringLiteral("list"), QJsonArray{QStringLiteral("歌词跟随歌曲")}},
                                     {QStringLiteral("enList"), QJsonArray{QString::fromLatin1(WalkFakes::kNote)}}})
        .toJson();
}

// Starts the server, the fakes and (on the test's LAN) the renderer, writes the profile, and
// runs the program's processes one after another.
class LayoutRunner : public QObject {
    Q_OBJECT

public:
    explicit LayoutRunner(LayoutRuns runs) : m_runs(std::move(runs)) {}

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        m_maker.route("GET", QStringLiteral("/latest_version.json"), FakeReply::json(latestVersionFile()));
        m_maker.route("GET", QStringLiteral("/quote"), FakeReply::json(QByteArray(R"({"hitokoto":"Walk on"})")));
        m_maker.setDefaultHandler([](const RecordedRequest&) { return FakeReply::withStatus(404); });
        const QString bus = m_network.start();
        QVERIFY2(bus.isEmpty(), qPrintable(bus));
        const QString kept = qEnvironmentVariable("VELORIN_WALK_PROFILE");
        if (!kept.isEmpty())
            QDir(kept).removeRecursively();
        QString error;
        QVERIFY2(prepareWalkProfile(m_server, kept.isEmpty() ? m_home.path() : kept, &error), qPrintable(error));
        // after the profile: it points the per-user folders of this process at it
        m_environment = QProcessEnvironment::systemEnvironment();
        m_environment.insert(QStringLiteral("VELORIN_UPDATE_URL"), m_maker.url(QStringLiteral("/latest_version.json")).toString());
        m_environment.insert(QStringLiteral("VELORIN_QUOTE_URL"), m_maker.url(QStringLiteral("/quote")).toString());
        m_environment.insert(QStringLiteral("VELORIN_SITE_URL"), m_maker.baseUrl());
        m_environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), m_network.busAddress());
        m_environment.insert(QString::fromLatin1(kServerUrl), m_server.baseUrl());
        const SelfSignedIdentity identity = makeSelfSignedIdentity(m_home.path(), QStringLiteral("walk-nas"));
        QVERIFY2(!identity.isNull(), "openssl made no certificate");
        m_selfSigned = std::make_unique<TlsFakeServer>(identity);
        m_environment.insert(QString::fromLatin1(kSelfSignedUrl), m_selfSigned->baseUrl() + u'/');
        m_diskStation.username = QString::fromLatin1(WalkLibrary::kUser);
        m_diskStation.password = QString::fromLatin1(WalkLibrary::kPassword);
        m_diskStation.otpCode = QStringLiteral("246810");
        m_diskStation.deviceName = QStringLiteral("walk");  // the profile's computer
        m_environment.insert(QString::fromLatin1(kDiskStationUrl), m_diskStation.baseUrl());
        // as the profile names the program and its computer
        m_plexAccount.identity.clientIdentifier = QStringLiteral("walk-device");
        m_plexAccount.identity.version = QStringLiteral("0.1.0");
        m_plexAccount.identity.device = QStringLiteral("walk");
        m_plexAccount.identity.deviceName = QStringLiteral("walk");
        m_plexAccount.login = QString::fromLatin1(WalkFakes::kPlexLogin);
        m_plexAccount.password = QString::fromLatin1(WalkLibrary::kPassword);
        // a server that does not answer: the choice is all the pass opens
        m_plexAccount.resources = {PlexAccountFake::serverResource(QString::fromLatin1(WalkFakes::kPlexServer), 9)};
        m_environment.insert(QString::fromLatin1(kPlexAccountUrl), m_plexAccount.baseUrl());
        const QString missing = startRenderer();
        if (!missing.isEmpty())
            m_environment.insert(QString::fromLatin1(kNoRenderer), missing);
    }

    void cleanupTestCase()
    {
        if (m_renderer.state() != QProcess::NotRunning) {
            m_renderer.kill();
            m_renderer.waitForFinished(10000);
        }
    }

    void runs_data()
    {
        QTest::addColumn<QString>("run");
        for (const QString& run : m_runs.runs)
            QTest::newRow(qPrintable(run)) << run;
    }

    void runs()
    {
        QFETCH(QString, run);
        QString error;
        QProcessEnvironment environment = m_environment;
        environment.insert(QString::fromLatin1(kSeenFile), seenFileOf(run));
        const bool ran = runInProgram(run, environment, 600000, &error);
        // what the servers' fakes found wrong in the program's requests
        const QStringList wrong = m_plexAccount.problems() + m_diskStation.problems();
        QVERIFY2(wrong.isEmpty(), qPrintable(QStringLiteral("the fakes were sent:\n") + wrong.join(u'\n')));
        QVERIFY2(ran, qPrintable(error));
    }

    // Everything the program should have shown in the runs, it showed.
    void everythingShown()
    {
        if (!m_runs.checkSeen)
            QSKIP("this test checks no list of what shows");
        if (qEnvironmentVariableIsSet("VELORIN_WALK_ARGS"))
            QSKIP("the runs ran only a part of their rows");
        SeenInWindow seen;
        for (const QString& run : m_runs.runs)
            seen.read(seenFileOf(run));
        const QStringList missing = m_runs.checkSeen(seen);
        QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("not shown in any run:\n") + missing.join(u'\n')));
    }

private:
    QString seenFileOf(const QString& run) const { return QDir(m_home.path()).filePath(run + QStringLiteral(".seen")); }

    // Empty when the renderer runs (or the test wants none); else why there is none.
    QString startRenderer()
    {
        if (!m_runs.renderer)
            return QStringLiteral("this test starts no renderer");
        if (!qEnvironmentVariableIsSet(kLan))
            return qEnvironmentVariable(kNoRenderer, QStringLiteral("no LAN of the test's own"));
        const QStringList lan = qEnvironmentVariable(kLan).split(u';');
        m_renderer.setProcessChannelMode(QProcess::MergedChannels);
        m_renderer.setStandardOutputFile(QDir(m_home.path()).filePath(QStringLiteral("renderer.out")));
        m_renderer.start(QStringLiteral("ip"),
                         {QStringLiteral("netns"), QStringLiteral("exec"), lan.value(0), QStringLiteral("gmediarender"),
                          QStringLiteral("-f"), QString::fromLatin1(WalkFakes::kRendererName), QStringLiteral("-u"),
                          QStringLiteral("velorin-walk-renderer-0001"), QStringLiteral("-I"), lan.value(1),
                          QStringLiteral("-p"), QStringLiteral("49494"), QStringLiteral("--gstout-audiopipe"),
                          QStringLiteral("fakesink sync=true")});
        if (!m_renderer.waitForStarted(10000))
            return QStringLiteral("gmediarender did not start: ") + m_renderer.errorString();
        return {};
    }

    LayoutRuns m_runs;
    QTemporaryDir m_home;
    SupysonicServer m_server;
    FakeHttpServer m_maker;
    FakeNetworkManager m_network;
    std::unique_ptr<TlsFakeServer> m_selfSigned;
    FakeDsm m_diskStation;
    PlexAccountFake m_plexAccount;
    QProcess m_renderer;
    QProcessEnvironment m_environment;
};

// Makes the test's LAN and runs this binary again inside it; -1 when the LAN cannot be made
// (kNoRenderer then says why).
int runOnOwnLan(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const VethLan lan = walkLan();
    const QString why = QStandardPaths::findExecutable(QStringLiteral("gmediarender")).isEmpty()
        ? QStringLiteral("gmediarender is not installed")
        : lan.create();
    if (!why.isEmpty()) {
        lan.remove();
        qputenv(kNoRenderer, why.toUtf8());
        return -1;
    }
    const int code = rerunInNamespace(lan.b.ns, {QStringLiteral("%1=%2;%3").arg(QString::fromLatin1(kLan), lan.a.ns, lan.a.dev)},
                                      argc, argv, 900000);
    // whatever the runs left on the LAN (the renderer, when the inner test died) goes with it
    for (const QString& ns : {lan.a.ns, lan.b.ns}) {
        QString pids;
        runCommand({QStringLiteral("ip"), QStringLiteral("netns"), QStringLiteral("pids"), ns}, &pids);
        for (const QString& pid : pids.split(u'\n', Qt::SkipEmptyParts))
            runCommand({QStringLiteral("kill"), QStringLiteral("-9"), pid.trimmed()});
    }
    lan.remove();
    return code;
}

} // namespace

QString WalkFakes::rendererMissing()
{
    return qEnvironmentVariable(kNoRenderer);
}

void WalkFakes::keepSeen(const SeenInWindow& seen)
{
    if (qEnvironmentVariableIsSet(kSeenFile))
        seen.write(qEnvironmentVariable(kSeenFile));
}

QString WalkFakes::serverUrl()
{
    return qEnvironmentVariable(kServerUrl);
}

QString WalkFakes::selfSignedServerUrl()
{
    return qEnvironmentVariable(kSelfSignedUrl);
}

QString WalkFakes::diskStationUrl()
{
    return qEnvironmentVariable(kDiskStationUrl);
}

QString WalkFakes::plexAccountUrl()
{
    return qEnvironmentVariable(kPlexAccountUrl);
}

int runLayouts(int argc, char** argv, const LayoutRuns& runs,
               const std::function<std::unique_ptr<QObject>(const QString& run)>& makeRunTest)
{
    // The program's own names, so every process shares one profile layout.
    QCoreApplication::setOrganizationName(QStringLiteral("Velorin"));
    QCoreApplication::setApplicationName(QStringLiteral("Velorin"));
    if (argc >= 3 && QString::fromLocal8Bit(argv[1]) == kInProgramArgument) {
        qputenv("LANG", "en_US.UTF-8");
        QApplication app(argc, argv);
        const std::unique_ptr<QObject> test = makeRunTest(QString::fromLocal8Bit(argv[2]));
        // the program name, and what follows the run (a test function or row to run)
        QList<char*> arguments{argv[0]};
        for (int i = 3; i < argc; ++i)
            arguments << argv[i];
        return QTest::qExec(test.get(), int(arguments.size()), arguments.data());
    }
    if (runs.renderer && !qEnvironmentVariableIsSet(kLan) && !qEnvironmentVariableIsSet(kNoRenderer)) {
        const int code = runOnOwnLan(argc, argv);
        if (code >= 0)
            return code;
    }
    QGuiApplication app(argc, argv);
    LayoutRunner runner(runs);
    return QTest::qExec(&runner, argc, argv);
}

} // namespace velorin::test

#include "layout_runner.moc"
