/*
 * Checks how failed or odd answers from the different server kinds become errors a caller can act
 * on, and which of them must stay plain HTTP errors. A test queues an answer on the fake server,
 * sends a request through the client or the manager, catches the failure with failureOf() and
 * compares its type, code and message. The extras of a request name its server kind, and that
 * decides which checks apply. Some tests also tap the console trace to see what is logged and what
 * is masked. The Audio Station check outlives the fixture, so cleanup() has to remove it.
 */
#include "fake_music_service.h"

#include "server/errors/answer_checks.h"
#include "server/errors/console_trace.h"
#include "server/errors/kind_interceptors.h"
#include "server/errors/server_request_error.h"
#include "server/music_service_manager.h"
#include "support/fake_http_server.h"
#include "support/run_task.h"

#include "server/http/http_headers.h"

#include <QtTest>

using namespace velorin;
using namespace velorin::test;

namespace {

// Puts an error element into an otherwise valid envelope marked as failed. The HTTP status is left
// to the caller, since such failures usually arrive with 200.
QByteArray failedEnvelope(const QByteArray& error)
{
    return R"(<?xml version="1.0"?><subsonic-response xmlns="http://subsonic.org/restapi" status="failed" version="1.16.1">)"
        + error + "</subsonic-response>";
}

// The request error the call failed with.
HttpError failureOf(QCoro::Task<HttpResponse> task)
{
    try {
        // Runs with the default limit of runTask(). A task that succeeds falls through to qFatal,
        // which ends the program, so no return is needed after it.
        runTask(std::move(task));
    } catch (const HttpError& error) {
        return error;
    }
    qFatal("the request did not fail");
}

} // namespace

// Raw literals stay out of moc's sight: its scanner trips over some of them.
#ifndef Q_MOC_RUN
const char* const kError41 = R"(<error code="41" message="No tokens"/>)";
const char* const kError70 = R"(<error code="70" message="Gone"/>)";
// The type attribute and the song element are both read back by the test for good answers.
const char* const kGoodEnvelope = R"(<?xml version="1.0"?><subsonic-response xmlns="http://subsonic.org/restapi" status="ok" version="1.16.1" type="navidrome"><song id="7" title="T"/></subsonic-response>)";
const char* const kJsonOk = R"({"ok":true})";
const char* const kJsonUnauthorized = R"({"error":"Unauthorized"})";
const char* const kJsonAlbumNotFound = R"({"error":"Album not found"})";
const char* const kJsonWithoutError = R"({"message":"x"})";
// Differs from kPlexOtherError in the code, and that is what separates a request for a
// verification code from an ordinary refused login.
const char* const kPlexTwoFactor = R"(<?xml version="1.0" encoding="UTF-8"?><errors><error code="1029" message="Please enter the verification code" status="401"/></errors>)";
const char* const kPlexOtherError = R"(<?xml version="1.0"?><errors><error code="1001" message="Bad login"/></errors>)";
const char* const kPlexTwoFactorOnEmby = R"(<?xml version="1.0"?><errors><error code="1029" message="m"/></errors>)";
const char* const kAudioStationFailed = R"({"success":false})";
#endif

class TestServerErrors : public QObject {
    Q_OBJECT

    std::unique_ptr<ClientFixture> m_fixture;
    // Both pointers borrow from m_fixture and must not be used after cleanup().
    FakeHttpServer* m_fake = nullptr;
    MusicServiceManager* m_manager = nullptr;

    FakeMusicService& clientOf(MusicServerType kind) { return m_fixture->clientOf(kind); }

    // Checks an error that was translated from a server answer: it carries the extra info, its
    // kind is unknown and it no longer holds a response. The macros return only from this helper,
    // so after a failure the calling test still runs on, though it is marked as failed.
    void verifyServerError(const HttpError& error, MSExceptionType type, const QString& code, const QString& message)
    {
        const auto info = msErrorInfoOf(error);
        // Must come first, as the lines below dereference info. The error's text is printed to
        // show what arrived instead.
        QVERIFY2(info, qPrintable(error.toString()));
        QCOMPARE(error.kind(), HttpErrorKind::unknown);
        QCOMPARE(info->type, type);
        QCOMPARE(info->code, code);
        QCOMPARE(error.message(), message);
        QVERIFY(!error.response());
    }

private slots:
    void initTestCase() { registerFakeServices(); }

