/*
 * Exercises what happens after a server answers 401: the client's re-login hook runs, the request
 * is repeated with the renewed token, and a failure of either step reaches the caller. A fixture
 * built before each test owns the fake server and the manager, and its default routes hand out
 * numbered tokens and accept only the newest. Tests seed a client with the token "old", usually
 * set onRelogin, run fetch() to its end and then judge by the recorded requests, the toasts and
 * the hook's call count. Tests that need other answers replace the routes before the first fetch.
 */
#include "fake_music_service.h"

#include "server/auth/request_operations.h"
#include "server/errors/server_request_error.h"
#include "server/music_service_manager.h"
#include "support/fake_http_server.h"
#include "support/log_capture.h"
#include "support/run_task.h"

#include <QtTest>

using namespace velorin;
using namespace velorin::test;

namespace {

// Turns an expected failure into a value the test can inspect. Only HttpError is caught, so
// another exception type leaves this function, and a task that succeeds ends the whole test
// program through qFatal, which does not return.
HttpError failureOf(QCoro::Task<HttpResponse> task)
{
    try {
        runTask(std::move(task), 15000);
    } catch (const HttpError& error) {
        return error;
    }
    qFatal("the request did not fail");
}

// A Navidrome-style re-login: POST auth/login on a plain client; the new bearer token is what
// the server answers. A refused password fails with the plain client's error.
QCoro::Task<bool> signInAgain(FakeMusicService& client)
{
    // The login must not go through the manager's client: a 401 on it would then meet the same
    // interceptors that asked for this re-login.
    const auto plain = createPlainHttpClient();
    HttpRequestOptions options;
    options.body = R"({"username":"ann","password":"pw"})";
    const HttpResponse answer = co_await httpPost(*plain, client.currentBaseUrl() + "auth/login", {}, options.body);
    // A missing or non-string "token" becomes an empty string here, which counts as a refusal and
    // leaves the stored credentials untouched.
    const QString token = answer.json().toObject().value("token").toString();
    if (token.isEmpty())
        co_return false;
    // The repeat is signed from these credentials, so they must be replaced before the hook
    // returns true: "Bearer old" on the first try becomes "Bearer new1" on the second.
    currentCredentials(client.server())->navidromeToken = NavidromeToken{"nid", false, "Ann", "salt", "stok", token, "ann"};
    co_return true;
}

} // namespace

class TestRelogin : public QObject {
    Q_OBJECT

    std::unique_ptr<ClientFixture> m_fixture;
    // Borrowed from m_fixture, like m_manager. Both dangle once cleanup() has reset the fixture
    // and are valid again after the next init().
    FakeHttpServer* m_fake = nullptr;
    MusicServiceManager* m_manager = nullptr;
    QStringList m_toasts;
    // Counts the tokens handed out and thereby also decides which one the song route accepts.
    int m_issued = 0;

    // Seeds the token "old", which the default song route refuses whatever m_issued is, so the
    // first fetch of a Navidrome client is certain to run into a 401.
    FakeMusicService& clientOf(MusicServerType kind, const QString& id)
    {
        auto& client = m_fixture->clientOf(kind, id);
        currentCredentials(client.server())->navidromeToken = NavidromeToken{"nid", false, "Ann", "salt", "stok", "old", "ann"};
        return client;
    }

