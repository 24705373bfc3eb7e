// Streams a 50 MB body from a local server directly and through the caching proxy (teeing
// into the audio cache, as in real use), in the same run, and ends with one line:
// direct_mb_s=A proxy_mb_s=B direct_first_byte_ms=C proxy_first_byte_ms=D
// Throughput counts the body from its first byte to its last; the time before the first
// byte (connection, request, the proxy's own connection upstream) is the first-byte figure.
// A line before it gives the medians, the median ratio of the two within a round, and the
// throughput with the set-up time included.
#include "cache/audio_cache.h"
#include "cache/audio_proxy.h"
#include "support/temp_app_folder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>

#include <pthread.h>
#include <vector>

using namespace velorin;

namespace {

constexpr qint64 kBodySize = 50 * 1000 * 1000;
// Rounds alternate direct and proxied; the best of each is reported, which keeps other
// load on the machine from deciding the comparison, and the medians on a line before.
constexpr int kRounds = 15;

// A blocking upstream on its own thread: answers every request with the same 50 MB body.
class Upstream {
public:
    Upstream() : m_body(int(1 << 20), 'x')
    {
        m_thread = std::thread([this] {
            ::pthread_setname_np(::pthread_self(), "bench-server");
            run();
        });
        while (m_port.load() == 0)
            std::this_thread::yield();
    }
    ~Upstream()
    {
        m_stop = true;
        m_thread.join();
    }
    quint16 port() const { return m_port.load(); }

private:
    void run()
    {
        QTcpServer server;
        server.listen(QHostAddress::LocalHost, 0);
        m_port = server.serverPort();
        while (!m_stop) {
            if (!server.waitForNewConnection(50))
                continue;
            std::unique_ptr<QTcpSocket> s(server.nextPendingConnection());
            QByteArray head;
            while (!head.contains("\r\n\r\n") && s->waitForReadyRead(5000))
                head += s->readAll();
            s->write("HTTP/1.1 200 OK\r\nContent-Type: audio/mpeg\r\nContent-Length: " + QByteArray::number(kBodySize) +
                     "\r\nConnection: close\r\n\r\n");
            qint64 sent = 0;
            while (sent < kBodySize && s->state() == QAbstractSocket::ConnectedState) {
                const qint64 n = std::min<qint64>(m_body.size(), kBodySize - sent);
                s->write(m_body.constData(), n);
                sent += n;
                while (s->bytesToWrite() > (1 << 20) && s->waitForBytesWritten(5000)) {
                }
            }
            while (s->bytesToWrite() > 0 && s->waitForBytesWritten(5000)) {
            }
            s->disconnectFromHost();
            if (s->state() != QAbstractSocket::UnconnectedState)
                s->waitForDisconnected(2000);
        }
    }

