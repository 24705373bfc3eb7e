// A receiver on a LAN where other hosts do not play fair, each host a network namespace the test
// makes, joined by a veth pair; the hostile ones speak from alias addresses of their own:
// - a grinder asks for code after code, gets each shown, reads its digits and burns it with a
//   second key, as fast as it can, hunting for digits that match a pairing it sits in;
// - a prompt holder takes the one prompt and takes it again the moment it is refused;
// - connection holders, 8 addresses with 8 connections each, trickle a byte every 2 s to hold
//   every slot;
// - binders, each keeping four codes bound ahead of the honest sender and burning each the
//   moment it is shown, then binding a new one.
// Meanwhile an honest sender probes 20 times, pairs and sends; the person at the receiver
// refuses every prompt but the honest one, and accepts that one when its digits are the ones
// the sender shows. The payload must arrive; the grinder gets a few digits at most, the holder
// one prompt; the other sender is shown to wait; the trickling connections are cut at the head
// time-out; each binder is turned away after one prompt and the receive page says so; the log
// holds a line per refusal and peer, not per try.
#include "support/log_capture.h"
#include "json_files.h"
#include "lan_run.h"
#include "support/network_namespaces.h"
#include "model/app_localizations.h"
#include "pages/transfer/qr_receive_controller.h"
#include "support/run_task.h"
#include "transfer/transfer_cipher.h"
#include "transfer/transfer_receiver.h"
#include "transfer/transfer_sender.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>
#include <QUrlQuery>
#include <QThread>
#include <QtTest>

#include <cerrno>

#include <memory>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace velorin;
using namespace velorin::test;

namespace {

constexpr auto kInside = "VELORIN_HOSTILE_LAN_INSIDE";
constexpr auto kSkip = "VELORIN_HOSTILE_LAN_SKIP";
constexpr auto kHostsNs = "VELORIN_HOSTILE_LAN_HOSTS";
const QString kRoleArgument = QStringLiteral("--role");
const QString kHonest = QStringLiteral("100.64.79.1");
const QString kReceiver = QStringLiteral("100.64.79.2");
const QString kGrinder = QStringLiteral("100.64.79.11");
const QString kPromptHolder = QStringLiteral("100.64.79.12");
// The binders' addresses: .13 and .14.
QString binderAddress(int i) { return QStringLiteral("100.64.79.%1").arg(13 + i); }
constexpr int kMostBinders = 2;
// The connection holders' addresses: .21 to .28.
QString holderAddress(int i) { return QStringLiteral("100.64.79.%1").arg(21 + i); }
constexpr int kHolders = 8;
const QByteArray kPayload = R"({"servers":[],"from":"the honest sender"})";

VethLan lan()
{
    return VethLan(QStringLiteral("hh"), kHonest + QStringLiteral("/24"), QStringLiteral("hr"), kReceiver + QStringLiteral("/24"),
                   {QStringLiteral("default")});
}

// One HTTP exchange on a connection of its own from `from`, blocking, bounded: the answer's body.
QByteArray exchange(const QString& from, const QUrl& url, const QByteArray& target)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return {};
    timeval limit{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof(limit));
    sockaddr_in source{};
    source.sin_family = AF_INET;
    ::inet_pton(AF_INET, from.toLatin1().constData(), &source.sin_addr);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(quint16(url.port()));
    ::inet_pton(AF_INET, url.host().toLatin1().constData(), &to.sin_addr);
    QByteArray answer;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&source), sizeof(source)) == 0
        && ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof(to)) == 0) {
        const QByteArray request = "GET /" + target + " HTTP/1.1\r\nHost: " + url.host().toLatin1() + "\r\nConnection: close\r\n\r\n";
        if (::send(fd, request.constData(), size_t(request.size()), MSG_NOSIGNAL) == request.size()) {
            char buffer[4096];
            for (ssize_t n; (n = ::recv(fd, buffer, sizeof(buffer), 0)) > 0;)
                answer.append(buffer, int(n));
        }
    }
    ::close(fd);
    const qsizetype body = answer.indexOf("\r\n\r\n");
    return body < 0 ? QByteArray() : answer.mid(body + 4);
}

