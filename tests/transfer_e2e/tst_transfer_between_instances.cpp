// Two instances on 127.0.0.1, each a process with a profile of its own: this one signs in to a
// real supysonic and sends its server; the other (this binary again, as "--receiver <root>")
// accepts, restores the server into its profile, and copies the library with the credentials
// it was sent. The receiver keeps its own device identity.
#include "integration_supysonic/supysonic_server.h"
#include "server_sync/real_client_fixture.h"
#include "transfer/transfer_peers.h"

#include "base/app_paths.h"
#include "base/network_state.h"
#include "settings/global_settings.h"
#include "settings/secret_box.h"
#include "database/schema.h"
#include "model/app_localizations.h"
#include "server/config/music_server_settings.h"
#include "server/music_service.h"
#include "server/music_service_manager.h"
#include "server/config/server_config_list.h"
#include "server/signin/sign_in.h"
#include "server/subsonic/subsonic_factories.h"
#include "server/sync/library_sync.h"
#include "server/sync/library_sync_service.h"
#include "settings/preference_store.h"
#include "support/run_task.h"
#include "transfer/transfer_payload.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <cstdio>

using namespace velorin;
using namespace velorin::test;

namespace {

const QString kReceiverArgument = QStringLiteral("--receiver");
const QString kPassword = QStringLiteral("tränsfer pw 夏");

void say(const QString& line)
{
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
    qInfo("receiver: %s", qPrintable(line));
}

QCoro::Task<> restoreAndSync(QString text)
{
    say(QStringLiteral("received"));
    try {
        const ReceivedTransfer received = ReceivedTransfer::read(text);
        restoreReceivedServers(musicServiceManager(), received.servers);
        const auto current = currentServerInConfig(*musicServiceManager().configuration());
        say(QStringLiteral("restored %1 %2").arg(received.servers.size()).arg(current ? current->hosts.first().url : QString()));
        // signs in with what it was sent, as the program does when a server becomes current
        const std::shared_ptr<MusicService> client = musicServiceManager().currentMusicServer();
        say(QStringLiteral("signed in %1").arg(client && co_await client->login() ? 1 : 0));
        co_await syncLibrary(librarySyncService(), nullptr, true);
        const auto rows = co_await appDatabase()->rawQuery(QStringLiteral("SELECT count(*) AS n FROM song"));
        say(QStringLiteral("songs %1").arg(rows.first().value(QStringLiteral("n")).toLongLong()));
        say(QStringLiteral("identity %1").arg(musicServiceManager().configuration()->deviceId));
        QCoreApplication::exit(0);
    } catch (const std::exception& e) {
        say(QStringLiteral("error %1").arg(QString::fromUtf8(e.what())));
        QCoreApplication::exit(1);
    }
}

// The receiving instance: its own profile under `root`, its own identity, no server yet.
int runReceiver(const QString& root)
{
    setAppLocale(QLocale(QStringLiteral("en")));
    QStandardPaths::setTestModeEnabled(true);
    QDir(root).mkpath(QStringLiteral("support"));
    QDir(root).mkpath(QStringLiteral("temp"));
    AppPaths::setRootOverride(root);
    PreferenceStore::instance().open(QDir(root).filePath(QStringLiteral("support/preferences.json")));
    runTask(SecretBox::instance().open());
    GlobalSettings::instance().reset();
    NetworkState::instance().setOfflineMode(false);
    NetworkState::instance().onConnectivityChanged({ConnectivityType::ethernet});
    setAppDatabase(runTask(openDatabase()));
    registerSubsonicFamilyFactories();
    MusicServiceConfig::Identity identity{QStringLiteral("receiver-device"), QStringLiteral("Velorin"), QStringLiteral("1.0.0"),
                                          QStringLiteral("pc"), QStringLiteral("Linux"), QStringLiteral("pc")};
    // as the program keeps it: one configuration, saved to the store on every change
    auto config = std::make_shared<MusicServiceConfig>(identity, std::nullopt, std::vector<std::shared_ptr<ServerConfig>>{});
    setMusicServerConfig(config);
    config->onChanged = saveServerConfigs;
    musicServiceManager().loadConfig(*config);

    TransferReceiverOptions options;
    options.lanAddress = [] { return std::optional(QHostAddress(QHostAddress::LocalHost)); };
    std::optional<QCoro::Task<>> work;
    TransferReceiver receiver([&](const QString& text) { work.emplace(restoreAndSync(text)); }, options,
                              helloNamed(QStringLiteral("QuietRiver")));
    bool announced = false;
    QObject::connect(&receiver, &TransferReceiver::changed, [&] {
        if (!announced && !receiver.address().isEmpty()) {
            announced = true;
            say(QStringLiteral("address ") + receiver.address());
        }
        if (receiver.pendingPeerCode()) {
            say(QStringLiteral("pending %1 %2").arg(*receiver.pendingPeerName(), receiver.pendingVerificationCode()));
            receiver.acceptTransfer();
        }
    });
    receiver.startTransferReceiver();
    if (!announced && !receiver.address().isEmpty()) {
        announced = true;
        say(QStringLiteral("address ") + receiver.address());
    }
    QTimer::singleShot(240000, [] {
        say(QStringLiteral("error timed out"));
        QCoreApplication::exit(2);
    });
    const int code = QCoreApplication::exec();
    PreferenceStore::instance().close();
    setAppDatabase(nullptr);
    return code;
}

// The child's stdout, line by line as it comes.
class ChildLines : public QObject {
public:
    explicit ChildLines(QProcess& child) : m_child(child)
    {
        connect(&child, &QProcess::readyReadStandardOutput, this, [this] {
            m_buffer += m_child.readAllStandardOutput();
            int end;
            while ((end = m_buffer.indexOf('\n')) >= 0) {
                lines << QString::fromUtf8(m_buffer.left(end));
                m_buffer.remove(0, end + 1);
            }
        });
    }
    // The rest of the first line that starts with `prefix` and a space, if any came.
    std::optional<QString> value(const QString& prefix) const
    {
        for (const QString& line : lines)
            if (line.startsWith(prefix + QLatin1Char(' ')))
                return line.mid(prefix.size() + 1);
        return std::nullopt;
    }
    QStringList lines;

private:
    QProcess& m_child;
    QByteArray m_buffer;
};

} // namespace

