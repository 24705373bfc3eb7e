// Two instances of the program, each a process with a profile and a network namespace of its
// own, joined by a veth pair that carries carrier-grade NAT addresses, as some LANs hand out.
// The sending one has a real supysonic server. In the receiving window the user opens "Add by
// QR Code"; in the sending window the user types the shown address into the search box,
// switches the server on and presses Send. Both users compare the six digits and confirm them;
// the receiving user switches the received server on and saves it, and the receiving program
// signs in to it with what it was sent and copies the library. The receiver keeps its own
// device identity, and its stored profile holds the password only sealed.
#include "app_startup/startup_fixture.h"
#include "integration_supysonic/supysonic_server.h"
#include "journey/program_in_process.h"

#include "database/schema.h"
#include "server/config/music_service_config.h"
#include "server/music_service_manager.h"
#include "settings/secret_box.h"
#include "json_files.h"
#include "lan_run.h"
#include "support/network_namespaces.h"
#include "support/run_task.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace velorin;
using namespace velorin::test;

namespace {

const QString kRoleArgument = QStringLiteral("--role");
constexpr auto kInside = "VELORIN_TRANSFER_E2E_INSIDE";
constexpr auto kSkip = "VELORIN_TRANSFER_E2E_SKIP";
constexpr auto kReceiverNs = "VELORIN_TRANSFER_E2E_RNS";
const QString kSenderAddress = QStringLiteral("100.64.77.1");
const QString kReceiverAddress = QStringLiteral("100.64.77.2");
const QString kPassword = QStringLiteral("tränsfer pw 夏");
constexpr int kTracks = 6;

// The two LAN hosts, a default route out of each.
VethLan lan()
{
    return VethLan(QStringLiteral("ts"), kSenderAddress + QStringLiteral("/24"), QStringLiteral("tr"),
                   kReceiverAddress + QStringLiteral("/24"), {QStringLiteral("default")});
}

// What the other instance wrote into the shared folder, once it is there.
QJsonObject awaitJson(const QString& path, int timeoutMs)
{
    waitUntil([&] { return QFile::exists(path); }, timeoutMs);
    return readJson(path);
}

QString textOf(const QQuickItem* item) { return item ? item->property("text").toString() : QString(); }

bool visibleInWindow(const QQuickItem* item)
{
    if (!item || !item->isVisible() || !item->window())
        return false;
    const QRectF rect = WindowDriver::sceneRect(item);
    return rect.width() > 0 && rect.height() > 0 && QRectF(QPointF(0, 0), item->window()->size()).contains(rect.center());
}

qint64 songCount()
{
    if (!appDatabase())
        return -1;
    return runTask(appDatabase()->rawQuery(QStringLiteral("SELECT count(*) AS n FROM song"))).first().value("n").toLongLong();
}

} // namespace

// One instance's part, in a process of its own: "receiver" or "sender".
class InstanceRun : public QObject {
    Q_OBJECT
public:
    InstanceRun(QString role, QString folder) : m_role(std::move(role)), m_folder(std::move(folder)) {}

private slots:
    void initTestCase()
    {
        m_fixture = std::make_unique<StartupFixture>();
        if (m_role == QLatin1String("sender")) {
            const QJsonObject server = readJson(shared("server.json"));
            runTask(SecretBox::instance().open());
            m_fixture->store(QStringLiteral("music_server"),
                             SupysonicServer::musicServerRecord(server["url"].toString(), server["username"].toString(),
                                                                server["password"].toString()));
        }
        m_program = std::make_unique<ProgramInProcess>();
        QVERIFY2(m_program->start(), "the main window did not show");
    }

    void cleanupTestCase()
    {
        m_program.reset();
        m_fixture.reset();
    }

    void transfer()
    {
        if (m_role == QLatin1String("receiver"))
            receive();
        else
            send();
    }

private:
    QString shared(const QString& name) const { return QDir(m_folder).filePath(name); }

    void shot(const QString& name)
    {
        const QString dir = QDir(qEnvironmentVariable("VELORIN_BUILD_DIR", QDir::tempPath())).filePath(QStringLiteral("transfer-shots"));
        QDir().mkpath(dir);
        processEvents(300);
        m_program->driver.savePng(QDir(dir).filePath(m_role + QLatin1Char('-') + name + QStringLiteral(".png")));
    }

    QQuickItem* visible(const QString& objectName, int timeoutMs = 30000)
    {
        QQuickItem* item = nullptr;
        waitUntil([&] {
            item = m_program->driver.find(objectName, true);
            return visibleInWindow(item);
        }, timeoutMs);
        return visibleInWindow(item) ? item : nullptr;
    }

    // The six digits the other instance showed, and whether they are the ones shown here.
    bool digitsMatch(const QString& mine)
    {
        writeJson(shared(m_role + QStringLiteral("-digits.json")), {{"digits", mine}});
        const QString other = m_role == QLatin1String("receiver") ? QStringLiteral("sender") : QStringLiteral("receiver");
        const QString theirs = awaitJson(shared(other + QStringLiteral("-digits.json")), 120000)["digits"].toString();
        return !mine.isEmpty() && mine == theirs;
    }