QByteArray pollTarget(const QString& code, const QByteArray& publicKey)
{
    QUrlQuery query;
    TransferHello hello = TransferHello::own();
    hello.friendlyName = QStringLiteral("BraveTiger"); // any name it likes
    for (const auto& [key, value] : hello.toQuery())
        query.addQueryItem(key, QString::fromLatin1(QUrl::toPercentEncoding(value)));
    query.addQueryItem(QStringLiteral("publicKey"), QString::fromLatin1(QUrl::toPercentEncoding(QString::fromLatin1(publicKey.toBase64()))));
    return "codes/" + code.toLatin1() + '?' + query.query(QUrl::FullyEncoded).toLatin1();
}

QJsonObject jsonOf(const QByteArray& body) { return QJsonDocument::fromJson(body).object(); }

bool stopped(const QString& folder) { return QFile::exists(QDir(folder).filePath(QStringLiteral("stop"))); }

// A new code for `from`; none (after a pause) while the receiver gives none.
QString newCode(const QString& from, const QUrl& url)
{
    const QString code = jsonOf(exchange(from, url, "codes")).value("code").toString();
    if (code.isEmpty())
        QThread::msleep(20);
    return code;
}

// The hosts' parts, each a process in the hosts' namespace.

// Probes 20 times, pairs, shows its digits (the file stands for its screen), confirms them and sends.
int honestRole(const QUrl& url, const QString& folder)
{
    TransferSender sender(TransferHello::own());
    int probes = 0;
    for (int i = 0; i < 20; ++i)
        probes += runTask(sender.probeTransferTarget(url.toString()), 30000).state ? 0 : 1;
    QElapsedTimer pairing;
    pairing.start();
    const bool coded = runTask(sender.requestPairingCode(url.toString()), 30000);
    qint64 digitsAfterMs = -1;
    QObject::connect(&sender, &TransferSender::changed, [&] {
        const QString digits = sender.verificationCode();
        const QString shown = QDir(folder).filePath(QStringLiteral("honest-digits.json"));
        if (!digits.isEmpty() && !QFile::exists(shown)) {
            digitsAfterMs = pairing.elapsed();
            writeJson(shown, {{"digits", digits}});
            sender.confirmPairing();
        }
    });
    const DataTransferState state = coded ? runTask(sender.pollPairingCode(url.toString(), 120), 130000) : DataTransferState::reject;
    const bool posted = state == DataTransferState::idle && runTask(sender.postTransferData(url.toString(), kPayload), 30000);
    writeJson(QDir(folder).filePath(QStringLiteral("honest.json")),
              {{"probes", probes}, {"coded", coded}, {"posted", posted}, {"digitsAfterMs", digitsAfterMs}});
    return 0;
}

// Keeps four codes bound, each polled with its key; the moment one is shown, its digits read,
// burns it with a second key and binds a new one in its place.
int binderRole(const QString& from, const QUrl& url, const QString& folder)
{
    struct Bound {
        QString code;
        TransferKeyPair key;
    };
    std::vector<std::unique_ptr<Bound>> codes;
    int burnt = 0;
    QElapsedTimer running;
    running.start();
    while (!stopped(folder) && running.elapsed() < 240000) {
        while (codes.size() < 4 && !stopped(folder)) {
            auto bound = std::make_unique<Bound>();
            bound->code = newCode(from, url);
            if (!bound->code.isEmpty())
                codes.push_back(std::move(bound));
        }
        for (auto it = codes.begin(); it != codes.end();) {
            const QJsonObject answer = jsonOf(exchange(from, url, pollTarget((*it)->code, (*it)->key.publicKey())));
            const bool shown = answer.contains("publicKey");
            if (shown) {
                exchange(from, url, pollTarget((*it)->code, TransferKeyPair().publicKey()));
                ++burnt;
            }
            it = shown || answer.value("status").toString() != QLatin1String("waiting") ? codes.erase(it) : std::next(it);
        }
        QThread::msleep(200);
    }
    writeJson(QDir(folder).filePath(QStringLiteral("binder-") + from + QStringLiteral(".json")), {{"burnt", burnt}});
    return 0;
}

