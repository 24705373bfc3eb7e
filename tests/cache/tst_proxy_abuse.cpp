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
#include <QtTest>

#include <memory>
#include <vector>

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

// A connection that sends the start of a request head and nothing more.
std::unique_ptr<QTcpSocket> holdingConnection(quint16 port)
{
    auto socket = std::make_unique<QTcpSocket>();
    socket->connectToHost(QHostAddress::LocalHost, port);
    if (!socket->waitForConnected(3000))
        return nullptr;
    socket->write("GET /held HTTP/1.1\r\nHost: 127.0.0.1\r\n");
    socket->flush();
    return socket;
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
        auto socket = holdingConnection(m_proxy->port());
        QVERIFY(socket);
        QVERIFY(waitUntil([&] { return m_proxy->activeRequests() == 1; }, 2000));
        QVERIFY(waitUntil([&] { return socket->state() == QAbstractSocket::UnconnectedState; }, 3000));
        QVERIFY(waitUntil([&] { return m_proxy->activeRequests() == 0; }, 2000));
    }

    void connectionsBeyondTheCapAreRefusedAtOnceWithoutAThread()
    {
        startProxy(1500, 3);
        std::vector<std::unique_ptr<QTcpSocket>> held;
        for (int i = 0; i < 3; ++i) {
            held.push_back(holdingConnection(m_proxy->port()));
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
        QCOMPARE(m_server->requestCount(), 0);

        // Once the held ones are dropped, the player gets in again.
        QVERIFY(waitUntil([&] { return m_proxy->activeRequests() == 0; }, 4000));
        const RawResponse ok = rawRequest(m_proxy->port(), "GET", target(QStringLiteral("/s")));
        QCOMPARE(ok.status, 200);
        QCOMPARE(ok.body.size(), 4096);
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
        QTest::newRow("silent mid-body") << Hostility::slow << 900 << false;
        QTest::newRow("slow but steady") << Hostility::slow << 60 << true;
    }
    void streamsHaveAnIdleLimitOnly()
    {
        QFETCH(Hostility, how);
        QFETCH(int, byteIntervalMs);
        QFETCH(bool, served);
        constexpr int kIdleMs = 300;
        constexpr int kBodyBytes = 20; // at 60 ms a byte, four times the idle limit in all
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
        const RawResponse r = rawRequest(m_proxy->port(), "GET", proxied, {}, -1, 8000);
        const bool wholeBody = r.status == 200 && r.complete && r.body == QByteArray(kBodyBytes, 'x');
        QVERIFY2(wholeBody == served, r.raw.constData());
        if (served) {
            // past the idle limit several times over: no overall limit
            QVERIFY2(clock.elapsed() > 3 * kIdleMs, qPrintable(QString::number(clock.elapsed())));
            QVERIFY(!logs.contains(QStringLiteral("No data from the server"), true));
        } else {
            // given up soon after the server went quiet, with an error answer or a cut body
            QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
            QVERIFY(r.status == 0 || r.status == 500 || !r.complete);
            QVERIFY2(logs.waitFor(QStringLiteral("No data from the server for 300 ms"), 2000), qPrintable(logs.dump()));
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
