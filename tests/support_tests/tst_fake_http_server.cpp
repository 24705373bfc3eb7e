/*
 * Tests the scripted HTTP server from the client's side, over real connections to this machine.
 * Most requests go through QNetworkAccessManager by way of fetch() and get(), which gather status,
 * headers, body and timing into one value. Where the exact bytes matter, such as chunked bodies,
 * pipelining and HEAD, exchangeRaw() writes them on a plain socket. Tests then compare what the
 * client received with what the server recorded. Each test builds its own server or listener, so
 * counts and queues start fresh.
 */
#include "support/fake_http_server.h"
#include "support/run_task.h"

#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpSocket>
#include <QtTest>

#include <memory>

using namespace velorin::test;

namespace {

struct Fetched {
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    int status = 0;
    QByteArray body;
    // Counts the readyRead signals, which shows whether a body came in pieces or at once.
    int readyReads = 0;
    qint64 elapsedMs = 0;
    // Names are lower-cased here and when stored, so "Location" and "location" find the same
    // value.
    QByteArray header(const QByteArray& name) const { return headers.value(name.toLower()); }
    QHash<QByteArray, QByteArray> headers;
};

// Sends one request and waits for its end, at most `boundMs`. The body is gathered from two
// places: the readyRead handler while data arrives, and a last read after the end. Errors and HTTP
// failures are not test failures here; the caller checks them in the returned value.
Fetched fetch(QNetworkAccessManager& nam, QNetworkRequest request, const QByteArray& method = "GET",
              const QByteArray& body = {}, int boundMs = 5000)
{
    QElapsedTimer clock;
    clock.start();
    std::unique_ptr<QNetworkReply> reply(nam.sendCustomRequest(request, method, body));
    Fetched out;
    QObject::connect(reply.get(), &QNetworkReply::readyRead, [&] {
        ++out.readyReads;
        out.body += reply->readAll();
    });
    // A reply that outlasts the bound is aborted, so it ends with an error and the test goes on
    // instead of hanging.
    if (!waitUntil([&] { return reply->isFinished(); }, boundMs))
        reply->abort();
    // An aborted reply is closed already, and reading a closed device only makes Qt print a
    // warning.
    if (reply->isOpen())
        out.body += reply->readAll();
    out.error = reply->error();
    out.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    for (const auto& pair : reply->rawHeaderPairs())
        out.headers.insert(pair.first.toLower(), pair.second);
    out.elapsedMs = clock.elapsed();
    return out;
}

Fetched get(QNetworkAccessManager& nam, const QUrl& url, int boundMs = 5000)
{
    return fetch(nam, QNetworkRequest(url), "GET", {}, boundMs);
}

// Writes raw bytes on a fresh connection and collects what comes back until the server closes or `ms` pass.
QByteArray exchangeRaw(quint16 port, const QByteArray& bytes, int ms = 2000)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(2000))
        return {};
    socket.write(bytes);
    QByteArray received;
    // The predicate does the reading as well: each call takes what has arrived, then looks whether
    // the server has closed. A request without "Connection: close" may therefore use up all of
    // `ms`.
    waitUntil([&] {
        received += socket.readAll();
        return socket.state() == QAbstractSocket::UnconnectedState;
    }, ms);
    // Takes bytes that arrived after the predicate's last read.
    received += socket.readAll();
    return received;
}

} // namespace

class TestFakeHttpServer : public QObject {
    Q_OBJECT
private slots:
    void recordsARepeatedQueryKeyInOrder()
    {
        FakeHttpServer server;
        server.route("GET", "/rest/getSongs", FakeReply::json(R"({"ok":true})"));
        QNetworkAccessManager nam;
        QUrl url = server.url("/rest/getSongs");
        // StrictMode keeps the percent escapes as written, which the byte-for-byte check of
        // rawQuery below depends on.
        url.setQuery(QStringLiteral("id=1&f=json&id=2&name=%C3%A9t%C3%A9%20x&id=3"), QUrl::StrictMode);
        QNetworkRequest request(url);
        request.setRawHeader("X-Token", "abc");
        const Fetched answer = fetch(nam, request);

        QCOMPARE(answer.status, 200);
        QCOMPARE(answer.body, QByteArray(R"({"ok":true})"));
        QCOMPARE(server.requestCount(), 1);
        const RecordedRequest seen = server.lastRequest();
        QCOMPARE(seen.method, QByteArray("GET"));
        QCOMPARE(seen.path, QStringLiteral("/rest/getSongs"));
        QCOMPARE(seen.queryKeys(), (QStringList{"id", "f", "id", "name", "id"}));
        QCOMPARE(seen.queryValues("id"), (QStringList{"1", "2", "3"}));
        // The decoded view: %C3%A9 is the two-byte UTF-8 form of é, and %20 is a space.
        QCOMPARE(seen.query("name"), QStringLiteral("été x"));
        QCOMPARE(seen.rawQuery, QByteArray("id=1&f=json&id=2&name=%C3%A9t%C3%A9%20x&id=3"));
        QCOMPARE(seen.header("x-token"), QByteArray("abc"));
    }