class TestTransferBetweenInstances : public QObject {
    Q_OBJECT

private slots:
    void aSentServerSignsInAndSyncsOnTheOtherInstance()
    {
        setAppLocale(QLocale(QStringLiteral("en")));
        QList<SupysonicServer::Track> tracks;
        for (int n = 0; n < 8; ++n)
            tracks.append({QStringLiteral("Artist %1/Album %1/%2.mp3").arg(n / 4).arg(n), QStringLiteral("Song %1").arg(n),
                           QStringLiteral("Artist %1").arg(n / 4), QStringLiteral("Album %1").arg(n / 4), n % 4 + 1});
        SupysonicServer supysonic;
        QVERIFY2(supysonic.start(tracks, QStringLiteral("ann"), kPassword), qPrintable(supysonic.error()));

        // the sending instance signs in as a user would
        FirstStartFixture sending;
        SignInModel model;
        model.serverType = MusicServerType::subsonic;
        SignInArgs args;
        args.address = supysonic.baseUrl();
        args.username = QStringLiteral("ann");
        args.password = kPassword;
        runTask(signIn(model, args), 30000);
        QCOMPARE(model.loginState(), LoginState::success);
        const auto servers = serverConfigList(*musicServiceManager().configuration());
        QCOMPARE(servers.size(), 1);

        QTemporaryDir receiverRoot;
        QProcess child;
        child.setProgram(QCoreApplication::applicationFilePath());
        child.setArguments({kReceiverArgument, receiverRoot.path()});
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        ChildLines out(child);
        child.start();
        const auto stopChild = qScopeGuard([&] {
            if (child.state() != QProcess::NotRunning) {
                child.kill();
                child.waitForFinished(5000);
            }
        });
        QTRY_VERIFY_WITH_TIMEOUT(out.value(QStringLiteral("address")) || child.state() == QProcess::NotRunning, 30000);
        const QString url = out.value(QStringLiteral("address")).value_or(QString());
        QVERIFY2(url.startsWith(QStringLiteral("http://127.0.0.1:")), qPrintable(out.lines.join('\n')));

        TransferSender sender(helloNamed(QStringLiteral("BraveTiger")));
        sender.setPollIntervalMs(50);
        const TransferProbe probe = runTask(sender.probeTransferTarget(url));
        QVERIFY(!probe.state);
        QCOMPARE(probe.friendlyName, QStringLiteral("QuietRiver"));
        const auto pairing = runTask(sender.requestPairingCode(url));
        QVERIFY(pairing);
        Running<DataTransferState> poll(sender.pollPairingCode(url, *pairing, 600));
        QTRY_VERIFY_WITH_TIMEOUT(poll.result.has_value(), 60000);
        QCOMPARE(*poll.result, DataTransferState::idle);
        // both screens showed the same six digits
        QCOMPARE(out.value(QStringLiteral("pending")),
                 QStringLiteral("BraveTiger ") + sender.verificationCode());

        const QByteArray payload = buildTransferPayload(std::nullopt, servers, {servers.first()->id()});
        QVERIFY(runTask(sender.postTransferData(url, *pairing, payload), 30000));

        QTRY_VERIFY_WITH_TIMEOUT(child.state() == QProcess::NotRunning, 200000);
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, qPrintable(out.lines.join('\n')));
        QCOMPARE(out.value(QStringLiteral("restored")), QStringLiteral("1 ") + servers.first()->hosts.first().url);
        QCOMPARE(out.value(QStringLiteral("signed in")), QStringLiteral("1"));
        QCOMPARE(out.value(QStringLiteral("songs")), QString::number(tracks.size()));
        QCOMPARE(out.value(QStringLiteral("identity")), QStringLiteral("receiver-device"));

        // the receiver's profile keeps the server, and its password not in clear
        QFile stored(QDir(receiverRoot.path()).filePath(QStringLiteral("support/preferences.json")));
        QVERIFY(stored.open(QIODevice::ReadOnly));
        const QByteArray text = stored.readAll();
        QVERIFY(text.contains("music_server"));
        QVERIFY(!text.contains(kPassword.toUtf8()));
        QVERIFY(!text.contains("dev123"));
    }
};

int main(int argc, char** argv)
{
    for (int i = 1; i + 1 < argc; ++i) {
        if (QString::fromLocal8Bit(argv[i]) == kReceiverArgument) {
            QGuiApplication app(argc, argv);
            return runReceiver(QString::fromLocal8Bit(argv[i + 1]));
        }
    }
    QGuiApplication app(argc, argv);
    TestTransferBetweenInstances test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_transfer_between_instances.moc"
