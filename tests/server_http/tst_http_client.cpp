/*
 * Runs an HttpClient against local fake servers and checks both ends of an exchange: the answer or
 * HttpError the caller gets, and the requests the server recorded. A test sets up routes, sends
 * through a client, waits with runTask for the answer or with failureOf for the error, then
 * compares. Many tests are table driven: the slot ending in _data makes the rows, and the slot
 * with the same name before that ending runs once per row. Pins in certificateTrust() outlive a
 * single test, so the tests that set them clear them again on the way out.
 */
#include "scripted_interceptor.h"

#include "base/secret_mask.h"
#include "fakes/tls/tls_fake_server.h"
#include "server/http/certificate_trust.h"
#include "server/http/http_cancel_token.h"
#include "server/http/http_client.h"
#include "server/http/serial_error_interceptor.h"
#include "support/fake_http_server.h"
#include "support/run_task.h"

#include <QCoroTimer>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QTimer>
#include <QtTest>

using namespace velorin;
using namespace velorin::test;
using Act = ScriptedInterceptor::Act;

namespace {

// Holds every error for a while and notes when it starts and ends.
class SlowSerialInterceptor : public SerialErrorInterceptor {
public:
    // Holds "start " or "end " plus the query string, so a request for /fail?n=1 leaves "start
    // n=1" and later "end n=1".
    QStringList trace;
    int active = 0;
    // The highest value active has reached. It stays at 1 as long as no second error comes in
    // while one is being held.
    int mostActive = 0;

protected:
    // Takes the error by value, so it lives in the coroutine frame and is still there after the
    // pause. The decision passes the error on unchanged, so the caller still gets its own failure.
    QCoro::Task<ErrorDecision> handleError(HttpError error) override
    {
        // Read before the error is moved into the decision at the end.
        const QString id = error.request().url.query();
        ++active;
        mostActive = qMax(mostActive, active);
        trace << QStringLiteral("start ") + id;
        QTimer pause;
        pause.setSingleShot(true);
        // The timer has to run before it is awaited, as there is nothing to wait for on a stopped
        // one. The 100 ms give the other failures time to arrive and overlap, if they were let in.
        pause.start(100);
        co_await pause;
        trace << QStringLiteral("end ") + id;
        --active;
        co_return ErrorDecision::next(std::move(error));
    }
};

} // namespace

