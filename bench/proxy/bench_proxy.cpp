// The caching proxy against a direct connection, as a listener feels it, in one run:
// - CPU: a stream paced by the server at 320 kbit/s and at CD rate (1,411 kbit/s), read for 60 s
//   by a player directly and through the proxy (teeing into the audio cache, as in real use).
//   Each player runs in a process of its own, all four at once; the CPU time is that process's
//   while it streams, after a first second-long song in the same way (not counted). Goal: the
//   proxy's process at most 1.2 times the direct one.
// - Seek: the time from a Range request at the middle of a 50 MB file to its first byte.
//   Goal: through the proxy within 2 ms of direct.
// - Loopback throughput of a 50 MB body, as information:
//   direct_mb_s=A proxy_mb_s=B direct_first_byte_ms=C proxy_first_byte_ms=D
// Every figure as min / median / max; "--runs N" paced runs (default 5), "--seconds S" each.
// "--token-timing [--tries N]" measures instead how the proxy answers guessed tokens
// (token_timing.h), N tries of each guess (default 400). "--help" lists the options.
#include "cache/audio_cache.h"
#include "cache/audio_proxy.h"
#include "kit/command_line.h"
#include "support/temp_app_folder.h"

#include "paced_server.h"
#include "token_timing.h"
#include "stream_client.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>
#include <ctime>
#include <cstdlib>
#include <memory>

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

constexpr int64_t kRate320 = 320000 / 8;
constexpr int64_t kRateCd = 1411200 / 8;
constexpr int kSeekRounds = 25;

double processCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

struct Spread {
    double min = 0, median = 0, max = 0;
};

Spread spreadOf(const std::vector<double>& values)
{
    if (values.empty())
        return {};
    return {*std::min_element(values.begin(), values.end()), medianOf(values), *std::max_element(values.begin(), values.end())};
}

void printSpread(const char* what, const std::vector<double>& values, const char* unit)
{
    const Spread s = spreadOf(values);
    std::printf("  %-34s %9.2f / %9.2f / %9.2f %s\n", what, s.min, s.median, s.max, unit);
}

QString proxyTarget(const AudioProxy& proxy, const QString& base, const QString& pathAndQuery)
{
    return QString::fromLatin1(QUrl(proxy.proxyUrlFor(QUrl(base + pathAndQuery))).toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority));
}

std::string teeHeader(const QString& file)
{
    return ("X-Velorin-SavePath: " + AudioProxy::encodeSavePath(file) + "\r\n").toStdString();
}

// A stream worker ends without waiting for the proxy's cache writes, so without its folder's
// own clean-up: it takes the folder with it.
[[noreturn]] void leaveWithout(test::TempAppFolder& folder, int code)
{
    QDir(folder.root()).removeRecursively();
    std::_Exit(code);
}

// One player in this process, directly or through a proxy of its own: prints its CPU time.
int streamWorker(bool throughProxy, quint16 port, qint64 rate, int seconds)
{
    test::TempAppFolder folder;
    QDir().mkpath(audioCacheFolder());
    const auto leave = [&folder](int code) { leaveWithout(folder, code); };
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(port);
    const QString path = QStringLiteral("/rest/stream.view?id=1&rate=%1").arg(rate);
    AudioProxyOptions options;
    options.baseUrl = [base] { return base; };
    AudioProxy proxy(options);
    if (throughProxy && !proxy.start())
        return 1;
    auto stream = [&](const QString& cacheName, int forSeconds) -> int64_t {
        if (!throughProxy)
            return stream_client::streamFor(port, path.toStdString(), {}, forSeconds);
        const std::string target = proxyTarget(proxy, base, path).toStdString();
        const std::string tee = teeHeader(QDir(audioCacheFolder()).filePath(cacheName));
        int64_t received = -1;
        QEventLoop loop;
        std::thread player([&] {
            received = stream_client::streamFor(proxy.port(), target, tee, forSeconds);
            QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        });
        loop.exec();
        player.join();
        return received;
    };
    // A song before, not counted, the same way for both: a player's process has run its code
    // before (first calls, first-touch page faults of its code and heap), which is no cost of
    // a stream-minute. Each stream still pays its own connections, threads and cache file.
    if (stream(QStringLiteral("warm-up.mp3"), 1) <= 0)
        leave(1);
    // The proxy would read on to complete the warm-up's cache file; a restart drops it.
    if (throughProxy) {
        proxy.stop();
        if (!proxy.start())
            leave(1);
    }
    const double cpuStart = processCpuMs();
    const int64_t bytes = stream(QStringLiteral("paced.mp3"), seconds);
    const double cpu = processCpuMs() - cpuStart;
    std::printf("cpu_ms=%.1f bytes=%lld\n", cpu, static_cast<long long>(bytes));
    std::fflush(stdout);
    // The cache file of a stream cut short is not kept; the process ends without waiting for it.
    leaveWithout(folder, bytes > 0 ? 0 : 1);
}