    void recordsRequestBodies_data()
    {
        QTest::addColumn<QByteArray>("raw");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("content-length")
            << QByteArray("POST /login HTTP/1.1\r\nHost: x\r\nContent-Length: 11\r\nConnection: close\r\n\r\nhello world")
            << QByteArray("hello world");
        // Chunk sizes are hexadecimal byte counts: 5 covers "hello", 6 covers " world" with its
        // leading space, and 0 ends the body. The ";ext=1" after a size is a chunk extension and
        // must not show up in the recorded body.
        QTest::newRow("chunked")
            << QByteArray("POST /login HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n"
                          "5\r\nhello\r\n6;ext=1\r\n world\r\n0\r\n\r\n")
            << QByteArray("hello world");
        QTest::newRow("no body") << QByteArray("POST /login HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n")
                                 << QByteArray();
    }

    void recordsRequestBodies()
    {
        QFETCH(QByteArray, raw);
        QFETCH(QByteArray, body);
        FakeHttpServer server;
        // The body is echoed, so one exchange checks both what the handler was given and what was
        // recorded.
        server.route("POST", "/login", [](const RecordedRequest& r) { return FakeReply::ok("got " + r.body); });
        const QByteArray answer = exchangeRaw(server.port(), raw);
        QCOMPARE(server.requestCount(), 1);
        QCOMPARE(server.lastRequest().body, body);
        QVERIFY2(answer.startsWith("HTTP/1.1 200 OK\r\n"), answer.constData());
        QVERIFY(answer.endsWith("got " + body));
    }

    void answersFromQueuesRoutesAndDefault()
    {
        FakeHttpServer server;
        server.route("GET", "/items", [](const RecordedRequest& r) {
            return FakeReply::json("{\"id\":\"" + r.query("id").toUtf8() + "\"}");
        });
        // Serves a single request; the next one for /items falls through to the handler above, as
        // the first two checks show.
        server.enqueue("GET", "/items", FakeReply::withStatus(503, "busy"));
        // Matches whatever method and whatever follows /files/. The handler sees the decoded path,
        // so "a%20b.mp3" comes back as "a b.mp3".
        server.route("*", "/files/*", [](const RecordedRequest& r) { return FakeReply::ok(r.method + " " + r.path.toUtf8()); });
        QNetworkAccessManager nam;

        QCOMPARE(get(nam, server.url("/items?id=7")).status, 503); // route queue first
        QCOMPARE(get(nam, server.url("/items?id=7")).body, QByteArray(R"({"id":"7"})"));
        QCOMPARE(get(nam, server.url("/files/a%20b.mp3")).body, QByteArray("GET /files/a b.mp3"));
        QCOMPARE(get(nam, server.url("/nothing")).status, 404);

        server.setDefaultHandler([](const RecordedRequest&) { return FakeReply::withStatus(418, "teapot"); });
        QCOMPARE(get(nam, server.url("/nothing")).status, 418);

        // Queued without a method or path, these two answer the next two requests in order: first
        // the 500, then the redirect.
        server.enqueue(FakeReply::withStatus(500));
        server.enqueue(FakeReply::redirect("/items?id=9"));
        QCOMPARE(get(nam, server.url("/items?id=1")).status, 500); // the global queue beats routes
        QNetworkRequest manual(server.url("/items?id=1"));
        // If the client followed the redirect, the test would see the target's answer instead of
        // the 302, and /items would be asked once more than counted below.
        manual.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        const Fetched redirected = fetch(nam, manual);
        QCOMPARE(redirected.status, 302);
        QCOMPARE(redirected.header("Location"), QByteArray("/items?id=9"));
        // Two requests with id=7 and two with id=1; queued answers count like routed ones.
        QCOMPARE(server.requestCount("/items"), 4);
    }

