// The proxy reads from the server only as fast as the player takes the body, and no faster
// or slower for the interface loop being busy.
#include "cache/audio_cache.h"
#include "cache/audio_proxy.h"
#include "cache/cache_writer.h"
#include "support/run_task.h"
#include "support/temp_app_folder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <atomic>
#include <memory>
#include <thread>

#include <netinet/in.h>
#include <linux/tcp.h>
#include <sys/socket.h>

using namespace velorin;

namespace {

// Bytes of the connection the peer has acknowledged: what reached the other side.
qint64 acknowledged(qintptr socket)
{
    tcp_info info{};
    socklen_t size = sizeof(info);
    if (::getsockopt(int(socket), IPPROTO_TCP, TCP_INFO, &info, &size) != 0)
        return -1;
    return qint64(info.tcpi_bytes_acked);
}

constexpr qint64 kLongBody = 512LL * 1024 * 1024;
constexpr qint64 kPiece = 1024 * 1024;

// A server on its own thread that offers one long body and counts what the proxy's side of
// the connection has acknowledged, so a test can see whether the proxy keeps reading. What the
// server's socket has taken is no such measure: after the proxy stops reading, the kernel may
// go on growing the server's own send buffer by megabytes.
class CountingServer {
public:
    CountingServer(bool chunked, qint64 body) : m_chunked(chunked), m_body(body)
    {
        m_thread = std::thread([this] { run(); });
        for (int i = 0; i < 500 && m_port.load() == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ~CountingServer()
    {
        m_stop = true;
        m_thread.join();
    }
    quint16 port() const { return m_port.load(); }
    qint64 taken() const { return m_taken.load(); }
    bool clientLeft() const { return m_clientLeft.load(); }

private:
    void run()
    {
        QTcpServer server;
        if (!server.listen(QHostAddress::LocalHost, 0))
            return;
        m_port = server.serverPort();
        for (int i = 0; i < 1000 && !m_stop && !server.hasPendingConnections(); ++i)
            server.waitForNewConnection(10);
        std::unique_ptr<QTcpSocket> s(server.nextPendingConnection());
        if (!s)
            return;
        QByteArray head;
        for (int i = 0; i < 100 && !head.contains("\r\n\r\n"); ++i)
            if (s->waitForReadyRead(50))
                head += s->readAll();
        s->write(m_chunked ? QByteArray("HTTP/1.1 200 OK\r\nContent-Type: audio/flac\r\nTransfer-Encoding: chunked\r\n\r\n")
                           : "HTTP/1.1 200 OK\r\nContent-Type: audio/flac\r\nContent-Length: " +
                                 QByteArray::number(m_body) + "\r\n\r\n");
        const QByteArray piece(int(kPiece), 'a');
        qint64 sent = 0;
        while (!m_stop && sent < m_body && s->state() == QAbstractSocket::ConnectedState) {
            if (m_chunked)
                s->write(QByteArray::number(kPiece, 16) + "\r\n" + piece + "\r\n");
            else
                s->write(piece);
            sent += kPiece;
            if (sent >= m_body && m_chunked)
                s->write("0\r\n\r\n");
            while (!m_stop && s->bytesToWrite() > kPiece && s->state() == QAbstractSocket::ConnectedState) {
                s->waitForBytesWritten(20);
                m_taken = acknowledged(s->socketDescriptor());
            }
        }
        // Waits (bounded) for the proxy to hang up.
        for (int i = 0; i < 500 && !m_stop && s->state() == QAbstractSocket::ConnectedState; ++i) {
            s->waitForReadyRead(10);
            s->readAll();
        }
        m_clientLeft = s->state() != QAbstractSocket::ConnectedState;
    }

    const bool m_chunked;
    const qint64 m_body; // a whole number of pieces
    std::thread m_thread;
    std::atomic<quint16> m_port{0};
    std::atomic<qint64> m_taken{0};
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_clientLeft{false};
};

// A server that sends its body at a playback rate: a small piece every few milliseconds.
class TricklingServer {
public:
    static constexpr int kPieces = 150;
    static constexpr int kPieceSize = 1000;
    static constexpr int kEveryMs = 10;

    TricklingServer()
    {
        m_thread = std::thread([this] { run(); });
        for (int i = 0; i < 500 && m_port.load() == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ~TricklingServer() { m_thread.join(); }
    quint16 port() const { return m_port.load(); }

private:
    void run()
    {
        QTcpServer server;
        if (!server.listen(QHostAddress::LocalHost, 0))
            return;
        m_port = server.serverPort();
        if (!server.waitForNewConnection(10000))
            return;
        std::unique_ptr<QTcpSocket> s(server.nextPendingConnection());
        QByteArray head;
        for (int i = 0; i < 100 && !head.contains("\r\n\r\n"); ++i)
            if (s->waitForReadyRead(50))
                head += s->readAll();
        s->write("HTTP/1.1 200 OK\r\nContent-Type: audio/mpeg\r\nContent-Length: " +
                 QByteArray::number(kPieces * kPieceSize) + "\r\n\r\n");
        s->waitForBytesWritten(1000);
        for (int i = 0; i < kPieces && s->state() == QAbstractSocket::ConnectedState; ++i) {
            s->write(QByteArray(kPieceSize, char('a' + i % 26)));
            s->waitForBytesWritten(1000);
            std::this_thread::sleep_for(std::chrono::milliseconds(kEveryMs));
        }
        for (int i = 0; i < 300 && s->state() == QAbstractSocket::ConnectedState; ++i)
            s->waitForDisconnected(10);
    }

    std::thread m_thread;
    std::atomic<quint16> m_port{0};
};

// A proxy whose current server is `server`.
struct ProxyOver {
    explicit ProxyOver(const CountingServer& server) : ProxyOver(server.port()) {}
    explicit ProxyOver(const TricklingServer& server) : ProxyOver(server.port()) {}
    explicit ProxyOver(quint16 port)
        : base(QStringLiteral("http://127.0.0.1:%1").arg(port)), proxy([this] {
              AudioProxyOptions options;
              options.baseUrl = [b = base] { return b; };
              return options;
          }())
    {
    }
    // The proxied stream request's target.
    QByteArray streamTarget() const
    {
        return QUrl(proxy.proxyUrlFor(QUrl(base + "/rest/stream.view?id=1")))
            .toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority);
    }

    const QString base;
    AudioProxy proxy;
};

} // namespace

class TestProxyPacing : public QObject {
    Q_OBJECT

private slots:
    void aPlayerThatStopsReadingStopsTheServerReads_data()
    {
        QTest::addColumn<bool>("chunked");
        QTest::newRow("length") << false;
        QTest::newRow("chunked") << true;
    }
    void aPlayerThatStopsReadingStopsTheServerReads()
    {
        QFETCH(bool, chunked);
        test::TempAppFolder folder;
        CountingServer server(chunked, kLongBody);
        QVERIFY(server.port() != 0);
        ProxyOver over(server);
        AudioProxy& proxy = over.proxy;
        QVERIFY(proxy.start());

        // A player that takes the head and a little body, then reads no more.
        QTcpSocket player;
        player.setReadBufferSize(256 * 1024);
        player.connectToHost(QHostAddress::LocalHost, proxy.port());
        QVERIFY(player.waitForConnected(5000));
        player.write("GET " + over.streamTarget() + " HTTP/1.1\r\nHost: 127.0.0.1\r\nRange: bytes=0-\r\n\r\n");
        QVERIFY(test::waitUntil([&] { return player.bytesAvailable() > 0; }, 5000));
        QVERIFY(player.peek(64).startsWith("HTTP/1.1 200"));

        // Whatever the kernel buffers hold, the server soon stops getting rid of bytes: a half
        // second comes in which it hands over less than a piece (how soon depends on the
        // machine's load), and by then it is far from the end of the body.
        qint64 first = server.taken();
        qint64 second = first;
        bool settled = false;
        for (int round = 0; round < 40 && !settled; ++round) {
            test::processEvents(500);
            second = server.taken();
            settled = second - first < kPiece;
            first = second;
        }
        QVERIFY2(settled, qPrintable(QString::number(second)));
        QVERIFY2(second < kLongBody / 3, qPrintable(QString::number(second)));

        // Without a cache file to finish, the player's leaving ends the server's transfer.
        player.abort();
        QVERIFY(test::waitUntil([&] { return proxy.activeRequests() == 0; }, 5000));
        QVERIFY(test::waitUntil([&] { return server.clientLeft(); }, 5000));
    }

    // Each piece the proxy hands on wakes the player; a stream that trickles in is handed on
    // in gathered pieces once it has flowed for a moment, and nothing of it is lost.
    void aTricklingStreamIsHandedOnInGatheredPieces()
    {
        test::TempAppFolder folder;
        TricklingServer server;
        QVERIFY(server.port() != 0);
        ProxyOver over(server);
        QVERIFY(over.proxy.start());
        const QByteArray request = "GET " + over.streamTarget() + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
        const quint16 port = over.proxy.port();
        constexpr qint64 body = TricklingServer::kPieces * TricklingServer::kPieceSize;
        QByteArray received;
        int lateArrivals = 0; // after the first 700 ms of the body
        std::atomic<bool> finished{false};
        std::thread player([&] {
            QTcpSocket s;
            s.connectToHost(QHostAddress::LocalHost, port);
            if (!s.waitForConnected(5000))
                return;
            s.write(request);
            QElapsedTimer clock;
            qsizetype bodyStart = -1;
            while (received.size() - std::max<qsizetype>(bodyStart, 0) < body || bodyStart < 0) {
                if (!s.waitForReadyRead(5000))
                    break;
                received += s.readAll();
                if (bodyStart < 0) {
                    const qsizetype end = received.indexOf("\r\n\r\n");
                    if (end >= 0) {
                        bodyStart = end + 4;
                        clock.start();
                    }
                } else if (clock.elapsed() > 700) {
                    ++lateArrivals;
                }
            }
            received = bodyStart < 0 ? QByteArray() : received.mid(bodyStart);
            finished = true;
        });
        const bool ended = test::waitUntil([&] { return finished.load() && over.proxy.activeRequests() == 0; }, 15000);
        player.join();
        QVERIFY(ended);
        QCOMPARE(received.size(), body);
        QCOMPARE(received.count('a'), qsizetype(6 * TricklingServer::kPieceSize));
        // The server sent about 80 pieces in that time; gathered every 100 ms they are about 8.
        QVERIFY2(lateArrivals < 40, qPrintable(QString::number(lateArrivals)));
    }

    // The proxy runs on the interface's loop. A stream that is being cached must not wait
    // on it: the body goes from the server to the player and the cache file while the loop
    // is held up far longer than the body takes.
    void aStreamBeingCachedDoesNotWaitOnABusyLoop()
    {
        constexpr qint64 body = 24 * kPiece; // well above what waits for the loop at most
        test::TempAppFolder folder;
        QDir().mkpath(audioCacheFolder());
        CountingServer server(false, body);
        QVERIFY(server.port() != 0);
        ProxyOver over(server);
        AudioProxy& proxy = over.proxy;
        QVERIFY(proxy.start());
        const QString cachePath = QDir(audioCacheFolder()).filePath(QStringLiteral("busy.flac"));
        const QByteArray request =
            "GET " + over.streamTarget() + " HTTP/1.1\r\nHost: 127.0.0.1\r\nRange: bytes=0-\r\nX-Velorin-SavePath: " +
            AudioProxy::encodeSavePath(cachePath) + "\r\n\r\n";

        // A player on its own thread that reads as fast as it can.
        const quint16 port = proxy.port();
        std::atomic<bool> sawHead{false};
        std::atomic<qint64> bodyBytes{0};
        std::thread player([&] {
            QTcpSocket s;
            s.connectToHost(QHostAddress::LocalHost, port);
            if (!s.waitForConnected(5000))
                return;
            s.write(request);
            QByteArray head;
            QElapsedTimer clock;
            clock.start();
            while (bodyBytes.load() < body && clock.elapsed() < 30000) {
                if (s.bytesAvailable() == 0 && !s.waitForReadyRead(50) && s.state() != QAbstractSocket::ConnectedState)
                    break;
                const QByteArray got = s.readAll();
                if (sawHead.load()) {
                    bodyBytes += got.size();
                    continue;
                }
                head += got;
                const qsizetype end = head.indexOf("\r\n\r\n");
                if (end >= 0) {
                    bodyBytes += head.size() - (end + 4);
                    sawHead = true;
                }
            }
        });
        const bool headArrived = test::waitUntil([&] { return sawHead.load(); }, 5000);

        // The loop is held up: nothing of the proxy's runs on it now. Held until the whole body
        // came, for as long as a loaded machine may need to move it (a proxy waiting on the loop
        // stops short of it however long that is).
        for (int i = 0; i < 2500 && bodyBytes.load() < body; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const qint64 duringBusyLoop = bodyBytes.load();
        player.join();
        QVERIFY(headArrived);
        QCOMPARE(duringBusyLoop, body);

        // Once the loop runs again, the stream ends and the cache file is complete.
        QVERIFY(test::waitUntil([&] { return proxy.activeRequests() == 0 && !CacheWriter::isActive(cachePath); }, 5000));
        QCOMPARE(QFileInfo(cachePath).size(), body);
        QVERIFY(!QFile::exists(cacheMarkerPath(cachePath)));
    }
};

QTEST_GUILESS_MAIN(TestProxyPacing)
#include "tst_proxy_pacing.moc"