    void receive()
    {
        WindowDriver& d = m_program->driver;
        // A new install: the server chooser, whose last entry turns this one into a receiver.
        QQuickItem* qr = visible(QStringLiteral("addByQrCode"));
        QVERIFY2(qr, "the server chooser shows no \"Add by QR Code\"");
        d.pointAndClick(qr);
        QVERIFY(waitUntil([&] { return textOf(visible(QStringLiteral("addressText"))).startsWith(QStringLiteral("http://")); }, 30000));
        const QString address = textOf(d.find(QStringLiteral("addressText")));
        // the CGNAT address of its LAN, found by the program itself
        QVERIFY2(address.startsWith(QStringLiteral("http://") + kReceiverAddress + QLatin1Char(':')), qPrintable(address));
        shot(QStringLiteral("1-qr"));
        writeJson(shared(QStringLiteral("address.json")), {{"address", address}});

        QVERIFY2(visible(QStringLiteral("consentLayer"), 120000), "no sender asked");
        QVERIFY(waitUntil([&] { return textOf(d.find(QStringLiteral("consentCheck"))).size() >= 7; }));
        const QString digits = textOf(d.find(QStringLiteral("consentCheck"))).right(7).remove(QLatin1Char(' '));
        shot(QStringLiteral("2-consent"));
        QVERIFY2(digitsMatch(digits), qPrintable(QStringLiteral("the digits differ: ") + digits));
        d.pointAndClick(d.get(QStringLiteral("acceptButton")));

        QVERIFY2(visible(QStringLiteral("dataTransferPage"), 120000), "nothing arrived");
        QVERIFY(waitUntil([&] { return textOf(visible(QStringLiteral("pageTitle"))) == QStringLiteral("Receive Data"); }));
        QQuickItem* subtitle = visible(QStringLiteral("transferServer_0Subtitle"));
        QVERIFY(subtitle);
        const QString server = textOf(subtitle);
        shot(QStringLiteral("3-received"));
        d.pointAndClick(d.get(QStringLiteral("transferServer_0")));
        d.waitForFrame();
        QQuickItem* save = d.get(QStringLiteral("transferAction"));
        QVERIFY(waitUntil([&] { return save->isEnabled(); }));
        d.pointAndClick(save);

        // The program signs in with what it was sent and copies the library.
        const bool copied = waitUntil([] { return songCount() == kTracks; }, 180000);
        shot(QStringLiteral("4-saved"));
        QVERIFY2(copied, qPrintable(QStringLiteral("songs: %1").arg(songCount())));
        QFile stored(m_fixture->preferencesPath());
        QVERIFY(stored.open(QIODevice::ReadOnly));
        const QByteArray profile = stored.readAll();
        QVERIFY(profile.contains("music_server"));
        QVERIFY(!profile.contains(kPassword.toUtf8()));
        writeJson(shared(QStringLiteral("receiver-done.json")),
                  {{"server", server}, {"deviceId", musicServiceManager().configuration()->deviceId}});
    }

    void send()
    {
        WindowDriver& d = m_program->driver;
        QVERIFY2(waitUntil([] { return songCount() == kTracks; }, 180000), "the sending instance has no library");
        const QString address = awaitJson(shared(QStringLiteral("address.json")), 120000)["address"].toString();
        QVERIFY2(!address.isEmpty(), "the receiving instance showed no address");
        QQuickItem* box = visible(QStringLiteral("mainSearchBox"));
        QVERIFY(box);
        d.pointAndClick(box);
        QVERIFY(waitUntil([&] { return box->hasActiveFocus(); }));
        d.typeText(address);
        d.pressKey(Qt::Key_Return);

        QVERIFY2(visible(QStringLiteral("dataTransferPage")), "the send page did not open");
        QVERIFY(waitUntil([&] { return textOf(visible(QStringLiteral("pageTitle"))) == QStringLiteral("Send Data"); }));
        d.waitForFrame();
        d.pointAndClick(d.get(QStringLiteral("transferServer_0")));
        d.waitForFrame();
        QQuickItem* send = d.get(QStringLiteral("transferAction"));
        QVERIFY(waitUntil([&] { return send->isEnabled(); }));
        shot(QStringLiteral("1-send"));
        d.pointAndClick(send);

        QQuickItem* digits = visible(QStringLiteral("transferVerificationDigits"), 120000);
        QVERIFY2(digits, "no digits to compare");
        shot(QStringLiteral("2-digits"));
        QVERIFY(digitsMatch(textOf(digits).remove(QLatin1Char(' '))));
        d.pointAndClick(d.get(QStringLiteral("confirmDigits")));
        // Sent: the page closes itself.
        QVERIFY2(waitUntil([&] { return !d.find(QStringLiteral("dataTransferPage"), true); }, 120000), "the send did not end");
        shot(QStringLiteral("3-sent"));
        writeJson(shared(QStringLiteral("sender-done.json")), {{"deviceId", musicServiceManager().configuration()->deviceId}});
    }

