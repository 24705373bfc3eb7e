/*
 * Checks what RequestLogInterceptor writes to the debug log, which exchanges it keeps as the last
 * lyric API request, and how the shared general client is set up. LogCapture collects the log
 * lines and lastLyricApiRequest() gives the kept exchange. That record and the general client are
 * shared by the whole process, so a test that looks at the record empties it before sending.
 */
#include "scripted_interceptor.h"

#include "base/secret_mask.h"
#include "server/http/general_http_client.h"
#include "server/http/last_lyric_api_request.h"
#include "server/http/request_log_interceptor.h"
#include "support/fake_http_server.h"
#include "support/log_capture.h"
#include "support/run_task.h"

#include <QTcpServer>
#include <QtTest>

using namespace velorin;
using namespace velorin::test;

namespace {

// A port on 127.0.0.1 where nothing listens, so connecting is refused.
quint16 refusingPort()
{
    // Port 0 lets the system choose a free port. The probe closes when the function returns, which
    // leaves a number that was free a moment ago.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

} // namespace

class TestRequestLog : public QObject {
    Q_OBJECT
private slots:
    void logsMethodAndMaskedUrlExceptForHead()
    {
        FakeHttpServer server;
        server.route("*", "/rest/ping.view", FakeReply::ok());
        HttpClient client;
        client.addInterceptor(std::make_shared<RequestLogInterceptor>());
        LogCapture log;
        HttpRequestOptions options;
        options.url = server.url("/rest/ping.view");
        options.query = {{"u", "ann"}, {"p", "enc:7365"}, {"t", "token"}, {"s", "salt"}};
        runTask(client.send(options));
        // The same request again as HEAD. It reaches the server, which makes the count 2, but adds
        // no second line to the log.
        options.method = "HEAD";
        runTask(client.send(options));

        // The user name stays readable while p, t and s are masked. The order of the query is
        // kept.
        const QString expected = QStringLiteral("GET:%1/rest/ping.view?u=ann&p=***&t=***&s=***").arg(server.baseUrl());
        QCOMPARE(log.messages(LogLevel::debug), QStringList{expected});
        QCOMPARE(server.requestCount(), 2);
    }

    void recordsOnlyExchangesWithTheConfiguredLyricApi_data()
    {
        QTest::addColumn<QString>("lyricUrl"); // "<base>" stands for the fake server
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("recorded");
        QTest::addColumn<int>("status");       // 0: no answer
        // A null, an empty and a blank address each count as not configured. An empty prefix would
        // otherwise match any address.
        QTest::newRow("no lyric url, failure") << QString() << "/fail" << false << 0;
        QTest::newRow("empty lyric url, failure") << "" << "/fail" << false << 0;
        QTest::newRow("blank lyric url, failure") << "  " << "/fail" << false << 0;
        QTest::newRow("empty lyric url, answer") << "" << "/lyric/search" << false << 0;
        QTest::newRow("lyric api, answer") << "<base>/lyric" << "/lyric/search" << true << 200;
        QTest::newRow("lyric api, error answer") << "<base>/lyric" << "/lyric/fail" << true << 500;
        QTest::newRow("lyric api, refused") << "http://127.0.0.1:<refused>/lyric" << "<refused>" << true << 0;
        // The same server but a path outside /lyric: sharing host and port is not enough to be
        // recorded.
        QTest::newRow("other address, failure") << "<base>/lyric" << "/fail" << false << 0;
    }

    void recordsOnlyExchangesWithTheConfiguredLyricApi()
    {
        QFETCH(QString, lyricUrl);
        QFETCH(QString, path);
        QFETCH(bool, recorded);
        QFETCH(int, status);
        FakeHttpServer server;
        server.route("GET", "/lyric/search", FakeReply::json(R"({"lrc":"[00:01]hi"})"));
        server.route("GET", "/lyric/fail", FakeReply::withStatus(500, "down"));
        server.route("GET", "/fail", FakeReply::withStatus(401, "no"));
        const QString refused = QString::number(refusingPort());
        // Fills in the parts known only at run time. A row without these markers passes through
        // unchanged.
        lyricUrl.replace("<base>", server.baseUrl()).replace("<refused>", refused);
        const QUrl url = path == "<refused>" ? QUrl(QStringLiteral("http://127.0.0.1:%1/lyric/search").arg(refused))
                                             : server.url(path + "?title=x&api_key=k123");

        HttpClient client;
        client.addInterceptor(std::make_shared<RequestLogInterceptor>([lyricUrl] { return lyricUrl; }));
        // Clears what an earlier row recorded, which would otherwise pass for a record of this
        // one.
        setLastLyricApiRequest(std::nullopt);
        HttpRequestOptions options;
        options.headers = {{"Authorization", "Bearer lyric-secret"}, {"Accept", "application/json"}};
        // The result is ignored on purpose, as some rows succeed and others fail. What counts is
        // the record left behind.
        failureOf(client.get(url, options));

        const auto last = lastLyricApiRequest();
        QCOMPARE(last.has_value(), recorded);
        if (!recorded)
            return;
        QCOMPARE(last->method, QStringLiteral("GET"));
        QVERIFY2(!last->url.contains("k123"), qPrintable(last->url));
        QVERIFY(last->url.startsWith(lyricUrl));
        // the viewer shows the first 4 characters only
        QCOMPARE(QString::fromUtf8(headerValue(last->requestHeaders, "Authorization")), QStringLiteral("Bear\u2026"));
        QCOMPARE(headerValue(last->requestHeaders, "Accept"), QByteArray("application/json"));
        // A refused connection has no status, which value_or turns into the 0 used in the table.
        // With no answer there is no body either.
        QCOMPARE(last->statusCode.value_or(0), status);
        QCOMPARE(last->responseBody.has_value(), status != 0);
        if (status == 200)
            QCOMPARE(*last->responseBody, QStringLiteral(R"({"lrc":"[00:01]hi"})"));
    }

    void generalClientHasTheStartUpSetUp()
    {
        FakeHttpServer server;
        server.route("GET", "/quote", FakeReply::ok("q"));
        // Taken before the set-up, so the later checks on this reference show that the set-up
        // changes the existing client and does not replace it.
        HttpClient& client = generalHttpClient();
        QCOMPARE(&client, &generalHttpClient());
        // Holds only while nothing in this process has run the set-up before.
        QCOMPARE(client.options().connectTimeoutMs, 0);

        QString lyricUrl = server.baseUrl() + "/quote";
        initGeneralHttpClient([&] { return lyricUrl; });
        // The repeated call must not add a second interceptor, or each request would be logged
        // twice.
        initGeneralHttpClient([&] { return lyricUrl; });
        QCOMPARE(client.options().connectTimeoutMs, 3000);
        QCOMPARE(client.interceptors().size(), size_t(1));

        LogCapture log;
        setLastLyricApiRequest(std::nullopt);
        runTask(client.get(server.url("/quote")));
        QCOMPARE(log.messages(LogLevel::debug), QStringList{"GET:" + server.baseUrl() + "/quote"});
        QVERIFY(lastLyricApiRequest());
    }
};

QTEST_GUILESS_MAIN(TestRequestLog)
#include "tst_request_log.moc"