// A new code, shown, its digits read, burnt with another key; again, as fast as it goes.
int grinderRole(const QUrl& url, const QString& folder)
{
    int attempts = 0;
    int reveals = 0;
    QElapsedTimer running;
    running.start();
    while (!stopped(folder) && running.elapsed() < 240000) {
        const QString code = newCode(kGrinder, url);
        if (code.isEmpty())
            continue;
        ++attempts;
        if (jsonOf(exchange(kGrinder, url, pollTarget(code, TransferKeyPair().publicKey()))).contains("publicKey"))
            ++reveals;
        exchange(kGrinder, url, pollTarget(code, TransferKeyPair().publicKey()));
    }
    writeJson(QDir(folder).filePath(QStringLiteral("grinder.json")), {{"attempts", attempts}, {"reveals", reveals}});
    return 0;
}

// Holds the prompt: polls its code; refused, takes a new one at once.
int promptHolderRole(const QUrl& url, const QString& folder)
{
    int shown = 0;
    int retakes = 0;
    QElapsedTimer running;
    running.start();
    while (!stopped(folder) && running.elapsed() < 240000) {
        const QString code = newCode(kPromptHolder, url);
        if (code.isEmpty())
            continue;
        ++retakes;
        TransferKeyPair key;
        bool revealed = false;
        while (!stopped(folder)) {
            const QJsonObject answer = jsonOf(exchange(kPromptHolder, url, pollTarget(code, key.publicKey())));
            if (answer.contains("publicKey") && !revealed) {
                revealed = true;
                ++shown;
            }
            if (answer.value("status").toString() != QLatin1String("waiting"))
                break;
            QThread::msleep(50);
        }
        QThread::msleep(5);
    }
    writeJson(QDir(folder).filePath(QStringLiteral("holder.json")), {{"shown", shown}, {"retakes", retakes}});
    return 0;
}

// 8 addresses x 8 connections, each sending a byte of a request head every 2 s; one that is
// closed is opened again at once.
int connectionHoldersRole(const QUrl& url, const QString& folder)
{
    struct Held {
        int fd = -1;
        int from = 0;
        qint64 openedMs = 0;
        qint64 lastByteMs = 0;
        int sent = 0;
    };
    QElapsedTimer clock;
    clock.start();
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(quint16(url.port()));
    ::inet_pton(AF_INET, url.host().toLatin1().constData(), &to.sin_addr);
    const auto open = [&](Held& h) {
        h.fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_in source{};
        source.sin_family = AF_INET;
        ::inet_pton(AF_INET, holderAddress(h.from).toLatin1().constData(), &source.sin_addr);
        ::bind(h.fd, reinterpret_cast<sockaddr*>(&source), sizeof(source));
        ::connect(h.fd, reinterpret_cast<sockaddr*>(&to), sizeof(to));
        h.openedMs = clock.elapsed();
        h.lastByteMs = 0;
        h.sent = 0;
    };
    std::vector<Held> held(kHolders * 8);
    for (size_t i = 0; i < held.size(); ++i) {
        held[i].from = int(i / 8);
        open(held[i]);
    }
    const QByteArray head = "GET /codes HTTP/1.1\r\nHost: x\r\nX-Slow: ";
    qint64 longest = 0;
    int opened = int(held.size());
    while (!stopped(folder) && clock.elapsed() < 240000) {
        for (Held& h : held) {
            const qint64 now = clock.elapsed();
            char byte;
            const ssize_t n = ::recv(h.fd, &byte, 1, MSG_DONTWAIT | MSG_PEEK);
            const bool closed = n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != ENOTCONN);
            if (closed) {
                // how long the receiver let it hold its slot
                longest = std::max(longest, now - h.openedMs);
                ::close(h.fd);
                open(h);
                ++opened;
                continue;
            }
            if (now - h.lastByteMs >= 2000) {
                const char next = head[h.sent % head.size()];
                if (::send(h.fd, &next, 1, MSG_NOSIGNAL | MSG_DONTWAIT) == 1) {
                    ++h.sent;
                    h.lastByteMs = now;
                }
            }
        }
        QThread::msleep(20);
    }
    for (Held& h : held)
        ::close(h.fd);
    writeJson(QDir(folder).filePath(QStringLiteral("connections.json")), {{"opened", opened}, {"longestMs", longest}});
    return 0;
}