    void init()
    {
        m_fixture = std::make_unique<ClientFixture>();
        m_fake = &m_fixture->fake;
        m_manager = m_fixture->manager.get();
    }

    void cleanup()
    {
        // The check is installed through a free function and not on the fixture, so it would stay
        // for the next test and keep calling a lambda whose captured locals are gone. Qt Test runs
        // cleanup() after a failed test too.
        setAudioStationAnswerCheck({});
        m_fixture.reset();
    }

    void subsonicFailures_data()
    {
        QTest::addColumn<QByteArray>("reply");  // "<status>|<content type>|<body>"
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");
        // Code 41 has a type and a client-side code of its own.
        QTest::newRow("code 41") << QByteArray("200|text/xml|") + failedEnvelope(kError41)
                                 << int(MSExceptionType::unsupportedAuthenticationMethod) << "CU_0005" << "No tokens";
        // Codes without special treatment are appended to "SU_", so 70 becomes "SU_70" and the
        // server's message is kept.
        QTest::newRow("code 70") << QByteArray("200|application/xml|") + failedEnvelope(kError70)
                                 << int(MSExceptionType::serverError) << "SU_70" << "Gone";
        // A missing code leaves the bare prefix "SU_" and an empty message; the answer still
        // counts as a failure.
        QTest::newRow("no code") << QByteArray("200|text/xml|") + failedEnvelope("<error/>")
                                 << int(MSExceptionType::serverError) << "SU_" << "";
        // Status 200 is not enough: a page that is not XML, such as a login form put in between,
        // is a parse error. The message gives the body's size, here 31 bytes, and not its content.
        QTest::newRow("200 as html") << QByteArray("200|text/html|<html><body>login</body></html>")
                                     << int(MSExceptionType::responseParseError) << "CU_0001"
                                     << "Response parse error: HTTP 200, text/html, 31 bytes";
        // The text of the h1 heading becomes the message; the title "502" is ignored.
        QTest::newRow("bad gateway page")
            << QByteArray("502|text/html|<html><head><title>502</title></head><body><h1>Bad Gateway</h1><hr></body></html>")
            << int(MSExceptionType::unknown) << "SU_0001" << "Bad Gateway";
        QTest::newRow("404") << QByteArray("404|text/plain|nothing here") << int(MSExceptionType::notFound) << "SU_0004"
                             << "Not found";
    }

    void subsonicFailures()
    {
        QFETCH(QByteArray, reply);
        QFETCH(int, type);
        QFETCH(QString, code);
        QFETCH(QString, message);
        // Splits at every bar but uses only the first two parts. The body is cut out by length, so
        // bars inside it survive: for "404|text/plain|nothing here" it starts at 3 + 10 + 2 = 15.
        const auto parts = reply.split('|');
        FakeReply answer = FakeReply::withStatus(parts[0].toInt(), reply.mid(parts[0].size() + parts[1].size() + 2));
        // Set after the reply is made, so that the row's content type is the one sent; the
        // envelope check depends on it.
        setHeader(answer.headers, "Content-Type", parts[1]);
        m_fake->enqueue(answer);
        auto& client = clientOf(MusicServerType::subsonic);
        const HttpError error = failureOf(client.fetch("rest/getSong", {{"id", "1"}}));
        verifyServerError(error, static_cast<MSExceptionType>(type), code, message);
    }

    void subsonicHeadingOverTwoLinesPassesThePlainError()
    {
        // The line break inside the heading keeps it from being recognised, so the caller gets the
        // untouched 502, unlike the "Bad Gateway" row of the table above.
        m_fake->enqueue(FakeReply::html("<html><h1>Bad\nGateway</h1></html>", 502));
        auto& client = clientOf(MusicServerType::subsonic);
        const HttpError error = failureOf(client.fetch("rest/ping"));
        QCOMPARE(error.kind(), HttpErrorKind::badResponse);
        QCOMPARE(error.status(), 502);
        QVERIFY(!msErrorInfoOf(error));
    }