struct PacedFigures {
    std::vector<double> direct, proxied, ratio;
};

// One paced round: the four players at once, each in its own process.
bool pacedRound(quint16 port, int seconds, PacedFigures& at320, PacedFigures& atCd)
{
    struct Worker {
        bool proxy;
        qint64 rate;
        std::unique_ptr<QProcess> process;
        double cpu = -1;
    };
    std::vector<Worker> workers;
    for (qint64 rate : {kRate320, kRateCd})
        for (bool proxy : {false, true})
            workers.push_back({proxy, rate, std::make_unique<QProcess>(), -1});
    for (Worker& w : workers) {
        w.process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        w.process->start(QCoreApplication::applicationFilePath(),
            {QStringLiteral("--stream"), w.proxy ? QStringLiteral("proxy") : QStringLiteral("direct"), QString::number(port),
                QString::number(w.rate), QString::number(seconds)});
    }
    bool ok = true;
    for (Worker& w : workers) {
        if (!w.process->waitForFinished((seconds + 30) * 1000)) {
            w.process->kill();
            w.process->waitForFinished(5000);
            ok = false;
            continue;
        }
        const QByteArray out = w.process->readAllStandardOutput();
        const qsizetype at = out.indexOf("cpu_ms=");
        if (w.process->exitCode() != 0 || at < 0) {
            ok = false;
            continue;
        }
        w.cpu = out.mid(at + 7, out.indexOf(' ', at) - at - 7).toDouble();
    }
    if (!ok)
        return false;
    for (PacedFigures* f : {&at320, &atCd}) {
        const size_t i = f == &at320 ? 0 : 2;
        f->direct.push_back(workers[i].cpu);
        f->proxied.push_back(workers[i + 1].cpu);
        f->ratio.push_back(workers[i + 1].cpu / workers[i].cpu);
    }
    return true;
}

struct SeekFigures {
    std::vector<double> direct, proxied, difference;
};

// Seeks alternate direct and through the proxy; each pair ran under the same load.
bool seekRounds(AudioProxy& proxy, quint16 port, const QString& base, SeekFigures& out)
{
    const QString path = QStringLiteral("/rest/stream.view?id=1");
    const std::string target = proxyTarget(proxy, base, path).toStdString();
    const std::string extra = teeHeader(QDir(audioCacheFolder()).filePath("seek.mp3"));
    const qint64 middle = PacedServer::kFileSize / 2;
    auto seek = [&](quint16 to, const std::string& t, const std::string& e) {
        double ms = -1;
        QEventLoop loop;
        std::thread player([&] {
            ms = stream_client::firstByteMs(to, t, e, middle);
            QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        });
        loop.exec();
        player.join();
        // The proxy lets go of the server's connection once the player has left.
        QElapsedTimer clock;
        clock.start();
        while (proxy.activeRequests() > 0 && clock.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        return ms;
    };
    seek(port, path.toStdString(), {});
    seek(proxy.port(), target, extra);
    for (int i = 0; i < kSeekRounds; ++i) {
        const double direct = seek(port, path.toStdString(), {});
        const double proxied = seek(proxy.port(), target, extra);
        if (direct < 0 || proxied < 0)
            return false;
        out.direct.push_back(direct);
        out.proxied.push_back(proxied);
        out.difference.push_back(proxied - direct);
    }
    return true;
}

int throughputRounds(AudioProxy& proxy, Upstream& upstream, const QString& base)
{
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
    std::printf("loopback throughput (information), median of %d: direct_mb_s=%.1f proxy_mb_s=%.1f; proxy/direct per round "
                "%.0f %%; with set-up: direct_mb_s=%.1f proxy_mb_s=%.1f; first byte: direct_ms=%.2f proxy_ms=%.2f\n",
                kRounds, ds.median.mbPerS, ps.median.mbPerS, 100 * medianOf(ratios), ds.median.wholeMbPerS,
                ps.median.wholeMbPerS, ds.median.firstByteMs, ps.median.firstByteMs);
    const Run& d = ds.best;
    const Run& p = ps.best;
    std::printf("direct_mb_s=%.1f proxy_mb_s=%.1f direct_first_byte_ms=%.2f proxy_first_byte_ms=%.2f\n", d.mbPerS,
                p.mbPerS, d.firstByteMs, p.firstByteMs);
    return 0;
}

} // namespace