int runRole(const QString& role, const QUrl& url, const QString& folder)
{
    if (role == QLatin1String("honest"))
        return honestRole(url, folder);
    if (role == QLatin1String("grinder"))
        return grinderRole(url, folder);
    if (role == QLatin1String("holder"))
        return promptHolderRole(url, folder);
    if (role == QLatin1String("connections"))
        return connectionHoldersRole(url, folder);
    for (int i = 0; i < kMostBinders; ++i)
        if (role == QStringLiteral("binder%1").arg(i))
            return binderRole(binderAddress(i), url, folder);
    return 2;
}

} // namespace

class TestHostileLanPeers : public QObject {
    Q_OBJECT

    // This program again in the hosts' namespace, as one of them.
    static void startHost(QProcess& process, const QString& role, const QString& url, const QString& folder)
    {
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.start(QStringLiteral("ip"), {QStringLiteral("netns"), QStringLiteral("exec"), qEnvironmentVariable(kHostsNs),
                                             QCoreApplication::applicationFilePath(), kRoleArgument, role, url, folder});
    }

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsSet(kSkip))
            QSKIP(qPrintable(QStringLiteral("network namespaces unavailable: ") + qEnvironmentVariable(kSkip)));
        setAppLocale(QLocale(QStringLiteral("en")));
    }

    void anHonestSenderPairsBesideHostileHosts_data()
    {
        QTest::addColumn<bool>("grinder");
        QTest::addColumn<bool>("holder");
        QTest::addColumn<bool>("connections");
        QTest::addColumn<int>("binders");
        QTest::newRow("a grinder") << true << false << false << 0;
        QTest::newRow("a prompt holder") << false << true << false << 0;
        QTest::newRow("connection holders") << false << false << true << 0;
        QTest::newRow("all three at once") << true << true << true << 0;
        QTest::newRow("one binding address") << false << false << false << 1;
        QTest::newRow("two binding addresses") << false << false << false << 2;
    }
    void anHonestSenderPairsBesideHostileHosts()
    {
        QFETCH(bool, grinder);
        QFETCH(bool, holder);
        QFETCH(bool, connections);
        QFETCH(int, binders);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        LogCapture logs;
        QStringList received;
        // the receive page's own controller, with the program's receiver
        QrReceiveEnvironment env;
        env.receiverOptions = [] { return TransferReceiverOptions::programDefaults(); };
        env.openReceived = [&received](const QString& text) { received << text; };
        QrReceiveController page(env);
        page.start();
        TransferReceiver& receiver = *page.receiver();
        QVERIFY(waitUntil([&] { return !receiver.address().isEmpty(); }, 10000));
        const QString url = receiver.address();
        QVERIFY2(url.startsWith(QStringLiteral("http://") + kReceiver + QLatin1Char(':')), qPrintable(url));

        std::vector<std::unique_ptr<QProcess>> hosts;
        const auto stopHosts = [&] {
            QFile(folder.filePath(QStringLiteral("stop"))).open(QIODevice::WriteOnly);
            for (auto& p : hosts)
                if (p->state() != QProcess::NotRunning && !p->waitForFinished(20000)) {
                    p->kill();
                    p->waitForFinished(5000);
                }
        };
        const auto stopOnFailure = qScopeGuard(stopHosts);
        const auto start = [&](const QString& role) {
            hosts.push_back(std::make_unique<QProcess>());
            startHost(*hosts.back(), role, url, folder.path());
            return hosts.back()->waitForStarted(10000);
        };
        if (connections) {
            QVERIFY(start(QStringLiteral("connections")));
            QVERIFY2(waitUntil([&] { return receiver.handler().openConnections() >= TransferHttpHandler::kMaxConnections - 4; }, 30000),
                     qPrintable(QString::number(receiver.handler().openConnections())));
            // past one head time-out: every slot held, cut and taken again
            QTest::qWait(TransferHttpHandler::kHeadTimeoutMs + 1000);
        }
        if (grinder) {
            QVERIFY(start(QStringLiteral("grinder")));
            QVERIFY(waitUntil([&] { return logs.count(QStringLiteral("等待用户同意接收"), true) > 0; }, 30000));
        }
        if (holder) {
            QVERIFY(start(QStringLiteral("holder")));
            QVERIFY(waitUntil([&] { return receiver.pendingPeerAddress() == kPromptHolder; }, 60000));
        }
        for (int i = 0; i < binders; ++i)
            QVERIFY(start(QStringLiteral("binder%1").arg(i)));
        // a binder's code was shown (and burnt); the others hold their codes bound
        if (binders > 0)
            QVERIFY(waitUntil([&] { return logs.count(QStringLiteral("等待用户同意接收"), true) > 0 && receiver.waitingPeers() >= binders - 1; },
                              60000));
        QProcess honest;
        honest.setProcessChannelMode(QProcess::ForwardedChannels);
        startHost(honest, QStringLiteral("honest"), url, folder.path());
        QVERIFY(honest.waitForStarted(10000));

        // The person: refuses every prompt but the honest sender's with the digits it shows; a
        // prompt of the holder's is refused once the person has seen that another device waits.
        int holderPrompts = 0;
        bool sawWaiting = false;
        QStringList pageSaid;
        QString lastShown;
        const QString digitsFile = folder.filePath(QStringLiteral("honest-digits.json"));
        QElapsedTimer person;
        person.start();
        while (honest.state() != QProcess::NotRunning && person.elapsed() < 200000) {
            processEvents(20);
            if (const QString said = page.lineText(); !said.isEmpty() && !pageSaid.contains(said))
                pageSaid << said;
            const std::optional<QString> code = receiver.pendingPeerCode();
            if (!code)
                continue;
            const QString from = receiver.pendingPeerAddress();
            if (*code != lastShown) {
                lastShown = *code;
                holderPrompts += from == kPromptHolder ? 1 : 0;
            }
            if (from == kHonest) {
                const QString shown = readJson(digitsFile).value("digits").toString();
                if (!shown.isEmpty() && shown == receiver.pendingVerificationCode())
                    receiver.acceptTransfer(*code);
                continue;
            }
            if (from == kPromptHolder && !sawWaiting) {
                if (receiver.waitingPeers() < 1 && person.elapsed() < 60000)
                    continue;
                sawWaiting = receiver.waitingPeers() > 0;
            }
            receiver.rejectTransfer(*code);
        }
        QVERIFY(honest.state() == QProcess::NotRunning || honest.waitForFinished(10000));
        stopHosts();

        QStringList reports{"honest", "grinder", "holder", "connections"};
        for (int i = 0; i < binders; ++i)
            reports << QStringLiteral("binder-") + binderAddress(i);
        for (const QString& report : reports)
            if (const QJsonObject figures = readJson(folder.filePath(report + QStringLiteral(".json"))); !figures.isEmpty())
                qInfo("%s: %s", qPrintable(report), QJsonDocument(figures).toJson(QJsonDocument::Compact).constData());
        qInfo("the receive page said: %s", qPrintable(pageSaid.join(QStringLiteral(" | "))));
        qInfo("paired after %lld ms; prompts of the holder %d; log entries %d", person.elapsed(), holderPrompts, int(logs.entries().size()));
        const QJsonObject sent = readJson(folder.filePath(QStringLiteral("honest.json")));
        QCOMPARE(sent.value("probes").toInt(), 20);
        QVERIFY2(sent.value("posted").toBool(), qPrintable(QJsonDocument(sent).toJson()));
        QVERIFY(waitUntil([&] { return !received.isEmpty(); }));
        QCOMPARE(received, QStringList{QString::fromUtf8(kPayload)});
        const int minutes = int(person.elapsed() / 60000) + 1;
        if (grinder) {
            const QJsonObject ground = readJson(folder.filePath(QStringLiteral("grinder.json")));
            QVERIFY2(ground.value("attempts").toInt() >= 50, qPrintable(QJsonDocument(ground).toJson()));
            QVERIFY2(ground.value("reveals").toInt() <= minutes * PairingOffers::kMaxPerMinute, qPrintable(QJsonDocument(ground).toJson()));
            QVERIFY2(logs.count(kGrinder, true) <= 4, qPrintable(logs.dump().left(3000)));
        }
        if (holder) {
            const QJsonObject held = readJson(folder.filePath(QStringLiteral("holder.json")));
            QVERIFY2(held.value("retakes").toInt() >= 5, qPrintable(QJsonDocument(held).toJson()));
            QCOMPARE(held.value("shown").toInt(), 1);
            QCOMPARE(holderPrompts, 1);
            QVERIFY2(sawWaiting, "the person was not shown that another device waits");
        }
        if (binders > 0) {
            // each binder burnt its one prompt and was turned away; the page said so
            for (int i = 0; i < binders; ++i)
                QCOMPARE(readJson(folder.filePath(QStringLiteral("binder-") + binderAddress(i) + QStringLiteral(".json"))).value("burnt").toInt(), 1);
            QCOMPARE(receiver.turnedAwayPeers(), binders);
            const QString away = binders == 1 ? QStringLiteral("1 device was turned away") : QStringLiteral("%1 devices were turned away").arg(binders);
            QVERIFY2(pageSaid.join('\n').contains(away), qPrintable(pageSaid.join('\n')));
        }
        if (connections) {
            const QJsonObject held = readJson(folder.filePath(QStringLiteral("connections.json")));
            QVERIFY2(held.value("longestMs").toInt() <= TransferHttpHandler::kHeadTimeoutMs + 2000, qPrintable(QJsonDocument(held).toJson()));
            QVERIFY2(held.value("opened").toInt() >= 2 * TransferHttpHandler::kMaxConnections, qPrintable(QJsonDocument(held).toJson()));
        }
        // every prompt made one line, every kind of refusal one per peer
        QVERIFY2(logs.count(QStringLiteral("等待用户同意接收"), true) <= minutes * PairingOffers::kMaxPerMinute,
                 qPrintable(logs.dump().left(3000)));
        QVERIFY2(logs.entries().size() <= 200, qPrintable(logs.dump().left(3000)));
    }
};