    void subsonicGoodAnswerBecomesTheResponseRecord()
    {
        m_fake->enqueue(FakeReply::xml(
            kGoodEnvelope));
        auto& client = clientOf(MusicServerType::subsonic);
        const HttpResponse response = runTask(client.fetch("rest/getSong", {{"id", "7"}}));
        // The parsed envelope travels in the response's variant in place of the raw text. Asking
        // for the wrong type would give a default record, and the comparisons below would then
        // fail.
        const auto envelope = response.data.value<SubsonicResponse>();
        QCOMPARE(envelope.serverVersion, QStringLiteral("1.16.1"));
        QCOMPARE(envelope.type, std::optional<QString>("navidrome"));
        // The payload is the element inside the envelope, here the song, so its attributes are
        // read without naming the wrapper.
        const auto payload = envelope.body();
        QVERIFY(payload);
        QCOMPARE(payload->attribute(u"id"), std::optional<QString>("7"));
    }

    void envelopeChecksOnlySubsonicRequests()
    {
        // a Navidrome answer is JSON: the Subsonic check must leave it alone
        m_fake->enqueue(FakeReply::json(kJsonOk));
        auto& client = clientOf(MusicServerType::navidrome);
        const HttpResponse response = runTask(client.fetch("api/song"));
        QCOMPARE(response.json().toObject().value("ok").toBool(), true);
    }

    void navidromeFailures()
    {
        auto& client = clientOf(MusicServerType::navidrome);
        QStringList console;
        // Declared after console so that it is destroyed first, while the list it writes to still
        // exists.
        ConsoleTraceTap tap([&](const QString& line) { console << line; });

        // no re-login in the extras (as the sign-in request): the 401 is a refused password, in
        // the server's words when it gave some
        m_fake->enqueue(FakeReply::json(kJsonUnauthorized, 401));
        HttpRequestOptions signIn = client.buildRequest("auth/login");
        // Replaces the extras from buildRequest(), which would allow a re-login: a 401 on the
        // sign-in itself must be reported, not answered with another sign-in.
        signIn.extras = makeRequestExtra(MusicServerType::navidrome);
        verifyServerError(failureOf(m_manager->httpClient()->send(signIn)), MSExceptionType::invalidUsernameOrPassword,
                          "CU_0002", "Unauthorized");
        // With no body there are no words from the server, so the same type and code come with a
        // default message.
        m_fake->enqueue(FakeReply::withStatus(401));
        verifyServerError(failureOf(m_manager->httpClient()->send(signIn)), MSExceptionType::invalidUsernameOrPassword,
                          "CU_0002", "Invalid username or password");
        QVERIFY2(console.contains("Navidrome Error [GET] /auth/login [401]"), qPrintable(console.join('\n')));

        // Any failure with an "error" text is translated and keeps that text, but a 500 gets the
        // type unknown where the 401 above got one of its own.
        m_fake->enqueue(FakeReply::json(kJsonAlbumNotFound, 500));
        verifyServerError(failureOf(client.fetch("api/album/9")), MSExceptionType::unknown, "SU_0001", "Album not found");

        // JSON without an "error" key gives nothing to show, so the original error with its status
        // 500 passes through.
        m_fake->enqueue(FakeReply::json(kJsonWithoutError, 500));
        const HttpError plain = failureOf(client.fetch("api/album/9"));
        QCOMPARE(plain.status(), 500);
        QVERIFY(!msErrorInfoOf(plain));
    }

    void plexTwoFactor()
    {
        auto& client = clientOf(MusicServerType::plex);
        m_fake->enqueue(FakeReply::xml(
            kPlexTwoFactor,
            401));
        HttpRequestOptions signIn = client.buildRequest("api/v2/users/signin");
        // Extras without a re-login, so the 401 goes to the Plex check and is judged by its body.
        signIn.extras = makeRequestExtra(MusicServerType::plex);
        verifyServerError(failureOf(m_manager->httpClient()->send(signIn)), MSExceptionType::twoFactorRequired,
                          "CU_0008", "Please enter the verification code");

        // Same status and same layout, but another code: the error must stay a plain 401, or a
        // wrong password would prompt for a verification code.
        m_fake->enqueue(FakeReply::xml(kPlexOtherError, 401));
        const HttpError plain = failureOf(m_manager->httpClient()->send(signIn));
        QCOMPARE(plain.status(), 401);
        QVERIFY(!msErrorInfoOf(plain));
    }