constexpr const char* kUsage =
    "usage: bench_proxy [--runs N] [--seconds S] [--no-throughput] | --token-timing [--tries N]\n"
    "  The caching proxy against a direct connection: CPU of a paced stream, seek latency and\n"
    "  loopback throughput.\n"
    "  --runs N         paced runs (5)\n"
    "  --seconds S      seconds each paced stream is read (60)\n"
    "  --no-throughput  leaves out the loopback throughput\n"
    "  --token-timing   measures instead how the proxy answers guessed tokens, --tries N of each\n"
    "                   guess (400)\n";

int main(int argc, char** argv)
{
    // One player of a paced round, started by this program itself.
    if (argc == 6 && QByteArray(argv[1]) == "--stream") {
        QCoreApplication app(argc, argv);
        const QStringList args = app.arguments();
        return streamWorker(args[2] == QLatin1String("proxy"), quint16(args[3].toUInt()), args[4].toLongLong(), args[5].toInt());
    }

    int runs = 5;
    int seconds = 60;
    bool noThroughput = false;
    bool tokenTiming = false;
    int tries = 400;
    bench::CommandLine commandLine(kUsage);
    commandLine.option("runs", &runs);
    commandLine.option("seconds", &seconds);
    commandLine.flag("no-throughput", &noThroughput);
    commandLine.flag("token-timing", &tokenTiming);
    commandLine.option("tries", &tries);
    if (int code = 0; !commandLine.read(argc, argv, &code))
        return code;
    QCoreApplication app(argc, argv);
    if (tokenTiming) {
        test::TempAppFolder folder;
        QDir().mkpath(audioCacheFolder());
        return runTokenTiming(std::max(1, tries));
    }
    runs = std::max(1, runs);
    seconds = std::max(1, seconds);
    const bool throughput = !noThroughput;

    test::TempAppFolder folder;
    QDir().mkpath(audioCacheFolder());
    PacedServer server;
    if (server.port() == 0)
        return 1;
    const QString pacedBase = QStringLiteral("http://127.0.0.1:%1").arg(server.port());

    int over = 0;
    {
        AudioProxyOptions options;
        options.baseUrl = [pacedBase] { return pacedBase; };
        AudioProxy proxy(options);
        if (!proxy.start())
            return 1;
        SeekFigures seek;
        if (!seekRounds(proxy, server.port(), pacedBase, seek)) {
            std::fprintf(stderr, "a seek did not answer\n");
            return 1;
        }
        std::printf("seek to the middle of 50 MB, first byte, %d rounds (min / median / max):\n", kSeekRounds);
        printSpread("direct", seek.direct, "ms");
        printSpread("through the proxy", seek.proxied, "ms");
        printSpread("proxy - direct (goal < 2 ms)", seek.difference, "ms");
        over += medianOf(seek.difference) < 2.0 ? 0 : 1;
    }

    PacedFigures at320, atCd;
    for (int i = 0; i < runs; ++i) {
        if (!pacedRound(server.port(), seconds, at320, atCd)) {
            std::fprintf(stderr, "a paced stream did not complete\n");
            return 1;
        }
        std::printf("paced run %d: 320 kbit/s direct %.0f ms proxy %.0f ms; CD rate direct %.0f ms proxy %.0f ms\n", i + 1,
            at320.direct.back(), at320.proxied.back(), atCd.direct.back(), atCd.proxied.back());
        std::fflush(stdout);
    }
    for (const auto& [name, f] : {std::make_pair("320 kbit/s", &at320), std::make_pair("CD rate (1,411 kbit/s)", &atCd)}) {
        std::printf("stream paced at %s for %d s, CPU of the player's process, %d runs (min / median / max):\n", name, seconds, runs);
        printSpread("direct", f->direct, "ms");
        printSpread("through the proxy", f->proxied, "ms");
        printSpread("proxy / direct (goal <= 1.2)", f->ratio, "");
        over += medianOf(f->ratio) <= 1.2 ? 0 : 1;
    }

    if (throughput) {
        Upstream upstream;
        const QString base = QStringLiteral("http://127.0.0.1:%1").arg(upstream.port());
        AudioProxyOptions options;
        options.baseUrl = [base] { return base; };
        options.saveWhenStreaming = [] { return false; }; // each round's file is removed again
        AudioProxy proxy(options);
        if (!proxy.start() || throughputRounds(proxy, upstream, base) != 0)
            return 1;
    }
    std::printf(over ? "%d goal(s) missed\n" : "all goals met\n", over);
    return over ? 1 : 0;
}