// Servers and clients are built anew inside each test, so request counts start at zero for every
// row.
class TestHttpClient : public QObject {
    Q_OBJECT
private slots:
    void interceptorsRunInTheOrderAdded_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QStringList>("trace");
        const QStringList requests{"A:request", "B:request", "C:request"};
        // Responses visit the interceptors in the same order as requests, not in reverse as nested
        // wrappers would.
        QTest::newRow("answer") << 200 << requests + QStringList{"A:response", "B:response", "C:response"};
        // A 404 goes to the error hooks in place of the response hooks, so no "A:response" is
        // expected here.
        QTest::newRow("error answer") << 404 << requests + QStringList{"A:error", "B:error", "C:error"};
    }

    void interceptorsRunInTheOrderAdded()
    {
        QFETCH(int, status);
        QFETCH(QStringList, trace);
        FakeHttpServer server;
        server.route("GET", "/x", FakeReply::withStatus(status, "body"));
        HttpClient client;
        // One list shared by the three interceptors, which is what makes their order relative to
        // each other visible.
        QStringList seen;
        for (const auto* name : {"A", "B", "C"})
            client.addInterceptor(std::make_shared<ScriptedInterceptor>(name, &seen));
        const auto failure = failureOf(client.get(server.url("/x")));
        QCOMPARE(failure.has_value(), status != 200);
        QCOMPARE(seen, trace);
        // The header the server received names all three in order, so a change made by one
        // interceptor is still there after the next has run.
        QCOMPARE(server.lastRequest().header("X-Trace"), QByteArray("A,B,C"));
    }

    void resolvingOrRejectingEndsTheChain_data()
    {
        QTest::addColumn<QString>("hook");
        QTest::addColumn<int>("act");
        QTest::addColumn<int>("status");
        // Requests that reach the server: 0 when A ends the chain in its request hook, 1 when it
        // does so after the server has answered.
        QTest::addColumn<int>("sent");
        QTest::addColumn<QStringList>("trace");
        const QStringList both{"A:request", "B:request"};
        // A acts and B stands behind it. That B is missing after A's last entry shows that the
        // chain stopped there.
        QTest::newRow("request resolves") << "request" << int(Act::resolve) << 200 << 0 << QStringList{"A:request"};
        QTest::newRow("request rejects") << "request" << int(Act::reject) << 200 << 0 << QStringList{"A:request"};
        QTest::newRow("response resolves") << "response" << int(Act::resolve) << 200 << 1 << both + QStringList{"A:response"};
        // a rejected answer does not pass through the error hooks
        QTest::newRow("response rejects") << "response" << int(Act::reject) << 200 << 1 << both + QStringList{"A:response"};
        QTest::newRow("error resolves") << "error" << int(Act::resolve) << 500 << 1 << both + QStringList{"A:error"};
        QTest::newRow("error rejects") << "error" << int(Act::reject) << 500 << 1 << both + QStringList{"A:error"};
    }

    void resolvingOrRejectingEndsTheChain()
    {
        QFETCH(QString, hook);
        QFETCH(int, act);
        QFETCH(int, status);
        QFETCH(int, sent);
        QFETCH(QStringList, trace);
        FakeHttpServer server;
        server.route("GET", "/x", FakeReply::withStatus(status, "from server"));
        HttpClient client;
        QStringList seen;
        // The conditional expression below picks one of A's three hook settings and assigns to it.
        // A's other hooks and the whole of B keep their defaults, so the chain can end in one
        // place only.
        auto first = std::make_shared<ScriptedInterceptor>("A", &seen);
        (hook == "request" ? first->requestAct : hook == "response" ? first->responseAct : first->errorAct) = Act(act);
        client.addInterceptor(first);
        client.addInterceptor(std::make_shared<ScriptedInterceptor>("B", &seen));

        if (Act(act) == Act::resolve) {
            // This holds for the 500 row too: an error that a hook resolves reaches the caller as
            // a normal answer, with the body made by A.
            const HttpResponse response = runTask(client.get(server.url("/x")));
            QCOMPARE(response.body, QByteArray("made by A"));
        } else {
            const auto failure = failureOf(client.get(server.url("/x")));
            QVERIFY(failure);
            // A rejection carries the interceptor's own error value. It has no response attached,
            // even in the rows where the server did answer.
            QCOMPARE(failure->kind(), HttpErrorKind::unknown);
            QCOMPARE(failure->error().toString(), QStringLiteral("A"));
            QVERIFY(!failure->response());
        }
        QCOMPARE(seen, trace);
        QCOMPARE(server.requestCount(), sent);
    }

    void errorAnswersKeepStatusHeadersAndBody()
    {
        FakeHttpServer server;
        server.route("POST", "/login", FakeReply::json(R"({"error":"Invalid credentials"})", 401).withHeader("X-Reason", "expired"));
        HttpClient client;
        HttpRequestOptions options;
        // The extras are not expected on the wire. They belong to the request, and the failure
        // must hand them back so that an error handler can read them.
        options.extras.insert("type", "navidrome");
        const auto failure = failureOf(client.post(server.url("/login"), R"({"u":"a"})", options));
        QVERIFY(failure);
        QCOMPARE(failure->kind(), HttpErrorKind::badResponse);
        QCOMPARE(failure->status(), 401);
        QCOMPARE(failure->message(), QStringLiteral("HTTP 401 Unauthorized"));
        QVERIFY(failure->response());
        // Asked for in lower case although the server sent "X-Reason": header names are matched
        // without regard to case.
        QCOMPARE(failure->response()->header("x-reason"), QByteArray("expired"));
        QCOMPARE(failure->response()->json().toObject().value("error").toString(), QStringLiteral("Invalid credentials"));
        QCOMPARE(failure->request().method, QByteArray("POST"));
        QCOMPARE(failure->request().extras.value("type").toString(), QStringLiteral("navidrome"));
        QCOMPARE(server.lastRequest().body, QByteArray(R"({"u":"a"})"));
    }

    void decodesTheBodyAsAsked_data()
    {
        // The enum travels through the table as an int and is cast back in the test.
        QTest::addColumn<int>("type");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QVariant>("data");
        QTest::addColumn<bool>("isText");
        QTest::newRow("json object") << int(ResponseType::json) << QByteArray(R"({"a":1})")
                                     << QVariant::fromValue(QJsonValue(QJsonObject{{"a", 1}})) << false;
        // A bare scalar is valid JSON at the top level, so 42 becomes a number and is not left as
        // text.
        QTest::newRow("json scalar") << int(ResponseType::json) << QByteArray("42") << QVariant::fromValue(QJsonValue(42)) << false;
        // Not decoded whole: the bytes themselves, read as text when asked.
        QTest::newRow("html under json stays text") << int(ResponseType::json) << QByteArray("<h1>Bad Gateway</h1>")
                                                    << QVariant(QByteArray("<h1>Bad Gateway</h1>")) << true;
        QTest::newRow("malformed json stays text") << int(ResponseType::json) << QByteArray("{\"a\":")
                                                   << QVariant(QByteArray("{\"a\":")) << true;
        // An empty body is no parse failure: it gives a null QVariant and does not count as text,
        // unlike the malformed rows above.
        QTest::newRow("empty json") << int(ResponseType::json) << QByteArray() << QVariant() << false;
        QTest::newRow("text") << int(ResponseType::text) << QByteArray("{\"a\":1}") << QVariant(QStringLiteral("{\"a\":1}")) << true;
        QTest::newRow("bytes") << int(ResponseType::bytes) << QByteArray("\x01\x02") << QVariant(QByteArray("\x01\x02")) << false;
    }

    void decodesTheBodyAsAsked()
    {
        QFETCH(int, type);
        QFETCH(QByteArray, body);
        QFETCH(QVariant, data);
        QFETCH(bool, isText);
        FakeHttpServer server;
        server.route("GET", "/x", FakeReply::ok(body));
        HttpClient client;
        HttpRequestOptions options;
        options.responseType = ResponseType(type);
        const HttpResponse response = runTask(client.get(server.url("/x"), options));
        // The raw bytes stay available whatever the decoding made of them.
        QCOMPARE(response.body, body);
        QCOMPARE(response.data, data);
        QCOMPARE(response.isText(), isText);
        if (isText)
            QCOMPARE(response.text(), QString::fromUtf8(body));
    }

    void serialErrorInterceptorTakesOneFailureAtATime()
    {
        FakeHttpServer server;
        server.route("GET", "/fail", FakeReply::withStatus(500));
        HttpClient client;
        auto serial = std::make_shared<SlowSerialInterceptor>();
        client.addInterceptor(serial);

        // The coroutine uses the lambda's captures after it has suspended, so the lambda object
        // must outlive the task. Keeping it in a named variable does that; a temporary called on
        // the spot could be gone too early.
        auto all = [&]() -> QCoro::Task<QStringList> {
            // QCoro tasks start when they are created, so all three requests are under way before
            // the first one is awaited. Awaiting each inside the first loop would run them one
            // after another and prove nothing.
            std::vector<QCoro::Task<HttpResponse>> running;
            for (int i = 1; i <= 3; ++i)
                running.push_back(client.get(server.url(QStringLiteral("/fail?n=%1").arg(i))));
            QStringList kinds;
            for (auto& task : running) {
                // Caught per task, so that one failure does not keep the others from being
                // awaited. An unexpected success would show up as "answer" in the list.
                try {
                    co_await std::move(task);
                    kinds << QStringLiteral("answer");
                } catch (const HttpError& e) {
                    kinds << httpErrorKindName(e.kind());
                }
            }
            co_return kinds;
        };
        QCOMPARE(runTask(all()), (QStringList{"badResponse", "badResponse", "badResponse"}));
        QCOMPARE(serial->mostActive, 1);
        QCOMPARE(serial->trace.size(), 6);
        // Steps through the trace in pairs: "start n=2" must be followed directly by "end n=2",
        // where mid(6) cuts off "start ". Which request comes first is left open, since the three
        // run at once.
        for (int i = 0; i < 6; i += 2) {
            QVERIFY2(serial->trace[i].startsWith("start "), qPrintable(serial->trace.join(", ")));
            QCOMPARE(serial->trace[i + 1], QStringLiteral("end ") + serial->trace[i].mid(6));
        }
    }

    void connectTimeoutOnlyWhenTheConnectionNeverCompletes_data()
    {
        QTest::addColumn<QString>("target");
        // 0 sets no overall limit, so in those rows the connect limit is the one that could
        // wrongly strike.
        QTest::addColumn<int>("overallMs");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("full backlog") << "backlog" << 3000 << "connectTimeout";
        // The body takes about 8 chunks of 100 bytes, 120 ms apart, which is well past the 300 ms
        // connect limit. Once connected, that limit must no longer count.
        QTest::newRow("slow body") << "/slow" << 0 << "ok";
        QTest::newRow("late headers") << "/late" << 0 << "ok";
        // The connection is made but no answer comes, so the overall limit of 900 ms must end it,
        // under its own kind and not as a connect time-out.
        QTest::newRow("never answered") << "/never" << 900 << "timeout";
    }

    void connectTimeoutOnlyWhenTheConnectionNeverCompletes()
    {
        QFETCH(QString, target);
        QFETCH(int, overallMs);
        QFETCH(QString, outcome);
        FakeHttpServer server;
        const QByteArray body(800, 'b');
        server.route("GET", "/slow", FakeReply::ok(body).slowBody(100, 120)); // about 1 s of body
        server.route("GET", "/late", FakeReply::ok(body).delayed(800));
        server.route("GET", "/never", FakeReply::hang());
        FullBacklogListener backlog;
        // Without a listener that really leaves connections pending, the first row would not test
        // a connect time-out, so the test stops here.
        QVERIFY(backlog.isValid());

        HttpClient client(HttpClientOptions{.connectTimeoutMs = 300, .timeoutMs = overallMs});
        const QUrl url = target == "backlog" ? backlog.url("/x") : server.url(target);
        QElapsedTimer clock;
        clock.start();
        const auto failure = failureOf(client.get(url));
        const qint64 elapsed = clock.elapsed();
        if (outcome == "ok") {
            QVERIFY2(!failure, failure ? failure->what() : "");
            return;
        }
        QVERIFY(failure);
        QCOMPARE(httpErrorKindName(failure->kind()), outcome);
        QVERIFY(!failure->response());
        // For the backlog row the elapsed time must lie from 280 to 1799 ms. That is below its
        // overall limit of 3000, so the connect limit must have ended it. For the unanswered row
        // the range is 880 to 2399 ms. The 20 ms below allow for a timer that fires slightly
        // early, the 1500 above for a slow machine.
        const int expected = outcome == "connectTimeout" ? 300 : overallMs;
        QVERIFY2(elapsed >= expected - 20 && elapsed < expected + 1500, QByteArray::number(elapsed));
    }

    // A failure names the address as it was asked for: an escaped "/" ("%2F") in it is not
    // taken for a place to put the figure.
    void failureMessagesQuoteTheAddressAsItIs_data()
    {
        QTest::addColumn<QString>("target");
        // %1 takes the address. The figures are written out, because a second arg() call would
        // read the "%2F" inside the inserted address as the place marker %2.
        QTest::addColumn<QString>("message");
        QTest::newRow("connect time-out") << "backlog" << "Connecting to %1 timed out after 300 ms";
        QTest::newRow("silence") << "/never" << "No data from %1 for 200 ms";
        QTest::newRow("too large") << "/large" << "The answer from %1 is larger than the limit of 10 bytes";
    }
    void failureMessagesQuoteTheAddressAsItIs()
    {
        QFETCH(QString, target);
        QFETCH(QString, message);
        FakeHttpServer server;
        // The wildcard is needed because the file name is appended to the path below.
        server.route("GET", "/never/*", FakeReply::hang());
        server.route("GET", "/large/*", FakeReply::ok(QByteArray(100, 'b')));
        FullBacklogListener backlog;
        QVERIFY(backlog.isValid());
        const quint16 port = target == "backlog" ? backlog.port() : server.url().port();
        // "backlog" names the listener and is not a path, so that row gets one of its own.
        const QString path = target == "backlog" ? QStringLiteral("/x") : target;
        // Built from encoded bytes, so that "%2F" stays an escape inside the file name and does
        // not turn into a path separator.
        const QUrl url = QUrl::fromEncoded("http://127.0.0.1:" + QByteArray::number(port) + path.toLatin1()
                                           + "/Greta%20M%C3%BCller%2F16327680.flac");
        // The connect limit is set in every row. The other two limits are set just in the row that
        // tests them, so they cannot end another row first.
        HttpClientOptions options{.connectTimeoutMs = 300};
        if (target == "/never")
            options.idleTimeoutMs = 200;
        if (target == "/large")
            options.maxBodyBytes = 10;
        HttpClient client(options);
        const auto failure = failureOf(client.get(url));
        QVERIFY(failure);
        // The expected text is built with the same masking function the message has to agree with.
        // The next check looks for the escapes literally, so the test does not rest on maskUrl
        // alone.
        QCOMPARE(failure->message(), message.arg(maskUrl(url)));
        QVERIFY(failure->message().contains(QStringLiteral("M%C3%BCller%2F16327680.flac")));
    }

    void repeatedAttemptsOnADeadHostEachTimeOut()
    {
        FullBacklogListener backlog;
        QVERIFY(backlog.isValid());
        // One client serves all three attempts, so anything a timed-out connection left behind
        // would show in the next attempt.
        HttpClient client(HttpClientOptions{.connectTimeoutMs = 300});
        for (int attempt = 0; attempt < 3; ++attempt) {
            QElapsedTimer clock;
            clock.start();
            const auto failure = failureOf(client.get(backlog.url("/ping")));
            QVERIFY(failure);
            QCOMPARE(httpErrorKindName(failure->kind()), QStringLiteral("connectTimeout"));
            // The upper bound is checked per attempt, so that waiting times cannot add up
            // unnoticed from one attempt to the next.
            QVERIFY2(clock.elapsed() < 2000, QByteArray::number(clock.elapsed()));
        }
    }

    void queryItemsKeepTheirOrderAndAreEncoded()
    {
        FakeHttpServer server;
        server.route("GET", "/rest/search3.view", FakeReply::ok());
        HttpClient client;
        HttpRequestOptions options;
        // The address already has a query. Items from options.query go after it and do not replace
        // it, so f=json comes first.
        options.url = server.url("/rest/search3.view?f=json");
        // The key id appears three times, twice with the same value. Nothing may be merged or
        // sorted. The search text holds characters that would split or change the query if sent as
        // they are.
        options.query = {{"id", "1"}, {"query", "a+b&c=d é/?"}, {"id", "2"}, {"id", "1"}};
        runTask(client.send(options));
        const RecordedRequest seen = server.lastRequest();
        // "+" must go out as %2B, since many servers read a bare plus as a space, and the space
        // itself goes out as %20.
        QCOMPARE(seen.rawQuery, QByteArray("f=json&id=1&query=a%2Bb%26c%3Dd%20%C3%A9%2F%3F&id=2&id=1"));
        QCOMPARE(seen.queryKeys(), (QStringList{"f", "id", "query", "id", "id"}));
        QCOMPARE(seen.query("query"), QStringLiteral("a+b&c=d é/?"));
        QCOMPARE(seen.queryValues("id"), (QStringList{"1", "2", "1"}));
    }

    void redirectsCarryCredentialsOnlyToTheSameOrigin_data()
    {
        QTest::addColumn<bool>("https");
        QTest::addColumn<bool>("otherOrigin");
        QTest::newRow("http, same origin") << false << false;
        QTest::newRow("http, other origin") << false << true;
        QTest::newRow("https, same origin") << true << false;
        QTest::newRow("https, other origin") << true << true;
    }

    void redirectsCarryCredentialsOnlyToTheSameOrigin()
    {
        QFETCH(bool, https);
        QFETCH(bool, otherOrigin);
        auto first = https ? FakeHttpServer::https() : std::make_unique<FakeHttpServer>();
        // Both servers run at the same time and so have different ports, which is enough to make
        // them different origins. In the same-origin rows the second one is started but not used.
        auto second = https ? FakeHttpServer::https() : std::make_unique<FakeHttpServer>();
        FakeHttpServer& target = otherOrigin ? *second : *first;
        first->route("GET", "/start", FakeReply::redirect(target.baseUrl() + "/end?x=1"));
        target.route("GET", "/end", FakeReply::ok("arrived"));

        // The test certificate is added as a CA for the https rows; it makes no difference to the
        // plain ones.
        HttpClient client(HttpClientOptions{.extraCaCertificates = {FakeHttpServer::testCertificate()}});
        HttpRequestOptions options;
        // Accept is the counterpart to the credentials: it must arrive in every row, which shows
        // that headers are dropped by name and not as a whole.
        options.headers = {{"Authorization", "Bearer secret"}, {"Cookie", "id=secret"}, {"X-Plex-Token", "secret"},
                           {"x-nd-authorization", "Bearer secret"}, {"X-Emby-Token", "secret"}, {"Accept", "application/json"}};
        const HttpResponse response = runTask(client.get(first->url("/start"), options));
        QCOMPARE(response.body, QByteArray("arrived"));
        QCOMPARE(response.finalUrl, target.url("/end?x=1"));
        // The list holds the addresses redirected to, without the one first asked for.
        QCOMPARE(response.redirects, QList<QUrl>{target.url("/end?x=1")});

        const RecordedRequest arrived = target.requests("/end").value(0);
        QCOMPARE(arrived.header("Accept"), QByteArray("application/json"));
        // hasHeader must differ from otherOrigin: with the same origin (false) the header has to
        // be there, with another origin (true) it has to be gone.
        for (const QByteArray name : {"Authorization", "Cookie", "X-Plex-Token", "x-nd-authorization", "X-Emby-Token"})
            QVERIFY2(arrived.hasHeader(name) != otherOrigin, name.constData());
    }

    // What a redirect to another origin may not carry: a body kept by 307/308 (the request is
    // refused), secret query values (dropped), while the other query values go on.
    void redirectsToAnotherOriginCarryNoSecretQueryOrBody_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<bool>("followed");
        QTest::newRow("GET 302") << 302 << QByteArray("GET") << true;
        QTest::newRow("GET 307") << 307 << QByteArray("GET") << true;
        // A 303 turns the POST into a GET without a body, so nothing secret is left to carry and
        // the redirect may be followed. 307 and 308 would have to repeat the body.
        QTest::newRow("POST 303") << 303 << QByteArray("POST") << true;
        QTest::newRow("POST 307") << 307 << QByteArray("POST") << false;
        QTest::newRow("POST 308") << 308 << QByteArray("POST") << false;
    }
    void redirectsToAnotherOriginCarryNoSecretQueryOrBody()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, method);
        QFETCH(bool, followed);
        FakeHttpServer first;
        FakeHttpServer second;
        // Of these seven keys just u and f may survive. The salt has no "secret" in its value, so
        // it is the comparison of the keys at the end that catches it.
        const QByteArray query = "u=ann&t=secret1&s=salt&p=enc%3Asecret2&api_key=secret3&X-Plex-Token=secret4&f=json";
        first.route("*", "/start", FakeReply::redirect(second.baseUrl() + "/end?" + QString::fromLatin1(query), status));
        second.route("*", "/end", FakeReply::ok("arrived"));
        HttpClient client;
        HttpRequestOptions options;
        options.method = method;
        options.url = first.url("/start");
        if (method == "POST") {
            options.body = "{\"username\":\"ann\",\"password\":\"secret5\"}";
            options.headers = {{"Content-Type", "application/json"}};
        }
        // Stays empty when the redirect was followed, so it serves as the flag compared with the
        // followed column.
        QString failure;
        try {
            const HttpResponse response = runTask(client.send(options));
            QCOMPARE(response.body, QByteArray("arrived"));
        } catch (const HttpError& e) {
            failure = e.message();
        }
        QCOMPARE(failure.isEmpty(), followed);
        if (!followed) {
            QVERIFY2(failure.contains(QStringLiteral("another address")), qPrintable(failure));
            // The message must not repeat the secrets either, since error texts tend to end up in
            // logs and dialogs.
            QVERIFY2(!failure.contains(QStringLiteral("secret")), qPrintable(failure));
            // The refusal has to come before anything is sent to the other server.
            QCOMPARE(second.requestCount(), 0);
            return;
        }
        const RecordedRequest arrived = second.requests("/end").value(0);
        QVERIFY2(!arrived.target.contains("secret") && !arrived.body.contains("secret"), arrived.target.constData());
        QCOMPARE(arrived.queryKeys(), (QStringList{"u", "f"}));
    }

    // A large body's tree is built off the loop: between its last byte and the answer the loop
    // keeps turning (and the window drawing), instead of stopping for the whole decode.
    void largeBodiesAreDecodedOffTheLoop()
    {
        QByteArray body = "[";
        int items = 0;
        // Adds entries until the text reaches 16 MiB (16 << 20 = 16777216 bytes), large enough for
        // the decode to take noticeable time. items counts the entries and later checks the
        // decoded array; it is 0 for the first, which therefore gets no comma.
        for (; body.size() < (16 << 20); ++items)
            body += QByteArray(items ? "," : "") + "{\"id\":\"so" + QByteArray::number(items) +
                    "\",\"title\":\"Song\",\"album\":\"Album\",\"artist\":\"Artist\",\"duration\":180}";
        body += "]";
        FakeHttpServer server;
        server.route("GET", "/big", FakeReply::json(body));
        HttpClient client;
        bool received = false;
        int turns = 0;
        QTimer ticker;
        // A timer with interval 0 fires whenever the event loop comes round, so its ticks count
        // turns of the loop.
        ticker.setInterval(0);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            if (received)
                ++turns;
        });
        ticker.start();
        HttpRequestOptions options;
        options.url = server.url("/big");
        // The overall limit is off, so that a slow machine does not fail the request. The 240000
        // passed to runTask bounds the test instead.
        options.timeoutMs = 0;
        // Marks the arrival of the last byte. Ticks before that are not counted, as the loop turns
        // during a download anyway. The check for total > 0 leaves out reports without a known
        // length.
        options.onReceiveProgress = [&received](qint64 got, qint64 total) {
            if (total > 0 && got == total)
                received = true;
        };
        const HttpResponse response = runTask(client.send(options), 240000);
        QCOMPARE(response.json().toArray().size(), items);
        // A decode on the loop itself would block the ticker from the last byte to the answer and
        // leave hardly any turns to count.
        QVERIFY2(turns >= 20, qPrintable(QString::number(turns)));
    }

    void headAnswersEndWithoutTheAnnouncedBody()
    {
        // a HEAD answer announces the length of a body it does not send
        FakeHttpServer server;
        server.route("*", "/cover", FakeReply::ok(QByteArray(5000, 'x'), "image/png"));
        // A client that waited for the 5000 announced bytes would hang until this idle limit. The
        // check for less than 2000 ms below catches that.
        HttpClient client(HttpClientOptions{.idleTimeoutMs = 5000});
        HttpRequestOptions options;
        options.method = "HEAD";
        options.url = server.url("/cover");
        options.responseType = ResponseType::bytes;
        QElapsedTimer clock;
        clock.start();
        const HttpResponse response = runTask(client.send(options));
        QCOMPARE(response.status, 200);
        QVERIFY(response.body.isEmpty());
        QCOMPARE(response.header("Content-Length"), QByteArray("5000"));
        QVERIFY(clock.elapsed() < 2000);
        QCOMPARE(server.lastRequest().method, QByteArray("HEAD"));
    }

    // The request is a POST with a body each time. The columns say which method and body must
    // arrive after the redirect.
    void redirectsChangeTheMethodAsHttpSays_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("301") << 301 << QByteArray("GET") << QByteArray();
        QTest::newRow("302") << 302 << QByteArray("GET") << QByteArray();
        QTest::newRow("303") << 303 << QByteArray("GET") << QByteArray();
        QTest::newRow("307") << 307 << QByteArray("POST") << QByteArray("a=1");
        QTest::newRow("308") << 308 << QByteArray("POST") << QByteArray("a=1");
    }

    void redirectsChangeTheMethodAsHttpSays()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, body);
        FakeHttpServer server;
        // The location is relative, so the client has to resolve it against the address it asked
        // for.
        server.route("POST", "/form", FakeReply::redirect("/done", status));
        // Echoes the method as the body, so the caller can read from the answer how the second
        // request was made.
        server.route("*", "/done", [](const RecordedRequest& r) { return FakeReply::ok(r.method); });
        HttpClient client;
        HttpRequestOptions options;
        options.headers = {{"Content-Type", "application/x-www-form-urlencoded"}};
        const HttpResponse response = runTask(client.post(server.url("/form"), "a=1", options));
        QCOMPARE(response.body, method);
        QCOMPARE(server.lastRequest().body, body);
        // Content-Type describes the body and must go when the body is dropped, as for 303, and
        // stay when it is kept, as for 307.
        QCOMPARE(server.lastRequest().hasHeader("Content-Type"), !body.isEmpty());
    }

    void refusesUnsafeRedirects_data()
    {
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("message");
        // %1 takes the port of the plain server, which is known only once that server runs.
        QTest::newRow("https to http") << "http://127.0.0.1:%1/end" << "Refused redirect from https to http";
        QTest::newRow("other scheme") << "file:///etc/passwd" << "Refused redirect to file:";
        // The route points back at itself, so only the client's own count of redirects can end
        // this.
        QTest::newRow("endless") << "/start" << "Too many redirects (6)";
    }

    void refusesUnsafeRedirects()
    {
        QFETCH(QString, location);
        QFETCH(QString, message);
        FakeHttpServer plain;
        plain.route("GET", "/end", FakeReply::ok("downgraded"));
        auto secure = FakeHttpServer::https();
        // arg() is called only where there is a marker to fill, since Qt prints a warning for a
        // string without one.
        secure->route("GET", "/start", FakeReply::redirect(location.contains("%1") ? location.arg(plain.port()) : location));
        HttpClient client(HttpClientOptions{.extraCaCertificates = {FakeHttpServer::testCertificate()}});
        HttpRequestOptions options;
        options.headers = {{"Authorization", "Bearer secret"}};
        const auto failure = failureOf(client.get(secure->url("/start"), options));
        QVERIFY(failure);
        QCOMPARE(failure->kind(), HttpErrorKind::badResponse);
        // Compares the beginning, because the message may go on after the part given in the row.
        QVERIFY2(failure->message().startsWith(message), qPrintable(failure->message()));
        // The failure keeps the status of the redirect that was refused, not that of a later
        // answer.
        QVERIFY(failure->status() >= 300 && failure->status() < 400);
        QCOMPARE(plain.requestCount(), 0);
    }

    void checksTlsCertificates()
    {
        auto secure = FakeHttpServer::https();
        secure->route("GET", "/x", FakeReply::ok("secret"));
        HttpClient untrusting;
        const auto failure = failureOf(untrusting.get(secure->url("/x")));
        QVERIFY(failure);
        QCOMPARE(failure->kind(), HttpErrorKind::badCertificate);
        // The connection must fail during the handshake, before the request with its headers is
        // written.
        QCOMPARE(secure->requestCount(), 0);

        HttpClient trusting(HttpClientOptions{.extraCaCertificates = {FakeHttpServer::testCertificate()}});
        QCOMPARE(runTask(trusting.get(secure->url("/x"))).body, QByteArray("secret"));
    }

    // A server's own certificate gets through only where the user pinned exactly it for exactly
    // that address; the failure names the certificate, and nothing reaches the server before.
    void onlyAPinnedCertificateGetsThrough_data()
    {
        QTest::addColumn<QString>("pinned");  // "this", "other" (certificate) or "port" (another address)
        QTest::addColumn<bool>("served");
        QTest::newRow("not pinned") << QString() << false;
        QTest::newRow("pinned for this address") << "this" << true;
        QTest::newRow("another certificate pinned") << "other" << false;
        QTest::newRow("pinned for another port") << "port" << false;
    }

    void onlyAPinnedCertificateGetsThrough()
    {
        QFETCH(QString, pinned);
        QFETCH(bool, served);
        QTemporaryDir dir;
        const SelfSignedIdentity own = makeSelfSignedIdentity(dir.path(), QStringLiteral("home-server"));
        const SelfSignedIdentity other = makeSelfSignedIdentity(dir.path(), QStringLiteral("impostor"));
        QVERIFY(!own.isNull() && !other.isNull());
        TlsFakeServer server(own);
        const QUrl url(server.baseUrl() + QStringLiteral("/rest/ping?u=ann&t=secret"));
        const QString sha = certificateSha256(own.certificate);
        // 32 bytes at two hex digits each with one separator between them: 32 * 3 - 1 = 95
        // characters.
        QCOMPARE(sha.size(), 32 * 3 - 1);
        // A pin ties an origin to a fingerprint. The rows change one half at a time: "other" has
        // the right origin with a wrong fingerprint, "port" the right fingerprint under the next
        // port number.
        if (pinned == QLatin1String("this"))
            certificateTrust().setPins(QStringLiteral("s1"), {{certificateOrigin(url), sha}});
        else if (pinned == QLatin1String("other"))
            certificateTrust().setPins(QStringLiteral("s1"), {{certificateOrigin(url), certificateSha256(other.certificate)}});
        else if (pinned == QLatin1String("port"))
            certificateTrust().setPins(QStringLiteral("s1"),
                                       {{QStringLiteral("https://127.0.0.1:%1").arg(server.port() + 1), sha}});
        // A guard is needed because a failing QCOMPARE or QVERIFY returns at once. Without it the
        // pin would stay for the tests that follow.
        const auto unpin = qScopeGuard([] { certificateTrust().clear(); });

        HttpClient client;
        if (served) {
            QCOMPARE(runTask(client.get(url)).status, 200);
            QCOMPARE(server.requests().size(), 1);
            return;
        }
        const auto failure = failureOf(client.get(url));
        QVERIFY(failure);
        QCOMPARE(failure->kind(), HttpErrorKind::badCertificate);
        // The refused certificate is kept under its address and must be the one the server showed,
        // not the pinned one, so that it can be presented to the user.
        QCOMPARE(certificateSha256(certificateTrust().refusedAt(url)), sha);
        QVERIFY2(server.requests().isEmpty(), "a request went out over an unchecked connection");
    }

    // Trusted once, a server that later shows another certificate is refused again.
    void aChangedCertificateIsRefusedDespiteThePin()
    {
        QTemporaryDir dir;
        const SelfSignedIdentity own = makeSelfSignedIdentity(dir.path(), QStringLiteral("home-server"));
        const SelfSignedIdentity other = makeSelfSignedIdentity(dir.path(), QStringLiteral("impostor"));
        QVERIFY(!own.isNull() && !other.isNull());
        TlsFakeServer server(own);
        const QUrl url(server.baseUrl() + QStringLiteral("/x"));
        certificateTrust().setPins(QStringLiteral("s1"), {{certificateOrigin(url), certificateSha256(own.certificate)}});
        const auto unpin = qScopeGuard([] { certificateTrust().clear(); });
        HttpClient client;
        QCOMPARE(runTask(client.get(url)).status, 200);
        server.setIdentity(other);
        // A second client makes sure the request does not ride on a connection the first one may
        // have kept open, whose certificate was already accepted.
        HttpClient later;
        const auto failure = failureOf(later.get(url));
        QVERIFY(failure);
        QCOMPARE(failure->kind(), HttpErrorKind::badCertificate);
        QCOMPARE(certificateSha256(certificateTrust().refusedAt(url)), certificateSha256(other.certificate));
        // Still the single request from before the change, so nothing was sent to the server under
        // its new certificate.
        QCOMPARE(server.requests().size(), 1);
    }

    void cancellingOrDroppingTheClientEndsAWaitingRequest()
    {
        FakeHttpServer server;
        server.route("GET", "/never", FakeReply::hang());
        HttpCancelToken token;
        HttpRequestOptions options;
        // The options hold a plain pointer, so the token has to live until the request has ended.
        options.cancelToken = &token;
        HttpClient client;
        // Fires from the event loop while failureOf is waiting. The route never answers, so
        // without the cancel the request would stay open.
        QTimer::singleShot(100, &token, &HttpCancelToken::cancel);
        auto cancelled = failureOf(client.get(server.url("/never"), options));
        QVERIFY(cancelled);
        QCOMPARE(cancelled->kind(), HttpErrorKind::cancelled);

        auto doomed = std::make_unique<HttpClient>();
        // Destroys the client while its own request is still pending. The waiting caller must get
        // a cancelled error and not be left suspended for good.
        QTimer::singleShot(100, [&] { doomed.reset(); });
        auto dropped = failureOf(doomed->get(server.url("/never")));
        QVERIFY(dropped);
        QCOMPARE(dropped->kind(), HttpErrorKind::cancelled);
    }
};

// Provides a QCoreApplication, whose event loop the network and timers need, without asking for a
// display.
QTEST_GUILESS_MAIN(TestHttpClient)
#include "tst_http_client.moc"
