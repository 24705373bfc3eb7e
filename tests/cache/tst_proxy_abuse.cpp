#include "cache/audio_cache.h"
#include "cache/audio_proxy.h"
#include "cache/cache_writer.h"
#include "fakes/hostile/hostile_server.h"
#include "raw_http_client.h"
#include "support/fake_http_server.h"
#include "support/log_capture.h"
#include "support/run_task.h"
#include "support/temp_app_folder.h"

#include <QFile>
#include <QElapsedTimer>
#include <QTcpSocket>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <memory>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <cerrno>
#include <unistd.h>

using namespace velorin;
using namespace velorin::test;

Q_DECLARE_METATYPE(velorin::test::Hostility)

namespace {

// Threads of this process now, from /proc.
int threadCount()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("Threads:"))
            return line.mid(8).trimmed().toInt();
    return -1;
}

// A connection that sends `bytes` (the start of a request head, or a whole one) and then waits.
std::unique_ptr<QTcpSocket> holdingConnection(quint16 port, const QByteArray& bytes = "GET /held HTTP/1.1\r\nHost: 127.0.0.1\r\n")
{
    auto socket = std::make_unique<QTcpSocket>();
    socket->connectToHost(QHostAddress::LocalHost, port);
    if (!socket->waitForConnected(3000))
        return nullptr;
    socket->write(bytes);
    socket->flush();
    return socket;
}

// Open descriptors of this process, from /proc.
int descriptorCount()
{
    return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System).size());
}

// A connection of the flood: a plain non-blocking socket that has sent a few bytes of a head.
int slowConnection(quint16 port, const QByteArray& start)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) < 0 && errno != EINPROGRESS) {
        ::close(fd);
        return -1;
    }
    [[maybe_unused]] const ssize_t sent = ::send(fd, start.constData(), size_t(start.size()), MSG_NOSIGNAL);
    return fd;
}

// Whether the proxy has closed `fd`'s connection (an end or a reset is waiting to be read).
bool closedByPeer(int fd)
{
    char byte;
    const ssize_t n = ::recv(fd, &byte, 1, MSG_DONTWAIT | MSG_PEEK);
    return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
}

// A GET from a thread of its own, as libmpv's is, while this loop serves the proxy; none when
// it did not end in time.
std::optional<RawResponse> requestAsAPlayer(quint16 port, const QByteArray& target)
{
    RawResponse r;
    std::atomic_bool done = false;
    std::unique_ptr<QThread> player(QThread::create([&] {
        r = rawRequest(port, "GET", target, {}, -1, 8000);
        done = true;
    }));
    player->start();
    const bool finished = waitUntil([&] { return done.load(); }, 20000);
    player->wait();
    return finished ? std::optional(r) : std::nullopt;
}

// What a caller got for `bytes` sent whole on a blocking socket of its own thread, read until
// the proxy hangs up; `reset` when the connection was reset rather than ended.
struct Exchange {
    QByteArray received;
    bool reset = false;
    bool finished = false;
};

Exchange sendWholeAndRead(quint16 port, const QByteArray& bytes)
{
    Exchange e;
    std::atomic_bool done = false;
    std::unique_ptr<QThread> caller(QThread::create([&] {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        timeval limit{10, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
        ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof(limit));
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0) {
            qsizetype sent = 0;
            while (sent < bytes.size()) {
                const ssize_t n = ::send(fd, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
                if (n <= 0) {
                    e.reset = errno == ECONNRESET || errno == EPIPE;
                    break;
                }
                sent += n;
            }
            char chunk[4096];
            while (true) {
                const ssize_t n = ::recv(fd, chunk, sizeof(chunk), 0);
                if (n > 0) {
                    e.received.append(chunk, n);
                    continue;
                }
                e.reset = e.reset || (n < 0 && errno == ECONNRESET);
                e.finished = n == 0 || e.reset;
                break;
            }
        }
        ::close(fd);
        done = true;
    }));
    caller->start();
    waitUntil([&] { return done.load(); }, 30000);
    caller->wait();
    return e;
}

} // namespace

// Any local process can reach the proxy's port: it must not be able to hold the proxy's
// threads and descriptors, or fill the log.
class TestProxyAbuse : public QObject {
    Q_OBJECT

    std::unique_ptr<TempAppFolder> m_folder;
    std::unique_ptr<FakeHttpServer> m_server;
    std::unique_ptr<AudioProxy> m_proxy;