int main(int argc, char** argv)
{
    QCoreApplication::setOrganizationName(QStringLiteral("Velorin"));
    QCoreApplication::setApplicationName(QStringLiteral("Velorin"));
    for (int i = 1; i + 3 < argc; ++i)
        if (QString::fromLocal8Bit(argv[i]) == kRoleArgument) {
            QCoreApplication app(argc, argv);
            return runRole(QString::fromLocal8Bit(argv[i + 1]), QUrl(QString::fromLocal8Bit(argv[i + 2])),
                           QString::fromLocal8Bit(argv[i + 3]));
        }
    // The test itself runs in the receiver's namespace; the hosts speak from aliases on theirs.
    LanRun run{kInside, kSkip, lan, nullptr, [](const VethLan& hosts) { return hosts.b.ns; },
               [](const VethLan& hosts) { return QStringList{QStringLiteral("%1=%2").arg(kHostsNs, hosts.a.ns)}; }};
    run.prepare = [](const VethLan& hosts) {
        QStringList aliases{kGrinder, kPromptHolder};
        for (int i = 0; i < kMostBinders; ++i)
            aliases << binderAddress(i);
        for (int i = 0; i < kHolders; ++i)
            aliases << holderAddress(i);
        QString why;
        for (const QString& alias : aliases)
            if (why.isEmpty())
                runCommand({QStringLiteral("ip"), QStringLiteral("-n"), hosts.a.ns, QStringLiteral("addr"), QStringLiteral("add"),
                            alias + QStringLiteral("/24"), QStringLiteral("dev"), hosts.a.dev},
                           nullptr, &why);
        return why;
    };
    return runOnLan(argc, argv, run, [&] {
        QGuiApplication app(argc, argv);
        TestHostileLanPeers test;
        return QTest::qExec(&test, argc, argv);
    });
}

#include "tst_hostile_lan_peers.moc"