    // Builds the fixture with a chosen limit for the repeated request. The overload sits outside
    // the private slots because Qt Test calls the parameterless init() by itself; a test that
    // wants another limit calls cleanup() and then this one.
    void init(int repeatTimeoutMs)
    {
        MusicServiceManagerOptions options;
        options.repeatTimeouts.overallTimeoutMs = repeatTimeoutMs;
        // The options go in at construction, so the repeat limit has to be set before this line.
        m_fixture = std::make_unique<ClientFixture>(options);
        m_fake = &m_fixture->fake;
        m_manager = m_fixture->manager.get();
        m_manager->onTokenExpired = tokenExpiredNotice([this](const QString& text) { m_toasts << text; }, [] { return false; });
        m_toasts.clear();
        m_issued = 0;
        // Every sign-in hands out a new token; only the newest one is accepted.
        m_fake->route("POST", "/auth/login", [this](const RecordedRequest&) {
            // The increment comes first, so the first login yields "new1". The delay keeps one
            // login in flight long enough for a second 401 to arrive meanwhile, which the test
            // with two clients depends on.
            return FakeReply::json(QJsonDocument(QJsonObject{{"token", QStringLiteral("new%1").arg(++m_issued)}}))
                .delayed(50);
        });
        m_fake->route("GET", "/api/song", [this](const RecordedRequest& request) {
            // The comparison uses the count at the moment the request arrives: after two logins
            // "Bearer new1" is refused and only "Bearer new2" passes. Before the first login it
            // asks for "new0", which is never handed out.
            if (request.header("x-nd-authorization") == "Bearer new" + QByteArray::number(m_issued))
                return FakeReply::json(R"([{"id":"1"}])");
            return FakeReply::json(R"({"error":"Token expired"})", 401);
        });
    }

private slots:
    void initTestCase() { registerFakeServices(); }
    // The limit is generous so that an ordinary repeat does not run into it.
    void init() { init(30000); }

    void cleanup() { m_fixture.reset(); }

    void navidrome401ReLogsInOnceAndTheRepeatAnswers()
    {
        auto& client = clientOf(MusicServerType::navidrome, "N1");
        client.onRelogin = signInAgain;
        LogCapture log;
        // The query item is there to be compared later: without it, a repeat that lost its query
        // would still look equal to the first request.
        const HttpResponse response = runTask(client.fetch("api/song", {{"_start", "0"}}));
        QCOMPARE(response.status, 200);
        QCOMPARE(response.json().toArray().size(), 1);
        QCOMPARE(client.reloginCalls, 1);
        QCOMPARE(m_toasts, QStringList{"Re-logging in..."});
        QVERIFY2(log.contains(QStringLiteral("Token过期或验证失败")), qPrintable(log.dump()));
        // Exactly one warning is expected, so the 401 is reported once although two requests were
        // sent.
        QCOMPARE(log.messages(LogLevel::warning).count(QStringLiteral("Token过期或验证失败")), 1);

        // the repeat is the same request, signed with the renewed token
        const auto songs = m_fake->requests("/api/song");
        QCOMPARE(songs.size(), 2);
        QCOMPARE(songs[0].header("x-nd-authorization"), QByteArray("Bearer old"));
        QCOMPARE(songs[1].header("x-nd-authorization"), QByteArray("Bearer new1"));
        QCOMPARE(songs[1].queryItems, songs[0].queryItems);
    }

    void refusedReloginIsInvalidUsernameOrPassword()
    {
        auto& client = clientOf(MusicServerType::navidrome, "N1");
        // Returning false stands for a refused password without any login traffic. The caller then
        // gets an error with its own type instead of the 401, and the request count of 1 shows
        // that no repeat was sent.
        client.onRelogin = [](FakeMusicService&) -> QCoro::Task<bool> { co_return false; };
        const HttpError error = failureOf(client.fetch("api/song"));
        const auto info = msErrorInfoOf(error);
        QVERIFY(info);
        QCOMPARE(info->type, MSExceptionType::invalidUsernameOrPassword);
        QCOMPARE(client.reloginCalls, 1);
        QCOMPARE(m_fake->requestCount("/api/song"), 1);
    }

