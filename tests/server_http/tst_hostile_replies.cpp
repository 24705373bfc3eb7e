/*
 * Checks that the HTTP client's idle, overall and body size limits end requests to a server that
 * misbehaves. A data row sets up HostileServer and the limits, fetchWith() sends one request
 * through a short-lived client, and the test compares the kind of error, the time taken and the
 * bytes sent. Two further tests cover the shared general client with its built-in bound and the
 * destruction of a client right after a time-out.
 */
#include "fakes/hostile/hostile_server.h"
#include "server/http/general_http_client.h"
#include "server/http/http_client.h"
#include "server/http/http_error.h"
#include "support/run_task.h"

#include <QElapsedTimer>
#include <QtTest>

using namespace velorin;
using namespace velorin::test;

// Lets the enum travel through the QVariant-based test table. The macro has to stand outside any
// namespace.
Q_DECLARE_METATYPE(velorin::test::Hostility)

namespace {

// A value of 0 leaves that limit out, so a row can test one limit by itself.
struct Limits {
    int idleMs = 0;
    int overallMs = 0;
    qint64 maxBodyBytes = 0;
};

// Parameters are taken by value because a coroutine copies them into its frame. References could
// dangle once the task is suspended.
QCoro::Task<HttpResponse> fetchWith(QString url, Limits limits)
{
    HttpClientOptions options;
    options.idleTimeoutMs = limits.idleMs;
    options.timeoutMs = limits.overallMs;
    options.maxBodyBytes = limits.maxBodyBytes;
    // The client lives only as long as this task, as a sign-in repeat's client does.
    const auto client = std::make_unique<HttpClient>(options);
    HttpRequestOptions request;
    request.url = QUrl(url);
    request.responseType = ResponseType::bytes;
    co_return co_await client->send(std::move(request));
}

} // namespace

// A server that never answers, trickles, or sends without end must not hold a request (or the
// memory of the process) for longer than its limits allow.
class TestHostileReplies : public QObject {
    Q_OBJECT

private slots:
    // In the slow rows the gap between pieces is set against the idle limit. Gaps of 40 ms never
    // reach 500 ms, so only the overall limit of 600 ms can end that answer; a gap of 2000 ms
    // passes the idle limit of 300 ms; gaps of 20 ms under 500 ms let the answer through whole.
    void limitsEndHostileAnswers_data()
    {
        QTest::addColumn<Hostility>("how");
        QTest::addColumn<int>("intervalMs");
        QTest::addColumn<qint64>("bodyBytes");
        QTest::addColumn<int>("idleMs");
        QTest::addColumn<int>("overallMs");
        QTest::addColumn<qint64>("maxBodyBytes");
        QTest::addColumn<int>("kind");  // -1: the answer arrives whole
        // The size rows offer 1 GiB against a limit of 2 MiB, once with the length declared in
        // advance and once in chunks, where the excess shows only while reading.
        const qint64 gib = qint64(1) << 30;
        const qint64 mib = qint64(1) << 20;
        QTest::newRow("no head, idle limit") << Hostility::silent << 0 << qint64(0) << 300 << 0 << qint64(0)
                                             << int(HttpErrorKind::timeout);
        QTest::newRow("no head, overall limit") << Hostility::silent << 0 << qint64(0) << 0 << 300 << qint64(0)
                                                << int(HttpErrorKind::timeout);
        QTest::newRow("steady trickle, overall limit") << Hostility::slow << 40 << qint64(1000) << 500 << 600 << qint64(0)
                                                       << int(HttpErrorKind::timeout);
        QTest::newRow("trickle that stops, idle limit") << Hostility::slow << 2000 << qint64(100) << 300 << 0 << qint64(0)
                                                        << int(HttpErrorKind::timeout);
        QTest::newRow("steady trickle, idle limit only") << Hostility::slow << 20 << qint64(15) << 500 << 0 << qint64(0)
                                                         << -1;
        QTest::newRow("declared 1 GiB") << Hostility::oversized << 0 << gib << 0 << 0 << 2 * mib
                                        << int(HttpErrorKind::tooLarge);
        QTest::newRow("endless chunked") << Hostility::endless << 0 << gib << 0 << 0 << 2 * mib
                                         << int(HttpErrorKind::tooLarge);
    }
    void limitsEndHostileAnswers()
    {
        QFETCH(Hostility, how);
        QFETCH(int, intervalMs);
        QFETCH(qint64, bodyBytes);
        QFETCH(int, idleMs);
        QFETCH(int, overallMs);
        QFETCH(qint64, maxBodyBytes);
        QFETCH(int, kind);
        HostileServer server;
        server.misbehave("/api", how);
        server.setSlowIntervalMs(intervalMs);
        server.setBodyBytes(bodyBytes);
        QElapsedTimer clock;
        clock.start();
        std::optional<HttpError> error;
        std::optional<HttpResponse> response;
        try {
            // The 8000 ms belong to runTask() and are only a guard for the test. The client's own
            // limits, at most 600 ms, must strike long before.
            response = runTask(fetchWith(server.baseUrl() + "api", Limits{idleMs, overallMs, maxBodyBytes}), 8000);
        } catch (const HttpError& e) {
            error = e;
        }
        // The one row with -1 proves that a slow but steady answer is not cut off: all 15 bytes
        // must be there.
        if (kind < 0) {
            QVERIFY2(response, error ? qPrintable(error->toString()) : "no answer");
            QCOMPARE(response->body.size(), bodyBytes);
            return;
        }
        QVERIFY(error);
        QCOMPARE(int(error->kind()), kind);
        QVERIFY2(clock.elapsed() < 4000, qPrintable(QString::number(clock.elapsed())));
        // With 2097152 as the limit, the server may have sent less than 128 MiB, an eighth of what
        // it offers. The factor of 64 allows for data in socket buffers.
        if (error->kind() == HttpErrorKind::tooLarge) {
            // refused after at most the limit (and what the socket had in flight), nothing kept
            QVERIFY2(server.bytesSent() < 64 * maxBodyBytes, qPrintable(QString::number(server.bytesSent())));
            QVERIFY(!error->response() || error->response()->body.isEmpty());
            QVERIFY(error->message().contains(QString::number(maxBodyBytes)));
        }
    }

