// The proxy reads from the server only as fast as the player takes the body.
#include "cache/audio_cache.h"
#include "cache/audio_proxy.h"
#include "support/run_task.h"
#include "support/temp_app_folder.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <atomic>
#include <memory>
#include <thread>

using namespace velorin;

namespace {

constexpr qint64 kBody = 512LL * 1024 * 1024;
constexpr qint64 kPiece = 1024 * 1024;

// A server on its own thread that offers one long body and counts what the kernel took
// off it, so a test can see whether the proxy keeps reading.
class CountingServer {
public:
    explicit CountingServer(bool chunked) : m_chunked(chunked)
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
                                 QByteArray::number(kBody) + "\r\n\r\n");
        const QByteArray piece(int(kPiece), 'a');
        qint64 sent = 0;
        while (!m_stop && sent < kBody && s->state() == QAbstractSocket::ConnectedState) {
            if (m_chunked)
                s->write(QByteArray::number(kPiece, 16) + "\r\n" + piece + "\r\n");
            else
                s->write(piece);
            sent += kPiece;
            while (!m_stop && s->bytesToWrite() > kPiece && s->state() == QAbstractSocket::ConnectedState) {
                s->waitForBytesWritten(20);
                m_taken = sent - s->bytesToWrite();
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
    std::thread m_thread;
    std::atomic<quint16> m_port{0};
    std::atomic<qint64> m_taken{0};
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_clientLeft{false};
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
        CountingServer server(chunked);
        QVERIFY(server.port() != 0);
        const QString base = QStringLiteral("http://127.0.0.1:%1").arg(server.port());
        AudioProxyOptions options;
        options.baseUrl = [base] { return base; };
        AudioProxy proxy(options);
        QVERIFY(proxy.start());

        // A player that takes the head and a little body, then reads no more.
        QTcpSocket player;
        player.setReadBufferSize(256 * 1024);
        player.connectToHost(QHostAddress::LocalHost, proxy.port());
        QVERIFY(player.waitForConnected(5000));
        const QByteArray target =
            QUrl(proxy.proxyUrlFor(QUrl(base + "/rest/stream.view?id=1"))).toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority);
        player.write("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nRange: bytes=0-\r\n\r\n");
        QVERIFY(test::waitUntil([&] { return player.bytesAvailable() > 0; }, 5000));
        QVERIFY(player.peek(64).startsWith("HTTP/1.1 200"));

        // Whatever the kernel buffers hold, the server soon stops getting rid of bytes.
        test::processEvents(1500);
        const qint64 first = server.taken();
        test::processEvents(500);
        const qint64 second = server.taken();
        QVERIFY2(second - first < kPiece, qPrintable(QStringLiteral("%1 -> %2").arg(first).arg(second)));
        QVERIFY2(second < kBody / 3, qPrintable(QString::number(second)));

        // Without a cache file to finish, the player's leaving ends the server's transfer.
        player.abort();
        QVERIFY(test::waitUntil([&] { return proxy.activeRequests() == 0; }, 5000));
        QVERIFY(test::waitUntil([&] { return server.clientLeft(); }, 5000));
    }
};

QTEST_GUILESS_MAIN(TestProxyPacing)
#include "tst_proxy_pacing.moc"