    void failingReloginRequestReachesTheCaller()
    {
        // The fixture's routes go first, since its login route would hand out a token and let the
        // re-login succeed.
        m_fake->clearRoutes();
        m_fake->route("POST", "/auth/login", FakeReply::json(R"({"error":"bad password"})", 401));
        m_fake->route("GET", "/api/song", FakeReply::json(R"({"error":"Token expired"})", 401));
        auto& client = clientOf(MusicServerType::navidrome, "N1");
        client.onRelogin = signInAgain;
        const HttpError error = failureOf(client.fetch("api/song"));
        // the plain client's error, not a second round through the interceptors
        QCOMPARE(error.kind(), HttpErrorKind::badResponse);
        QCOMPARE(error.status(), 401);
        // The login and the original request both fail with 401, so the status cannot tell them
        // apart. Only the path proves that the hook's exception is the one that came through.
        QCOMPARE(error.request().fullUrl().path(), QStringLiteral("/auth/login"));
        QCOMPARE(m_fake->requestCount("/auth/login"), 1);
        QCOMPARE(m_fake->requestCount("/api/song"), 1);
    }

    void repeatThatFailsAgainDoesNotLoop()
    {
        // This route refuses the renewed token too, so the repeat also ends in 401. Two song
        // requests and one hook call are then the upper limit; a further round would raise both
        // counts.
        m_fake->route("GET", "/api/song", FakeReply::json(R"({"error":"Token expired"})", 401));
        auto& client = clientOf(MusicServerType::navidrome, "N1");
        client.onRelogin = signInAgain;
        const HttpError error = failureOf(client.fetch("api/song"));
        QCOMPARE(error.status(), 401);
        QVERIFY(!msErrorInfoOf(error));  // the repeat passed no interceptor
        QCOMPARE(client.reloginCalls, 1);
        QCOMPARE(m_fake->requestCount("/api/song"), 2);
    }

    void subsonic401ReachesTheCallerUnchanged()
    {
        auto& client = clientOf(MusicServerType::subsonic, "S1");
        m_fake->route("GET", "/rest/ping", FakeReply::withStatus(401, "Unauthorized"));
        const HttpError error = failureOf(client.fetch("rest/ping"));
        QCOMPARE(error.kind(), HttpErrorKind::badResponse);
        QCOMPARE(error.status(), 401);
        QVERIFY(!msErrorInfoOf(error));
        // A single request shows that a Subsonic 401 leads to no repeat.
        QCOMPARE(m_fake->requestCount("/rest/ping"), 1);
    }

    void requestWithoutTokenRefreshIsNotRepeated()
    {
        auto& client = clientOf(MusicServerType::emby, "E1");
        // The hook would report success, so a re-login started by mistake would show up as a call
        // count of 1 and a repeated request.
        client.onRelogin = [](FakeMusicService&) -> QCoro::Task<bool> { co_return true; };
        m_fake->route("POST", "/Playlists", FakeReply::withStatus(401));
        HttpRequestOptions options = client.buildRequest("Playlists");
        // The extras are built from the kind alone and carry no re-login, which is what keeps this
        // 401 from being handled. They replace whatever buildRequest() put there.
        options.extras = makeRequestExtra(MusicServerType::emby);
        // The address is already in the options from buildRequest(), hence the empty URL argument.
        const HttpError error = failureOf(httpPost(*m_manager->httpClient(), QString(), {}, "{}", options));
        QCOMPARE(error.status(), 401);
        QCOMPARE(client.reloginCalls, 0);
        QVERIFY(m_toasts.isEmpty());
    }