    void startProxy(int headTimeoutMs, int maxConnections, int refusalReportMs = 60000)
    {
        AudioProxyOptions options;
        options.baseUrl = [this] { return m_server->baseUrl() + QStringLiteral("/"); };
        options.saveWhenStreaming = [] { return true; };
        options.headTimeoutMs = headTimeoutMs;
        options.maxConnections = maxConnections;
        options.refusalReportMs = refusalReportMs;
        m_proxy = std::make_unique<AudioProxy>(options);
        QVERIFY(m_proxy->start());
    }
    QByteArray target(const QString& path) const
    {
        return QUrl(m_proxy->proxyUrlFor(QUrl(m_server->baseUrl() + path))).toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority);
    }

private slots:
    void init()
    {
        m_folder = std::make_unique<TempAppFolder>();
        QDir().mkpath(audioCacheFolder());
        m_server = std::make_unique<FakeHttpServer>();
        m_server->route("GET", "/s", FakeReply::ok(QByteArray(4096, 'a'), "audio/mpeg"));
    }
    void cleanup()
    {
        m_proxy.reset();
        m_server.reset();
        m_folder.reset();
    }

    void unfinishedHeadIsDroppedInTime()
    {
        startProxy(300, 12);
        auto socket = holdingConnection(m_proxy->port(), "GET /" + m_proxy->token() + "/s HTTP/1.1\r\nHost: 127.0.0.1\r\n");
        QVERIFY(socket);
        QVERIFY(waitUntil([&] { return m_proxy->waitingConnections() == 1; }, 2000));
        QCOMPARE(m_proxy->activeRequests(), 0); // no serving slot before the head is in
        QVERIFY(waitUntil([&] { return socket->state() == QAbstractSocket::UnconnectedState; }, 3000));
        QVERIFY(waitUntil([&] { return m_proxy->waitingConnections() == 0; }, 2000));
        QCOMPARE(m_server->requestCount(), 0);
    }

    // Guessing the token a character at a time learns nothing: no answer comes before the
    // whole head is in, whatever part of the guess is right, and then every wrong token gets
    // the same answer; only the whole token passes.
    void everyWrongTokenGetsOneAnswerOnceItsHeadIsIn_data()
    {
        QTest::addColumn<QByteArray>("segment"); // "T" stands for the token
        QTest::addColumn<bool>("passes");
        QTest::newRow("the token") << QByteArray("T") << true;
        QTest::newRow("no token") << QByteArray("s") << false;
        QTest::newRow("a wrong first character") << QByteArray("xT") << false;
        QTest::newRow("all but the last character") << QByteArray("T-1") << false;
        QTest::newRow("the token and one more") << QByteArray("Tx") << false;
        QTest::newRow("the token in capitals") << QByteArray("TU") << false;
        QTest::newRow("empty") << QByteArray("") << false;
    }
    void everyWrongTokenGetsOneAnswerOnceItsHeadIsIn()
    {
        QFETCH(QByteArray, segment);
        QFETCH(bool, passes);
        startProxy(60000, 12);
        const QByteArray token = m_proxy->token();
        QByteArray guess = segment;
        if (segment == "T")
            guess = token;
        else if (segment == "xT")
            guess = (token[0] == 'x' ? "y" : "x") + token.mid(1);
        else if (segment == "T-1")
            guess = token.left(token.size() - 1) + (token.endsWith('0') ? "1" : "0");
        else if (segment == "Tx")
            guess = token + 'x';
        else if (segment == "TU")
            guess = token.toUpper() != token ? token.toUpper() : token.left(token.size() - 1) + (token.endsWith('0') ? "1" : "0");
        auto socket = holdingConnection(m_proxy->port(), "GET /" + guess + "/s HTTP/1.1\r\nHost: 127.0.0.1\r\n");
        QVERIFY(socket);
        // The gate holds the unfinished head and says nothing meanwhile.
        QVERIFY(waitUntil([&] { return m_proxy->waitingConnections() == 1; }, 3000));
        processEvents(200);
        QCOMPARE(socket->bytesAvailable(), 0);
        QCOMPARE(socket->state(), QAbstractSocket::ConnectedState);
        QCOMPARE(m_proxy->waitingConnections(), 1);

        socket->write("\r\n");
        QVERIFY(waitUntil([&] { return socket->state() == QAbstractSocket::UnconnectedState; }, 5000));
        const QByteArray answer = socket->readAll();
        if (passes) {
            QVERIFY2(answer.startsWith("HTTP/1.1 200"), answer.constData());
        } else {
            QCOMPARE(answer, QByteArray("HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"));
            QCOMPARE(m_proxy->unreportedRefusals(), 1);
        }
        QCOMPARE(m_server->requestCount(), passes ? 1 : 0);
    }

    // A head that promises a body holds no slot: the proxy needs none, so it refuses at once.
    // Twelve such connections, as many as there are slots, leave every player's stream served.
    // A head past the proxy's bound is answered 431, and the caller reads that answer and then
    // the end of the connection, not a reset, however much more of the head it had sent.
    void anOversizeHeadIsAnsweredNotReset_data()
    {
        QTest::addColumn<QByteArray>("extra"); // what makes the head too large, after the request line
        QTest::addColumn<bool>("tokenInTarget");
        QTest::newRow("one long header line") << QByteArray("X-Pad: " + QByteArray(40 * 1024, 'p') + "\r\n") << true;
        QByteArray lines;
        for (int i = 0; i < 3000; ++i)
            lines += "X-Line-" + QByteArray::number(i) + ": v\r\n";
        QTest::newRow("many header lines") << lines << true;
        QTest::newRow("far past the bound, no token") << QByteArray("X-Pad: " + QByteArray(600 * 1024, 'p') + "\r\n") << false;
        QTest::newRow("a head that never ends") << QByteArray("X-Pad: " + QByteArray(100 * 1024, 'p')) << true;
    }
    void anOversizeHeadIsAnsweredNotReset()
    {
        QFETCH(QByteArray, extra);
        QFETCH(bool, tokenInTarget);
        startProxy(5000, 12);
        const QByteArray path = tokenInTarget ? "/" + m_proxy->token() + "/s" : QByteArray("/s");
        QByteArray head = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extra;
        if (extra.endsWith("\r\n"))
            head += "\r\n";
        const Exchange e = sendWholeAndRead(m_proxy->port(), head);
        QVERIFY2(e.finished, "the proxy did not hang up");
        QVERIFY2(!e.reset, qPrintable(QStringLiteral("reset after %1 bytes: %2").arg(e.received.size()).arg(QString::fromLatin1(e.received.left(60)))));
        QVERIFY2(e.received.startsWith("HTTP/1.1 431 Request Header Fields Too Large\r\n"), e.received.left(80).constData());
        QCOMPARE(m_server->requestCount(), 0);
        QVERIFY(waitUntil([&] { return m_proxy->waitingConnections() == 0; }, 5000));
    }

    void promisedBodiesHoldNoSlot()
    {
        startProxy(3000, 12);
        const QByteArray head = "GET " + target(QStringLiteral("/s")) + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 8000000\r\n\r\n";
        std::vector<std::unique_ptr<QTcpSocket>> holders;
        for (int i = 0; i < 12; ++i) {
            holders.push_back(holdingConnection(m_proxy->port(), head));
            QVERIFY(holders.back());
        }
        QVERIFY(waitUntil([&] {
            return std::all_of(holders.begin(), holders.end(), [](const auto& h) { return h->state() == QAbstractSocket::UnconnectedState; });
        }, 5000));
        for (const auto& holder : holders)
            QVERIFY2(holder->readAll().startsWith("HTTP/1.1 413"), "a promised body is refused");
        int served = 0;
        const QByteArray streamTarget = target(QStringLiteral("/s"));
        for (int i = 0; i < 40; ++i) {
            const std::optional<RawResponse> r = requestAsAPlayer(m_proxy->port(), streamTarget);
            QVERIFY(r);
            served += r->status == 200 && r->complete && r->body.size() == 4096 ? 1 : 0;
        }
        QCOMPARE(served, 40);
        QCOMPARE(m_server->requestCount(), 40);
    }

    // Framing that leaves the end of a request to a guess, and any request body, are refused
    // and never reach the server; the refusal's log line does not carry the token.
    void ambiguousOrBodiedRequestsAreRefused_data()
    {
        QTest::addColumn<QByteArray>("headers");
        QTest::addColumn<int>("status");
        QTest::newRow("two lengths") << QByteArray("Content-Length: 0\r\nContent-Length: 5\r\n") << 400;
        QTest::newRow("two equal lengths") << QByteArray("Content-Length: 0\r\nContent-Length: 0\r\n") << 400;
        QTest::newRow("a length and a coding") << QByteArray("Content-Length: 5\r\nTransfer-Encoding: chunked\r\n") << 400;
        QTest::newRow("a chunked body") << QByteArray("Transfer-Encoding: chunked\r\n") << 413;
        QTest::newRow("a short body") << QByteArray("Content-Length: 5\r\n") << 413;
        QTest::newRow("an empty body") << QByteArray("Content-Length: 0\r\n") << 200;
    }
    void ambiguousOrBodiedRequestsAreRefused()
    {
        QFETCH(QByteArray, headers);
        QFETCH(int, status);
        startProxy(3000, 12);
        LogCapture logs;
        auto socket = holdingConnection(m_proxy->port(),
                                        "GET " + target(QStringLiteral("/s")) + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + headers + "\r\nhello");
        QVERIFY(socket);
        QVERIFY(waitUntil([&] { return socket->state() == QAbstractSocket::UnconnectedState; }, 5000));
        const QByteArray answer = socket->readAll();
        QVERIFY2(answer.startsWith("HTTP/1.1 " + QByteArray::number(status)), answer.constData());
        QCOMPARE(m_server->requestCount(), status == 200 ? 1 : 0);
        if (status == 413)
            QVERIFY2(logs.waitFor(QStringLiteral("[proxy] GET /***/"), 4000), qPrintable(logs.dump()));
        QVERIFY2(!logs.contains(QString::fromLatin1(m_proxy->token()), true), qPrintable(logs.dump()));
    }

    void connectionsBeyondTheCapAreRefusedAtOnceWithoutAThread()
    {
        m_server->route("GET", "/held", FakeReply::hang());
        AudioProxyOptions options;
        options.baseUrl = [this] { return m_server->baseUrl() + QStringLiteral("/"); };
        options.saveWhenStreaming = [] { return true; };
        options.maxConnections = 3;
        options.streamIdleMs = 1500;
        m_proxy = std::make_unique<AudioProxy>(options);
        QVERIFY(m_proxy->start());
        std::vector<std::unique_ptr<QTcpSocket>> held;
        for (int i = 0; i < 3; ++i) {
            held.push_back(holdingConnection(m_proxy->port(), "GET " + target(QStringLiteral("/held")) + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
            QVERIFY(held.back());
        }
        QVERIFY(waitUntil([&] { return m_proxy->activeRequests() == 3; }, 2000));
        const int threads = threadCount();

        // Twenty more: each refused at once; none gets a thread or stays open.
        for (int i = 0; i < 20; ++i) {
            QElapsedTimer clock;
            clock.start();
            const RawResponse r = rawRequest(m_proxy->port(), "GET", target(QStringLiteral("/s")), {}, -1, 3000);
            QCOMPARE(r.status, 503);
            QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
        }
        QCOMPARE(m_proxy->activeRequests(), 3);
        QVERIFY2(threadCount() <= threads + 1, qPrintable(QStringLiteral("%1 -> %2").arg(threads).arg(threadCount())));
        // the held three reach the server (it answers on this loop, which the blocking requests held), no other
        QVERIFY(waitUntil([&] { return m_server->requestCount() >= 3; }, 2000));
        QCOMPARE(m_server->requestCount(), 3);

        // Once the held ones are dropped, the player gets in again.
        QVERIFY(waitUntil([&] { return m_proxy->activeRequests() == 0; }, 4000));
        const RawResponse ok = rawRequest(m_proxy->port(), "GET", target(QStringLiteral("/s")));
        QCOMPARE(ok.status, 200);
        QCOMPARE(ok.body.size(), 4096);
    }

    // Two thousand slow connections held open by a local process, renewed as the proxy drops
    // them: the player's requests are still served, and the proxy's descriptors and threads
    // stay bounded.
    void aFloodOfSlowConnectionsDoesNotKeepThePlayerOut()
    {
        constexpr int kFlood = 2000;
        constexpr int kValid = 40;
        AudioProxyOptions options;
        const int kMaxWaiting = options.maxWaiting;
        options.baseUrl = [this] { return m_server->baseUrl() + QStringLiteral("/"); };
        options.saveWhenStreaming = [] { return false; };
        options.headTimeoutMs = 1000;
        m_proxy = std::make_unique<AudioProxy>(options);
        QVERIFY(m_proxy->start());
        const int baseThreads = threadCount();
        const int baseDescriptors = descriptorCount();

        // Half of them know the start of a plausible line, half send a token-shaped start:
        // the gate cannot tell them from a player's until more arrives.
        const QByteArray token = m_proxy->token();
        const QByteArray starts[] = {QByteArray("GET "), "GET /" + token.left(8)};
        std::vector<int> flood;
        int maxThreads = 0;
        int maxDescriptors = 0;
        auto topUp = [&] {
            for (int& fd : flood) {
                if (fd >= 0 && closedByPeer(fd)) {
                    ::close(fd);
                    fd = -1;
                }
                if (fd < 0)
                    fd = slowConnection(m_proxy->port(), starts[flood.size() % 2]);
            }
            while (int(flood.size()) < kFlood)
                flood.push_back(slowConnection(m_proxy->port(), starts[flood.size() % 2]));
            maxThreads = std::max(maxThreads, threadCount());
            maxDescriptors = std::max(maxDescriptors, descriptorCount());
        };
        topUp();
        processEvents(200);
        topUp();
        QVERIFY(std::count(flood.begin(), flood.end(), -1) < kFlood / 10);

        int served = 0;
        const QByteArray streamTarget = target(QStringLiteral("/s"));
        for (int i = 0; i < kValid; ++i) {
            const std::optional<RawResponse> r = requestAsAPlayer(m_proxy->port(), streamTarget);
            QVERIFY(r);
            if (r->status == 200 && r->complete && r->body.size() == 4096)
                ++served;
            else
                qWarning() << "flood: request" << i << "got" << r->status << r->complete << r->body.size();
            topUp();
            QVERIFY(m_proxy->waitingConnections() <= kMaxWaiting);
        }
        for (int fd : flood)
            if (fd >= 0)
                ::close(fd);
        QVERIFY2(served >= kValid - 1, qPrintable(QStringLiteral("%1 of %2 served").arg(served).arg(kValid)));
        // The flood's own ends are kFlood descriptors of this process; the proxy holds at most
        // its waiting ones and a few served ones besides.
        QVERIFY2(maxDescriptors <= baseDescriptors + kFlood + kMaxWaiting + 64,
                 qPrintable(QStringLiteral("%1 -> %2").arg(baseDescriptors).arg(maxDescriptors)));
        QVERIFY2(maxThreads <= baseThreads + 2 * options.maxConnections,
                 qPrintable(QStringLiteral("%1 -> %2").arg(baseThreads).arg(maxThreads)));
        QVERIFY(waitUntil([&] { return m_proxy->waitingConnections() == 0 && m_proxy->activeRequests() == 0; }, 5000));
    }

    // A token holder cannot make the proxy a relay to any host: whatever the path after the
    // token says, only the server's own host is asked.
    void onlyTheServersHostIsRelayedTo_data()
    {
        QTest::addColumn<QByteArray>("rest");
        QTest::newRow("authority after the token") << QByteArray("/127.0.0.1:%1/s");
        QTest::newRow("three slashes") << QByteArray("//127.0.0.1:%1/s");
        QTest::newRow("backslash") << QByteArray("/\\127.0.0.1:%1/s");
        QTest::newRow("absolute URL") << QByteArray("http://127.0.0.1:%1/s");
        QTest::newRow("user info") << QByteArray("/@127.0.0.1:%1/s");
    }
    void onlyTheServersHostIsRelayedTo()
    {
        QFETCH(QByteArray, rest);
        FakeHttpServer elsewhere;
        elsewhere.setDefaultHandler([](const RecordedRequest&) { return FakeReply::ok("relayed", "audio/mpeg"); });
        startProxy(10000, 12);
        const QByteArray target = "/" + m_proxy->token() + "/" + rest.replace("%1", QByteArray::number(elsewhere.port()));
        const RawResponse r = rawRequest(m_proxy->port(), "GET", target);
        QVERIFY2(r.body != "relayed", r.raw.constData());
        QCOMPARE(elsewhere.requestCount(), 0);
    }

    void requestsWithoutTheTokenAreCountedAndLoggedInBulk()
    {
        startProxy(10000, 12, 400);
        LogCapture logs;
        for (int i = 0; i < 5; ++i)
            QCOMPARE(rawRequest(m_proxy->port(), "GET", "/no-token/s").status, 403);
        QCOMPARE(m_proxy->unreportedRefusals(), 5);
        QVERIFY(logs.messages(LogLevel::error).isEmpty());
        QVERIFY(logs.waitFor(QStringLiteral("[proxy] refused 5 request(s) without the proxy's token"), 3000));
        processEvents(500);
        QCOMPARE(logs.messages(LogLevel::warning).count(QStringLiteral("[proxy] refused 5 request(s) without the proxy's token")), 1);
        QCOMPARE(m_proxy->unreportedRefusals(), 0);
    }

    // A stream has an idle limit only: a server silent for longer is given up, one that keeps
    // sending, however slowly, is followed past that limit to the end.
    void streamsHaveAnIdleLimitOnly_data()
    {
        QTest::addColumn<Hostility>("how");
        QTest::addColumn<int>("byteIntervalMs");
        QTest::addColumn<bool>("served");
        QTest::newRow("silent before the head") << Hostility::silent << 0 << false;
        QTest::newRow("silent mid-body") << Hostility::slow << 4000 << false;
        QTest::newRow("slow but steady") << Hostility::slow << 150 << true;
    }
    void streamsHaveAnIdleLimitOnly()
    {
        QFETCH(Hostility, how);
        QFETCH(int, byteIntervalMs);
        QFETCH(bool, served);
        // a byte every 150 ms stays well inside the limit on a loaded machine, and the body
        // still takes over three times the limit in all
        constexpr int kIdleMs = 1000;
        constexpr int kBodyBytes = 24;
        HostileServer hostile;
        hostile.misbehave("/s", how);
        hostile.setSlowIntervalMs(byteIntervalMs);
        hostile.setBodyBytes(kBodyBytes);
        AudioProxyOptions options;
        options.baseUrl = [&hostile] { return hostile.baseUrl(); };
        options.saveWhenStreaming = [] { return false; };
        options.streamIdleMs = kIdleMs;
        m_proxy = std::make_unique<AudioProxy>(options);
        QVERIFY(m_proxy->start());
        LogCapture logs;
        const QByteArray proxied = QUrl(m_proxy->proxyUrlFor(QUrl(hostile.baseUrl() + QStringLiteral("s"))))
                                       .toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority);
        QElapsedTimer clock;
        clock.start();
        const RawResponse r = rawRequest(m_proxy->port(), "GET", proxied, {}, -1, 20000);
        const bool wholeBody = r.status == 200 && r.complete && r.body == QByteArray(kBodyBytes, 'x');
        QVERIFY2(wholeBody == served, r.raw.constData());
        if (served) {
            // past the idle limit several times over: no overall limit
            QVERIFY2(clock.elapsed() > 3 * kIdleMs, qPrintable(QString::number(clock.elapsed())));
            QVERIFY(!logs.contains(QStringLiteral("No data from the server"), true));
        } else {
            // given up soon after the server went quiet, with an error answer or a cut body
            QVERIFY2(clock.elapsed() < 8000, qPrintable(QString::number(clock.elapsed())));
            QVERIFY(r.status == 0 || r.status == 500 || !r.complete);
            QVERIFY2(logs.waitFor(QStringLiteral("No data from the server for 1000 ms"), 4000), qPrintable(logs.dump()));
        }
        QVERIFY(waitUntil([&] { return m_proxy->activeRequests() == 0; }, 3000));
    }

    // A 200 answer whose body is the server's XML error, though it says audio: never cached.
    void errorBodyAsAudioIsNotCached()
    {
        HostileServer hostile;
        hostile.misbehave("/s", Hostility::errorAs200);
        AudioProxyOptions options;
        options.baseUrl = [&hostile] { return hostile.baseUrl(); };
        options.saveWhenStreaming = [] { return true; };
        m_proxy = std::make_unique<AudioProxy>(options);
        QVERIFY(m_proxy->start());
        const QString path = QDir(audioCacheFolder()).filePath(QStringLiteral("song1.mp3"));
        LogCapture logs;
        const QByteArray proxied = QUrl(m_proxy->proxyUrlFor(QUrl(hostile.baseUrl() + QStringLiteral("s"))))
                                       .toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority);
        const RawResponse r = rawRequest(m_proxy->port(), "GET", proxied,
                                         {{"X-Velorin-SavePath", AudioProxy::encodeSavePath(path)}, {"X-Velorin-AudioId", "song1"}});
        QCOMPARE(r.status, 200);
        QVERIFY(r.body.contains("subsonic-response"));
        QVERIFY(waitUntil([&] { return !CacheWriter::isActive(path); }, 3000));
        processEvents(100);
        QVERIFY(!QFile::exists(path));
        QVERIFY(!QFile::exists(cacheMarkerPath(path)));
        QVERIFY2(logs.contains(QStringLiteral("the body is not audio"), true), qPrintable(logs.dump()));
    }
};

QTEST_GUILESS_MAIN(TestProxyAbuse)
#include "tst_proxy_abuse.moc"