    // The client of the outside services (lyric API, translation, quotes, version file) needs
    // no caller's limits: an answer without end is refused at its bound.
    void theGeneralClientBoundsOutsideReplies()
    {
        HostileServer server;
        server.misbehave("/outside", Hostility::endless);
        // 4 GiB on offer, so the answer could not end by itself in reasonable time and the bound
        // has to stop it.
        server.setBodyBytes(qint64(4) << 30);
        HttpRequestOptions request;
        request.url = QUrl(server.baseUrl() + "outside");
        request.responseType = ResponseType::bytes;
        try {
            runTask(generalHttpClient().send(std::move(request)), 20000);
            QFAIL("an endless answer was taken");
        } catch (const HttpError& e) {
            QCOMPARE(e.kind(), HttpErrorKind::tooLarge);
        }
        QVERIFY2(server.bytesSent() < 2 * kGeneralMaxReplyBytes, qPrintable(QString::number(server.bytesSent())));
    }

    // The client dies in the same turn as the time-out that ended its request, many times over.
    void clientDestroyedRightAfterItsTimeOut()
    {
        HostileServer server;
        server.misbehave("/api", Hostility::silent);
        // Repeated because a fault in the order of destruction may show only now and then. In
        // every round the client goes away with the frame of fetchWith() as the time-out is
        // thrown.
        for (int i = 0; i < 20; ++i) {
            try {
                runTask(fetchWith(server.baseUrl() + "api", Limits{0, 30, 0}), 5000);
                QFAIL("a silent server answered");
            } catch (const HttpError& e) {
                QCOMPARE(e.kind(), HttpErrorKind::timeout);
            }
        }
        // Gives events left over from the destroyed clients a chance to run while the server still
        // exists, so trouble they cause shows inside this test.
        processEvents(50);
    }
};

QTEST_GUILESS_MAIN(TestHostileReplies)
#include "tst_hostile_replies.moc"