    void twoSimultaneous401sReLogInOneAfterTheOther()
    {
        auto& first = clientOf(MusicServerType::navidrome, "N1");
        auto& second = clientOf(MusicServerType::navidrome, "N2");
        QStringList order;
        // Records when each hook begins and ends. It holds a reference to order, which outlives
        // the coroutines because runTask() finishes before the test function returns.
        auto tracked = [&order](FakeMusicService& client) -> QCoro::Task<bool> {
            order << client.server().id() + " start";
            const bool renewed = co_await signInAgain(client);
            order << client.server().id() + " end";
            co_return renewed;
        };
        first.onRelogin = tracked;
        second.onRelogin = tracked;

        std::optional<HttpResponse> a;
        std::optional<HttpResponse> b;
        // The inner lambdas are named variables on purpose: a coroutine made from a lambda reads
        // its captures through the lambda object, so that object must live until the coroutine has
        // finished.
        auto both = [&]() -> QCoro::Task<> {
            auto one = [&]() -> QCoro::Task<> { a = co_await first.fetch("api/song"); };
            auto two = [&]() -> QCoro::Task<> { b = co_await second.fetch("api/song"); };
            // A QCoro task starts running when it is created. Both fetches are therefore under way
            // before the first co_await, and the two 401s overlap.
            auto t1 = one();
            auto t2 = two();
            co_await std::move(t1);
            co_await std::move(t2);
        };
        runTask(both(), 15000);
        QVERIFY(a && b);
        QCOMPARE(a->status, 200);
        QCOMPARE(b->status, 200);
        QCOMPARE(order.size(), 4);
        // Either client may go first, so the check compares positions and the id before the space:
        // "N1 start, N1 end, N2 start, N2 end" passes, while "N1 start, N2 start, ..." fails at
        // the second entry.
        QVERIFY2(order[0].endsWith(" start") && order[1].endsWith(" end") && order[2].endsWith(" start")
                     && order[3].endsWith(" end") && order[0].section(' ', 0, 0) == order[1].section(' ', 0, 0),
                 qPrintable(order.join(", ")));
        QCOMPARE(m_fake->requestCount("/auth/login"), 2);
        // The total of four also shows that the first repeat is sent before the second login is
        // answered. Otherwise the server would already expect "new2" and refuse the first client's
        // "new1".
        QCOMPARE(m_fake->requestCount("/api/song"), 4);  // two first tries, two repeats
        QCOMPARE(m_toasts.size(), 2);
    }

    void hungRepeatTimesOutAndDoesNotStallOthers()
    {
        // Qt Test has already run init() with the long limit, so the fixture is torn down and
        // built again with 400. Clients fetched before this point would be gone.
        cleanup();
        init(400);
        auto& navidrome = clientOf(MusicServerType::navidrome, "N1");
        navidrome.onRelogin = [](FakeMusicService& client) -> QCoro::Task<bool> {
            // Writes into the existing token record, which clientOf() has filled. No login request
            // is made, so the hanging repeat is the only thing left to wait for.
            currentCredentials(client.server())->navidromeToken->token = "renewed";
            co_return true;
        };
        m_fake->route("GET", "/api/song", [](const RecordedRequest& request) {
            // The first try with "old" is refused at once; only the repeat, signed with "renewed",
            // is left without an answer.
            if (request.header("x-nd-authorization") == "Bearer renewed")
                return FakeReply::hang();
            return FakeReply::json(R"({"error":"Token expired"})", 401);
        });
        auto& jellyfin = clientOf(MusicServerType::jellyfin, "J1");
        // The second client must fail as well, so that its error is handled while the other
        // client's repeat is still hanging.
        m_fake->route("GET", "/Items", FakeReply::withStatus(500));

        std::optional<HttpError> hung;
        std::optional<HttpError> other;
        QElapsedTimer clock;
        clock.start();
        auto both = [&]() -> QCoro::Task<> {
            auto one = [&]() -> QCoro::Task<> {
                // Each coroutine keeps its own error. If one escaped, both() would end at the
                // first co_await and the other outcome would be lost.
                try { co_await navidrome.fetch("api/song"); } catch (const HttpError& e) { hung = e; }
            };
            auto two = [&]() -> QCoro::Task<> {
                try { co_await jellyfin.fetch("Items"); } catch (const HttpError& e) { other = e; }
            };
            auto t1 = one();
            auto t2 = two();
            co_await std::move(t1);
            co_await std::move(t2);
        };
        runTask(both(), 10000);
        QVERIFY(hung && other);
        QCOMPARE(hung->kind(), HttpErrorKind::timeout);
        QCOMPARE(other->status(), 500);
        // The bound lies well above the repeat limit of 400 and below the 10000 given to
        // runTask(), so it catches a repeat that ignores its own limit.
        QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
    }
};

QTEST_GUILESS_MAIN(TestRelogin)
#include "tst_relogin.moc"