    void kindInterceptorsLeaveOtherKindsAlone()
    {
        // a Plex-looking 401 on an Emby request, and a 404 on a Jellyfin request: plain errors
        m_fake->enqueue(FakeReply::xml(kPlexTwoFactorOnEmby, 401));
        HttpRequestOptions emby = clientOf(MusicServerType::emby).buildRequest("Items");
        // The kind is taken from here and not guessed from the body, so the Plex code in the
        // answer has no effect.
        emby.extras = makeRequestExtra(MusicServerType::emby);
        QVERIFY(!msErrorInfoOf(failureOf(m_manager->httpClient()->send(emby))));

        m_fake->enqueue(FakeReply::withStatus(404));
        // The same status becomes a notFound error on a Subsonic request; for Jellyfin it stays as
        // it is.
        const HttpError jellyfin = failureOf(clientOf(MusicServerType::jellyfin).fetch("Items/1"));
        QCOMPARE(jellyfin.status(), 404);
        QVERIFY(!msErrorInfoOf(jellyfin));
    }

    void audioStationAnswersGoThroughTheInstalledCheck()
    {
        auto& client = clientOf(MusicServerType::audioStation);
        QStringList console;
        ConsoleTraceTap tap([&](const QString& line) { console << line; });

        m_fake->enqueue(FakeReply::json(kAudioStationFailed));
        // Shows that a failed answer passes as a normal one while no check is installed. The sid
        // in the query also serves the masking test at the end.
        QVERIFY(runTask(client.fetch("webapi/entry.cgi", {{"_sid", "secret-sid"}})).json().isObject());  // no check yet

        int checked = 0;
        // The check either hands the response on or rejects it with an error of its own, which
        // must reach the caller unchanged, down to the code "SU_105". It counts its calls to show
        // which answers it was given.
        setAudioStationAnswerCheck([&](HttpResponse response) {
            ++checked;
            if (response.json().toObject().value("success").toBool())
                return ResponseDecision::next(std::move(response));
            return ResponseDecision::reject(serverRequestError(response.request, MSErrorInfo(MSExceptionType::serverError, "SU_105"), "m"));
        });
        m_fake->enqueue(FakeReply::json(kAudioStationFailed));
        verifyServerError(failureOf(client.fetch("webapi/entry.cgi")), MSExceptionType::serverError, "SU_105", "m");
        m_fake->enqueue(FakeReply::json(kAudioStationFailed));
        // The body is the same failing one, so the check would reject it and runTask() would
        // throw. That it returns, with the count still at 1, shows that the kind decides.
        runTask(clientOf(MusicServerType::jellyfin).fetch("Items"));  // not an Audio Station request
        QCOMPARE(checked, 1);

        // value(0) yields an empty string when nothing was logged, so the test then fails with a
        // message instead of reading past the end of the list.
        const QString requestLine = console.value(0);
        QVERIFY2(requestLine.startsWith("AudioStation Request: " + m_fake->baseUrl() + "/webapi/entry.cgi?"),
                 qPrintable(requestLine));
        // Searches the whole trace, since the sid could also turn up in a line other than the
        // request's.
        QVERIFY2(!console.join('\n').contains("secret-sid"), qPrintable(console.join('\n')));
    }

    void errorLoggerMasksCredentials()
    {
        QStringList console;
        ConsoleTraceTap tap([&](const QString& line) { console << line; });
        m_fake->enqueue(FakeReply::withStatus(500, "boom"));
        auto& client = clientOf(MusicServerType::subsonic);
        // The returned error is not needed, only the log it causes; the call still insists that
        // the request fails.
        failureOf(client.fetch("rest/ping"));
        const QString all = console.join('\n');
        QVERIFY2(all.contains("/rest/ping"), qPrintable(all));
        const auto sent = m_fake->lastRequest();
        // Makes sure there is something to search for: every string contains the empty string, so
        // a missing token would otherwise look like a leak in the next check.
        QVERIFY(!sent.query("t").isEmpty());
        // The salt is only six characters long and could occur in the log by chance, so it is
        // searched with its "s=" prefix. The token is long enough to be searched alone.
        QVERIFY2(!all.contains(sent.query("t")) && !all.contains("s=" + sent.query("s")), qPrintable(all));
    }
};

QTEST_GUILESS_MAIN(TestServerErrors)
#include "tst_server_errors.moc"
