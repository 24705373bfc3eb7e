// A receiver on a LAN where other hosts do not play fair, each host a network namespace the test
// makes, joined by a veth pair; the hostile ones speak from alias addresses of their own:
// - a grinder asks for code after code, gets each shown, reads its digits and burns it with a
//   second key, as fast as it can, hunting for digits that match a pairing it sits in;
// - a prompt holder takes the one prompt and takes it again the moment it is refused;
// - connection holders, 8 addresses with 8 connections each, trickle a byte every 2 s to hold
//   every slot;
// - binders, addresses each keeping four codes bound ahead of the honest sender and burning each
//   the moment it is shown, then binding a new one: 1 and 2 of them, and 8 and 32 with fresh
//   addresses for each of five honest senders in a row (those of the last one were turned away).
// Meanwhile an honest sender probes 20 times, pairs and sends; the person at the receiver
// refuses every prompt but the honest one, and accepts that one when its digits are the ones
// the sender shows; beside 8 and 32 binders the person asks about the honest sender from the
// page's list of waiting devices, where it is listed as its own screen says. The payload must
// arrive; the grinder gets a few digits at most, the holder one prompt; the other sender is
// shown to wait; the trickling connections are cut at the head time-out; each binder is turned
// away after one prompt at most, the receive page says so and, opened again, still does; the
// log holds a line per refusal and peer, not per try.
#include "support/log_capture.h"
#include "json_files.h"
#include "lan_run.h"
#include "support/network_namespaces.h"
#include "model/app_localizations.h"
#include "pages/transfer/qr_receive_controller.h"
#include "support/run_task.h"
#include "transfer/lan_address.h"
#include "transfer/transfer_cipher.h"
#include "transfer/transfer_receiver.h"
#include "transfer/transfer_sender.h"
#include "transfer/turned_away_peers.h"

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
// The binders' addresses, beside the LAN's own: 100.64.80.1 on, in a /22 the receiver reaches
// over the same link.
QString binderAddress(int i) { return QStringLiteral("100.64.%1.%2").arg(80 + i / 250).arg(i % 250 + 1); }
const QString kBinderNet = QStringLiteral("100.64.80.0/22");
// Enough for the rows below: 1 + 2 binders, then 5 senders beside 8 and 5 beside 32 fresh ones.
constexpr int kBinderAddresses = 3 + 5 * 8 + 5 * 32;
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

// What the receive page says of `n` devices it turned away.
QString turnedAwayText(int n)
{
    return n == 1 ? QStringLiteral("1 device was turned away") : QStringLiteral("%1 devices were turned away").arg(n);
}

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
    // how the receiver lists it (its page says so to the person sending)
    const std::optional<QHostAddress> own = localAddressTowards(QHostAddress(url.host()));
    writeJson(QDir(folder).filePath(QStringLiteral("honest-listed.json")),
              {{"text", sender.hello().friendlyName + QStringLiteral(" (") + (own ? own->toString() : QString()) + QLatin1Char(')')}});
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