    void keepsAliveAndAnswersPipelinedRequestsInOrder()
    {
        FakeHttpServer server;
        server.route("GET", "/slow", FakeReply::ok("first").delayed(100));
        server.route("GET", "/fast", FakeReply::ok("second"));
        QNetworkAccessManager nam;
        QCOMPARE(get(nam, server.url("/fast")).body, QByteArray("second"));
        QCOMPARE(get(nam, server.url("/fast")).body, QByteArray("second"));
        // Both requests shared one connection, so the client was able to reuse it after the first
        // answer.
        QCOMPARE(server.connectionCount(), 1);
        QCOMPARE(server.lastRequest().connection, 1);

        // Both requests go out in one write. /slow is held for 100 ms while /fast could be
        // answered at once, so "second" would come first if the server didn't keep the order.
        // "Connection: close" on the last request lets exchangeRaw return early.
        const QByteArray answer = exchangeRaw(server.port(),
            "GET /slow HTTP/1.1\r\nHost: x\r\n\r\nGET /fast HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
        const int first = answer.indexOf("first");
        const int second = answer.indexOf("second");
        QVERIFY2(first > 0 && second > first, answer.constData());
    }

    void scriptsTimingAndBrokenAnswers()
    {
        FakeHttpServer server;
        const QByteArray body(4000, 'x');
        server.route("GET", "/delayed", FakeReply::ok("late").delayed(300));
        // 4000 bytes in pieces of 1000 make four pieces with three pauses of 100 ms, about 300 ms
        // in all. The checks below ask for slightly less: 280 ms and three reads.
        server.route("GET", "/trickle", FakeReply::ok(body).slowBody(1000, 100));
        server.route("GET", "/chunked", FakeReply::ok(body).chunked().slowBody(1500, 20));
        server.route("GET", "/cut", FakeReply::ok(body).closeMidBody(1000));
        server.route("HEAD", "/delayed", FakeReply::ok("not sent"));
        QNetworkAccessManager nam;

        const Fetched late = get(nam, server.url("/delayed"));
        QCOMPARE(late.body, QByteArray("late"));
        QVERIFY2(late.elapsedMs >= 280, QByteArray::number(late.elapsedMs));

        const Fetched trickle = get(nam, server.url("/trickle"));
        QCOMPARE(trickle.body, body);
        QVERIFY(trickle.readyReads >= 3);
        QVERIFY2(trickle.elapsedMs >= 280, QByteArray::number(trickle.elapsedMs));

        const Fetched chunked = get(nam, server.url("/chunked"));
        QCOMPARE(chunked.body, body);
        QCOMPARE(chunked.header("Transfer-Encoding"), QByteArray("chunked"));

        const Fetched cut = get(nam, server.url("/cut"));
        // The client must report an error here, as a body cut at 1000 of 4000 bytes must not look
        // complete.
        QCOMPARE(cut.error, QNetworkReply::RemoteHostClosedError);
        QVERIFY(cut.body.size() <= 1000);

        // HEAD has its own route, so the delay of the GET route doesn't apply. The answer states
        // the 8 bytes of "not sent" as its length but ends at the blank line after the headers.
        const QByteArray head = exchangeRaw(server.port(), "HEAD /delayed HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
        QVERIFY2(head.contains("Content-Length: 8\r\n") && head.endsWith("\r\n\r\n"), head.constData());
    }

    void canHoldARequestUnansweredUntilTheClientGivesUp()
    {
        FakeHttpServer server;
        server.route("GET", "/never", FakeReply::hang());
        QNetworkAccessManager nam;
        QNetworkRequest request(server.url("/never"));
        // Well below fetch's own bound of 5000 ms, so it is Qt's transfer timeout that cancels the
        // request.
        request.setTransferTimeout(300);
        const Fetched answer = fetch(nam, request);
        QCOMPARE(answer.error, QNetworkReply::OperationCanceledError);
        QVERIFY(answer.body.isEmpty());
        QCOMPARE(server.requestCount("/never"), 1);
        // The client may be done before the server notices the closed connection, so this wait has
        // to come before the count of open ones.
        QVERIFY(server.waitForAbandoned(1));
        QCOMPARE(server.openConnectionCount(), 0);
    }

    void fullBacklogListenerNeverCompletesAConnection()
    {
        FullBacklogListener listener;
        QVERIFY(listener.isValid());
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, listener.port());
        // Here the wait is meant to run out: a connection made or refused within 500 ms would
        // leave ConnectingState and fail the test.
        QVERIFY(!waitUntil([&] { return socket.state() != QAbstractSocket::ConnectingState; }, 500));
        QCOMPARE(socket.state(), QAbstractSocket::ConnectingState);
        socket.abort();
    }
};

// Networking needs an event loop but no window, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(TestFakeHttpServer)
#include "tst_fake_http_server.moc"