    QString m_role;
    QString m_folder;
    std::unique_ptr<StartupFixture> m_fixture;
    std::unique_ptr<ProgramInProcess> m_program;
};

class TestTransferBetweenInstances : public QObject {
    Q_OBJECT

    // This binary again as one instance; the receiver in its own namespace.
    static void startInstance(QProcess& process, const QString& role, const QString& folder)
    {
        QStringList command;
        if (role == QLatin1String("receiver"))
            command << QStringLiteral("ip") << QStringLiteral("netns") << QStringLiteral("exec") << qEnvironmentVariable(kReceiverNs);
        // each with a session bus of its own, reachable from its namespace
        if (!QStandardPaths::findExecutable(QStringLiteral("dbus-run-session")).isEmpty())
            command << QStringLiteral("dbus-run-session") << QStringLiteral("--");
        command << QCoreApplication::applicationFilePath() << kRoleArgument << role << folder;
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.start(command.first(), command.mid(1));
    }

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsSet(kSkip))
            QSKIP(qPrintable(QStringLiteral("network namespaces unavailable: ") + qEnvironmentVariable(kSkip)));
    }

    void aServerSentFromOneWindowIsSavedAndSyncedInTheOther()
    {
        QList<SupysonicServer::Track> tracks;
        for (int n = 0; n < kTracks; ++n)
            tracks.append({QStringLiteral("Artist %1/Album %1/%2.mp3").arg(n / 3).arg(n), QStringLiteral("Song %1").arg(n),
                           QStringLiteral("Artist %1").arg(n / 3), QStringLiteral("Album %1").arg(n / 3), n % 3 + 1, 0, false, 1, {}});
        SupysonicServer supysonic;
        supysonic.setHost(kSenderAddress);
        QVERIFY2(supysonic.start(tracks, QStringLiteral("ann"), kPassword), qPrintable(supysonic.error()));

        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        writeJson(folder.filePath(QStringLiteral("server.json")),
                  {{"url", supysonic.baseUrl()}, {"username", "ann"}, {"password", kPassword}});
        qputenv("LANG", "en_US.UTF-8");
        QProcess receiver;
        QProcess sender;
        const auto stop = qScopeGuard([&] {
            for (QProcess* p : {&receiver, &sender})
                if (p->state() != QProcess::NotRunning) {
                    p->kill();
                    p->waitForFinished(5000);
                }
        });
        startInstance(receiver, QStringLiteral("receiver"), folder.path());
        startInstance(sender, QStringLiteral("sender"), folder.path());
        QVERIFY(receiver.waitForStarted(10000) && sender.waitForStarted(10000));
        QVERIFY(waitUntil([&] { return receiver.state() == QProcess::NotRunning && sender.state() == QProcess::NotRunning; },
                          540000));
        QFile::remove(folder.filePath(QStringLiteral("server.json"))); // it holds the password
        QVERIFY2(sender.exitStatus() == QProcess::NormalExit && sender.exitCode() == 0, "the sending instance failed");
        QVERIFY2(receiver.exitStatus() == QProcess::NormalExit && receiver.exitCode() == 0, "the receiving instance failed");

        const QJsonObject received = readJson(folder.filePath(QStringLiteral("receiver-done.json")));
        const QJsonObject sent = readJson(folder.filePath(QStringLiteral("sender-done.json")));
        // what the receiving user was shown before saving: where the server is, and as whom
        QCOMPARE(received["server"].toString(), supysonic.baseUrl() + QStringLiteral(" · ann"));
        QVERIFY(!received["deviceId"].toString().isEmpty());
        QVERIFY(received["deviceId"].toString() != sent["deviceId"].toString());
    }
};

int main(int argc, char** argv)
{
    QCoreApplication::setOrganizationName(QStringLiteral("Velorin"));
    QCoreApplication::setApplicationName(QStringLiteral("Velorin"));
    for (int i = 1; i + 2 < argc; ++i) {
        if (QString::fromLocal8Bit(argv[i]) == kRoleArgument) {
            QApplication app(argc, argv);
            InstanceRun instance(QString::fromLocal8Bit(argv[i + 1]), QString::fromLocal8Bit(argv[i + 2]));
            char* runArguments[] = {argv[0]};
            return QTest::qExec(&instance, 1, runArguments);
        }
    }
    // The test itself runs in the sender's namespace, where its server listens.
    const LanRun run{kInside, kSkip, lan, nullptr, [](const VethLan& hosts) { return hosts.a.ns; },
                     [](const VethLan& hosts) { return QStringList{QStringLiteral("%1=%2").arg(kReceiverNs, hosts.b.ns)}; }};
    return runOnLan(argc, argv, run, [&] {
        QGuiApplication app(argc, argv);
        TestTransferBetweenInstances test;
        return QTest::qExec(&test, argc, argv);
    });
}

#include "tst_transfer_between_instances.moc"