// `count` addresses from binderAddress(`first`) on, each keeping four codes bound, each polled
// with its key; the moment one is shown, its digits read, burns it with a second key and binds a
// new one in its place.
int bindersRole(int first, int count, const QUrl& url, const QString& folder)
{
    struct Bound {
        QString code;
        TransferKeyPair key;
    };
    struct Binder {
        QString from;
        std::vector<std::unique_ptr<Bound>> codes;
        int burnt = 0;
    };
    std::vector<Binder> binders(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        binders[size_t(i)].from = binderAddress(first + i);
    QElapsedTimer running;
    running.start();
    while (!stopped(folder) && running.elapsed() < 240000) {
        for (Binder& binder : binders) {
            for (int tries = 0; binder.codes.size() < 4 && tries < 8 && !stopped(folder); ++tries) {
                auto bound = std::make_unique<Bound>();
                bound->code = newCode(binder.from, url);
                if (!bound->code.isEmpty())
                    binder.codes.push_back(std::move(bound));
            }
            for (auto it = binder.codes.begin(); it != binder.codes.end();) {
                const QJsonObject answer = jsonOf(exchange(binder.from, url, pollTarget((*it)->code, (*it)->key.publicKey())));
                const bool shown = answer.contains("publicKey");
                if (shown) {
                    exchange(binder.from, url, pollTarget((*it)->code, TransferKeyPair().publicKey()));
                    ++binder.burnt;
                }
                it = shown || answer.value("status").toString() != QLatin1String("waiting") ? binder.codes.erase(it) : std::next(it);
            }
        }
        QThread::msleep(200);
    }
    QJsonArray burnt;
    for (const Binder& binder : binders)
        burnt.append(binder.burnt);
    writeJson(QDir(folder).filePath(QStringLiteral("binders.json")), {{"burnt", burnt}});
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
    // "binders:<first>:<count>"
    if (const QStringList parts = role.split(QLatin1Char(':')); parts.size() == 3 && parts[0] == QLatin1String("binders"))
        return bindersRole(parts[1].toInt(), parts[2].toInt(), url, folder);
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
    // The addresses turned away are the program's for its run: each row starts without any.
    void init() { TurnedAwayPeers::ofThisRun()->clear(); }

    void anHonestSenderPairsBesideHostileHosts_data()
    {
        QTest::addColumn<bool>("grinder");
        QTest::addColumn<bool>("holder");
        QTest::addColumn<bool>("connections");
        QTest::addColumn<int>("binders");    // addresses, fresh for each sender
        QTest::addColumn<int>("firstBinder"); // of binderAddress
        QTest::addColumn<int>("senders");    // honest senders in a row, each on a newly opened page
        QTest::addColumn<bool>("asks");      // the person asks about the honest sender from the list
        QTest::newRow("a grinder") << true << false << false << 0 << 0 << 1 << false;
        QTest::newRow("a prompt holder") << false << true << false << 0 << 0 << 1 << false;
        QTest::newRow("connection holders") << false << false << true << 0 << 0 << 1 << false;
        QTest::newRow("all three at once") << true << true << true << 0 << 0 << 1 << false;
        QTest::newRow("one binding address") << false << false << false << 1 << 0 << 1 << false;
        QTest::newRow("two binding addresses") << false << false << false << 2 << 1 << 1 << false;
        QTest::newRow("8 binding addresses, 5 senders") << false << false << false << 8 << 3 << 5 << true;
        QTest::newRow("32 binding addresses, 5 senders") << false << false << false << 32 << 3 + 5 * 8 << 5 << true;
    }
    void anHonestSenderPairsBesideHostileHosts()
    {
        QFETCH(bool, grinder);
        QFETCH(bool, holder);
        QFETCH(bool, connections);
        QFETCH(int, binders);
        QFETCH(int, firstBinder);
        QFETCH(int, senders);
        QFETCH(bool, asks);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        LogCapture logs;
        QStringList received;
        // the receive page's own controller, with the program's receiver
        QrReceiveEnvironment env;
        env.receiverOptions = [] { return TransferReceiverOptions::programDefaults(); };
        env.openReceived = [&received](const QString& text) { received << text; };

        std::vector<std::unique_ptr<QProcess>> hosts;
        const auto stopHosts = [&](const QString& at) {
            QFile(QDir(at).filePath(QStringLiteral("stop"))).open(QIODevice::WriteOnly);
            for (auto& p : hosts)
                if (p->state() != QProcess::NotRunning && !p->waitForFinished(20000)) {
                    p->kill();
                    p->waitForFinished(5000);
                }
            hosts.clear();
        };
        QStringList attemptFolders;
        const auto stopOnFailure = qScopeGuard([&] {
            for (const QString& at : attemptFolders)
                QFile(QDir(at).filePath(QStringLiteral("stop"))).open(QIODevice::WriteOnly);
            stopHosts(folder.path());
        });
        QElapsedTimer running;
        running.start();
        // the prompts shown: a line each (a prompt that timed out adds one more line of its own)
        const auto prompts = [&] {
            return logs.count(QStringLiteral("等待用户同意接收"), true) - logs.count(QStringLiteral("的数据超时"), true);
        };
        QStringList pageSaid;
        int paired = 0;
        int holderPrompts = 0;
        bool sawWaiting = false;
        int turnedAwayBefore = 0;
        for (int attempt = 0; attempt < senders; ++attempt) {
            const QString at = folder.filePath(QStringLiteral("attempt-%1").arg(attempt));
            QVERIFY(QDir().mkpath(at));
            attemptFolders << at;
            received.clear();
            QrReceiveController page(env);
            page.start();
            TransferReceiver& receiver = *page.receiver();
            // each receive page keeps its own pace of prompts
            const int promptsBefore = prompts();
            QElapsedTimer session;
            session.start();
            QVERIFY(waitUntil([&] { return !receiver.address().isEmpty(); }, 10000));
            const QString url = receiver.address();
            QVERIFY2(url.startsWith(QStringLiteral("http://") + kReceiver + QLatin1Char(':')), qPrintable(url));
            // opened again, the page still knows whom it turned away
            QCOMPARE(receiver.turnedAwayPeers(), turnedAwayBefore);
            if (turnedAwayBefore > 0)
                QVERIFY2(page.lineText().contains(turnedAwayText(turnedAwayBefore)), qPrintable(page.lineText()));

            const auto start = [&](const QString& role) {
                hosts.push_back(std::make_unique<QProcess>());
                startHost(*hosts.back(), role, url, at);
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
            const int first = firstBinder + attempt * binders;
            if (binders > 0) {
                QVERIFY(start(QStringLiteral("binders:%1:%2").arg(first).arg(binders)));
                // a binder's code was shown (and burnt); the others hold their codes bound
                const int shownBefore = prompts();
                QVERIFY(waitUntil([&] { return prompts() > shownBefore && receiver.waitingPeers() >= binders - 1; }, 60000));
            }
            QProcess honest;
            honest.setProcessChannelMode(QProcess::ForwardedChannels);
            startHost(honest, QStringLiteral("honest"), url, at);
            QVERIFY(honest.waitForStarted(10000));

            // The person: refuses every prompt but the honest sender's with the digits it shows;
            // a prompt of the holder's is refused once the person has seen that another device
            // waits. Where they are to, they ask about the honest sender as soon as the page
            // lists it as the sender's own screen says it is listed.
            QString lastShown;
            bool asked = false;
            const QString digitsFile = QDir(at).filePath(QStringLiteral("honest-digits.json"));
            const QString listedFile = QDir(at).filePath(QStringLiteral("honest-listed.json"));
            QElapsedTimer person;
            person.start();
            while (honest.state() != QProcess::NotRunning && person.elapsed() < 200000) {
                processEvents(20);
                if (const QString said = page.lineText(); !said.isEmpty() && !pageSaid.contains(said))
                    pageSaid << said;
                const std::optional<QString> code = receiver.pendingPeerCode();
                if (!code) {
                    const QString listed = readJson(listedFile).value("text").toString();
                    if (asks && !asked && !listed.isEmpty() && page.canAskNow())
                        for (const QVariant& device : page.waitingDevices())
                            if (device.toMap().value("text").toString() == listed) {
                                page.askNow(device.toMap().value("address").toString());
                                asked = receiver.pendingPeerAddress() == kHonest;
                            }
                    continue;
                }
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
            stopHosts(at);
            // every prompt of this page made one line: the pace's few a minute, and the one the
            // person asked for
            const int shown = prompts() - promptsBefore;
            const int sessionMinutes = int(session.elapsed() / 60000) + 1;
            QVERIFY2(shown <= sessionMinutes * PairingOffers::kMaxPerMinute + (asks ? 1 : 0),
                     qPrintable(QStringLiteral("sender %1: %2 prompts in %3 ms\n").arg(attempt + 1).arg(shown).arg(session.elapsed())
                                + logs.dump().right(3000)));

            const QJsonObject sent = readJson(QDir(at).filePath(QStringLiteral("honest.json")));
            QStringList told;
            told << QStringLiteral("sender %1: %2 after %3 ms (digits after %4 ms)")
                           .arg(attempt + 1)
                           .arg(sent.value("posted").toBool() ? QStringLiteral("paired and sent") : QStringLiteral("FAILED"))
                           .arg(person.elapsed())
                           .arg(sent.value("digitsAfterMs").toInt());
            for (const char* report : {"grinder", "holder", "connections", "binders"})
                if (const QJsonObject f = readJson(QDir(at).filePath(QLatin1String(report) + QStringLiteral(".json"))); !f.isEmpty())
                    told << QStringLiteral("  %1: %2").arg(QLatin1String(report), QString::fromUtf8(QJsonDocument(f).toJson(QJsonDocument::Compact)));
            qInfo("%s", qPrintable(told.join(u'\n')));
            QCOMPARE(sent.value("probes").toInt(), 20);
            if (!sent.value("posted").toBool())
                continue;
            QVERIFY(waitUntil([&] { return !received.isEmpty(); }));
            QCOMPARE(received, QStringList{QString::fromUtf8(kPayload)});
            ++paired;
            if (binders > 0) {
                // each binder burnt one prompt at most and was turned away for it; the page said so
                int burnt = 0;
                for (const QJsonValue& n : readJson(QDir(at).filePath(QStringLiteral("binders.json"))).value("burnt").toArray()) {
                    QVERIFY(n.toInt() <= 1);
                    burnt += n.toInt();
                }
                QVERIFY(burnt >= 1);
                turnedAwayBefore += burnt;
                QCOMPARE(receiver.turnedAwayPeers(), turnedAwayBefore);
                QVERIFY2(pageSaid.join('\n').contains(turnedAwayText(turnedAwayBefore)), qPrintable(pageSaid.join('\n')));
            } else {
                turnedAwayBefore = receiver.turnedAwayPeers();
            }
        }
        stopHosts(folder.path());
        qInfo("the receive page said: %s", qPrintable(pageSaid.join(QStringLiteral(" | "))));
        qInfo("%d of %d senders paired in %lld ms; prompts of the holder %d; log entries %d", paired, senders, running.elapsed(),
              holderPrompts, int(logs.entries().size()));
        QCOMPARE(paired, senders);
        const int minutes = int(running.elapsed() / 60000) + 1;
        if (grinder) {
            const QJsonObject ground = readJson(folder.filePath(QStringLiteral("attempt-0/grinder.json")));
            QVERIFY2(ground.value("attempts").toInt() >= 50, qPrintable(QJsonDocument(ground).toJson()));
            QVERIFY2(ground.value("reveals").toInt() <= minutes * PairingOffers::kMaxPerMinute, qPrintable(QJsonDocument(ground).toJson()));
            QVERIFY2(logs.count(kGrinder, true) <= 4, qPrintable(logs.dump().left(3000)));
        }
        if (holder) {
            const QJsonObject held = readJson(folder.filePath(QStringLiteral("attempt-0/holder.json")));
            QVERIFY2(held.value("retakes").toInt() >= 5, qPrintable(QJsonDocument(held).toJson()));
            QCOMPARE(held.value("shown").toInt(), 1);
            QCOMPARE(holderPrompts, 1);
            QVERIFY2(sawWaiting, "the person was not shown that another device waits");
        }
        if (connections) {
            const QJsonObject held = readJson(folder.filePath(QStringLiteral("attempt-0/connections.json")));
            QVERIFY2(held.value("longestMs").toInt() <= TransferHttpHandler::kHeadTimeoutMs + 2000, qPrintable(QJsonDocument(held).toJson()));
            QVERIFY2(held.value("opened").toInt() >= 2 * TransferHttpHandler::kMaxConnections, qPrintable(QJsonDocument(held).toJson()));
        }
        // every kind of refusal one line per peer
        QVERIFY2(logs.entries().size() <= 200 + 4 * senders * binders, qPrintable(logs.dump().left(3000)));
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
        QStringList aliases{kGrinder + QStringLiteral("/24"), kPromptHolder + QStringLiteral("/24")};
        for (int i = 0; i < kHolders; ++i)
            aliases << holderAddress(i) + QStringLiteral("/24");
        for (int i = 0; i < kBinderAddresses; ++i)
            aliases << binderAddress(i) + QStringLiteral("/22");
        // one batch of "ip" commands: a few hundred addresses
        QTemporaryDir dir;
        QFile batch(dir.filePath(QStringLiteral("aliases")));
        if (!batch.open(QIODevice::WriteOnly))
            return QStringLiteral("no batch file");
        for (const QString& alias : aliases)
            batch.write(QStringLiteral("addr add %1 dev %2\n").arg(alias, hosts.a.dev).toLatin1());
        batch.close();
        QString why;
        runCommand({QStringLiteral("ip"), QStringLiteral("-n"), hosts.a.ns, QStringLiteral("-batch"), batch.fileName()}, nullptr, &why);
        // the receiver reaches the binders' net over the same link
        if (why.isEmpty())
            runCommand({QStringLiteral("ip"), QStringLiteral("-n"), hosts.b.ns, QStringLiteral("route"), QStringLiteral("add"), kBinderNet,
                        QStringLiteral("dev"), hosts.b.dev},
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