    QByteArray m_body;
    std::thread m_thread;
    std::atomic<quint16> m_port{0};
    std::atomic<bool> m_stop{false};
};

struct Run {
    double mbPerS = 0;      // from the first body byte to the last
    double wholeMbPerS = 0; // from the connection's start to the last byte
    double firstByteMs = 0;
    bool ok = false;
};

// A blocking player; it runs on its own thread so the proxy's loop has the main thread alone.
Run fetch(quint16 port, const QByteArray& target, const QByteArray& extraHeaders)
{
    Run result;
    {
        QTcpSocket s;
        QElapsedTimer clock;
        clock.start();
        s.connectToHost(QHostAddress::LocalHost, port);
        if (!s.waitForConnected(5000))
            return result;
        s.write("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nRange: bytes=0-\r\n" + extraHeaders + "\r\n");
        QByteArray head;
        qint64 body = 0;
        qint64 firstNs = -1;
        qint64 firstPiece = 0; // body bytes that arrived with the first byte
        std::vector<char> buf(1 << 20);
        while (body < kBodySize) {
            if (s.bytesAvailable() == 0 && !s.waitForReadyRead(10000))
                break;
            if (head.isEmpty() || !head.contains("\r\n\r\n")) {
                head += s.readAll();
                const qsizetype end = head.indexOf("\r\n\r\n");
                if (end >= 0) {
                    body += head.size() - (end + 4);
                    if (body > 0 && firstNs < 0) {
                        firstNs = clock.nsecsElapsed();
                        firstPiece = body;
                    }
                }
                continue;
            }
            const qint64 n = s.read(buf.data(), qint64(buf.size()));
            if (n > 0 && firstNs < 0) {
                firstNs = clock.nsecsElapsed();
                firstPiece = n;
            }
            body += std::max<qint64>(n, 0);
        }
        const qint64 endNs = clock.nsecsElapsed();
        result.ok = body >= kBodySize && endNs > firstNs;
        result.mbPerS = double(body - firstPiece) * 1e3 / double(endNs - firstNs);
        result.wholeMbPerS = double(body) * 1e3 / double(endNs);
        result.firstByteMs = double(firstNs) / 1e6;
    }
    return result;
}

Run fetchWhileServing(quint16 port, const QByteArray& target, const QByteArray& extraHeaders)
{
    Run result;
    QEventLoop loop;
    std::thread t([&] {
        ::pthread_setname_np(::pthread_self(), "bench-player");
        result = fetch(port, target, extraHeaders);
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    t.join();
    return result;
}

struct Summary {
    Run best;   // the highest throughputs, the lowest first byte
    Run median;
    bool ok = false;
};

double medianOf(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

Summary summarise(const std::vector<Run>& runs)
{
    Summary out;
    std::vector<double> speeds, wholes, firsts;
    for (const Run& r : runs) {
        if (!r.ok)
            return out;
        speeds.push_back(r.mbPerS);
        wholes.push_back(r.wholeMbPerS);
        firsts.push_back(r.firstByteMs);
    }
    out.ok = !runs.empty();
    out.best.mbPerS = *std::max_element(speeds.begin(), speeds.end());
    out.best.wholeMbPerS = *std::max_element(wholes.begin(), wholes.end());
    out.best.firstByteMs = *std::min_element(firsts.begin(), firsts.end());
    out.median.mbPerS = medianOf(speeds);
    out.median.wholeMbPerS = medianOf(wholes);
    out.median.firstByteMs = medianOf(firsts);
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    test::TempAppFolder folder;
    QDir().mkpath(audioCacheFolder());
    Upstream upstream;
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(upstream.port());

    AudioProxyOptions options;
    options.baseUrl = [base] { return base; };
    options.saveWhenStreaming = [] { return false; }; // each round's file is removed again
    AudioProxy proxy(options);
    if (!proxy.start())
        return 1;
    const QByteArray proxyTarget =
        QUrl(proxy.proxyUrlFor(QUrl(base + "/rest/stream.view?id=1"))).toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority);
    const QString cacheFile = QDir(audioCacheFolder()).filePath("bench.mp3");
    // No song id: the tag reading after the body is not part of streaming (and TagLib would
    // scan this frameless body for seconds on a pool thread, competing with later rounds).
    const QByteArray tee = "X-Velorin-SavePath: " + AudioProxy::encodeSavePath(cacheFile) + "\r\n";

    // The cache file is closed and removed after the body has gone out; the next round
    // starts once that is done, so no round pays for the one before.
    auto settle = [&] {
        QElapsedTimer clock;
        clock.start();
        while ((proxy.activeRequests() > 0 || QFile::exists(cacheFile)) && clock.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    };
    // A warm-up round of each, not counted: first connections and first-touch page faults.
    fetchWhileServing(upstream.port(), "/rest/stream.view?id=1", {});
    fetchWhileServing(proxy.port(), proxyTarget, tee);
    settle();
    std::vector<Run> direct, proxied;
    for (int i = 0; i < kRounds; ++i) {
        direct.push_back(fetchWhileServing(upstream.port(), "/rest/stream.view?id=1", {}));
        proxied.push_back(fetchWhileServing(proxy.port(), proxyTarget, tee));
        settle();
    }
    const Summary ds = summarise(direct);
    const Summary ps = summarise(proxied);
    if (!ds.ok || !ps.ok) {
        std::fprintf(stderr, "a transfer did not complete\n");
        return 1;
    }
    // Each round's two transfers ran back to back, under the same load: their ratio is the
    // steadiest figure of the comparison.
    std::vector<double> ratios;
    for (size_t i = 0; i < direct.size(); ++i)
        ratios.push_back(proxied[i].mbPerS / direct[i].mbPerS);
    std::printf("median of %d: direct_mb_s=%.1f proxy_mb_s=%.1f; proxy/direct per round %.0f %%; with set-up: "
                "direct_mb_s=%.1f proxy_mb_s=%.1f; first byte: direct_ms=%.2f proxy_ms=%.2f\n",
                kRounds, ds.median.mbPerS, ps.median.mbPerS, 100 * medianOf(ratios), ds.median.wholeMbPerS,
                ps.median.wholeMbPerS, ds.median.firstByteMs, ps.median.firstByteMs);
    const Run& d = ds.best;
    const Run& p = ps.best;
    std::printf("direct_mb_s=%.1f proxy_mb_s=%.1f direct_first_byte_ms=%.2f proxy_first_byte_ms=%.2f\n", d.mbPerS,
                p.mbPerS, d.firstByteMs, p.firstByteMs);
    return 0;
}
