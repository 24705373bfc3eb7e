/*
 * Checks the traffic around the library calls: looking up the API paths, signing in, keeping
 * session, device id and cookies, judging answers, signing in again after a 401, and keeping
 * secrets out of the output. The fixture starts signed out, so a test sees the first sign-in
 * itself or calls signIn() to skip past it. Most tests go through the service to the fake server
 * and compare what it recorded with the stored credentials. The answer check is also run directly
 * on hand-made responses.
 */
#include "audio_station_fixture.h"

#include "base/secret_mask.h"
#include "server/audio_station/audio_station_check.h"
#include "server/auth/request_auth.h"
#include "server/auth/request_extra.h"
#include "server/errors/console_trace.h"
#include "server/errors/relogin_interceptor.h"
#include "server/errors/server_request_error.h"
#include "support/log_capture.h"
#include "support/run_task.h"

#include <QUrlQuery>
#include <QtTest>

using namespace velorin;
using namespace velorin::test;

namespace {

using Form = QList<QPair<QString, QString>>;

const QString kAuth = QStringLiteral("/webapi/auth.cgi");

// The order of the fields counts, since the tests compare whole lists. Extra fields go to the end,
// and the password must stay at index 1, where the two-factor test replaces it.
Form signInForm(const Form& extra = {})
{
    Form form{{"account", "ann"},          {"passwd", "pw"},     {"api", "SYNO.API.Auth"},
              {"session", "audiostation"}, {"version", "6"},     {"method", "login"},
              {"device_name", "shufangdiannao"}, {"enable_device_token", "yes"}};
    form.append(extra);
    return form;
}

// Makes a response without any network, decoded as JSON. The server kind goes into the request
// extras, because the check acts only on answers of its own kind.
HttpResponse answer(int status, const QByteArray& body, MusicServerType kind = MusicServerType::audioStation)
{
    HttpResponse response;
    response.status = status;
    response.body = body;
    response.data = decodeResponseBody(body, ResponseType::json);
    response.request.url = QUrl(QStringLiteral("http://127.0.0.1/webapi/song.cgi"));
    response.request.extras = makeRequestExtra(kind);
    return response;
}

} // namespace

class TestAudioStationRequests : public QObject {
    Q_OBJECT

    std::unique_ptr<AudioStationFixture> m_fixture;

private slots:
    // Does not sign in, so the recorded requests begin with the very first one.
    void init() { m_fixture = std::make_unique<AudioStationFixture>(); }
    void cleanup() { verifyAndDrop(m_fixture); }

    void apiInformationIsAskedOnceAndItsPathsAreUsed()
    {
        auto& f = *m_fixture;
        QVERIFY(runTask(f.client().login()));
        // The API information is fetched before the sign-in, because it holds the path the sign-in
        // uses.
        QCOMPARE(f.dsm.apiInfoQueries(), 1);
        QCOMPARE(f.dsm.http().requests().first().path, QStringLiteral("/webapi/query.cgi"));
        QCOMPARE(f.dsm.http().requests().at(1).path, kAuth);

        QCOMPARE(runTask(f.client().getGenres()).size(), 5);
        SongQuery query;
        query.pageSize = 5;
        QCOMPARE(runTask(f.client().getSongs(query)).items.size(), 5);
        QVERIFY(runTask(f.client().relogin()));
        // Neither the library calls nor the second sign-in ask again, so the information outlives
        // a session.
        QCOMPARE(f.dsm.apiInfoQueries(), 1);
        QCOMPARE(f.dsm.http().requestCount(QStringLiteral("/webapi/AudioStation/genre.cgi")), 1);
        QCOMPARE(f.dsm.http().requestCount(QStringLiteral("/webapi/AudioStation/song.cgi")), 1);
        // The URL builders read the same information.
        QVERIFY(f.client().streamUrl("music_1", AudioFormat::origin, std::nullopt, AudioQuality::origin)
                    .startsWith(f.dsm.baseUrl() + "webapi/AudioStation/stream.cgi?"));
    }

    // The operation number picks the call in the switch, as the calls have different arguments and
    // result types.
    void unlistedApiSendsNothing_data()
    {
        QTest::addColumn<QString>("api");
        QTest::addColumn<int>("operation");
        QTest::newRow("genres") << "SYNO.AudioStation.Genre" << 0;
        QTest::newRow("playlist delete") << "SYNO.AudioStation.Playlist" << 1;
        QTest::newRow("song") << "SYNO.AudioStation.Song" << 2;
        QTest::newRow("lyrics") << "SYNO.AudioStation.Lyrics" << 3;
        QTest::newRow("albums") << "SYNO.AudioStation.Album" << 4;
        QTest::newRow("sign-in") << "SYNO.API.Auth" << 5;
    }
    void unlistedApiSendsNothing()
    {
        QFETCH(QString, api);
        QFETCH(int, operation);
        auto& f = *m_fixture;
        // Must come before the first request, because the API information is fetched once and then
        // kept.
        f.dsm.unlist(api);
        // With the sign-in API unlisted, signIn() would abort the program, so the last row makes
        // the login call itself the operation under test.
        if (operation != 5)
            f.signIn();
        else
            f.dsm.http().clearRequests();
        AudioStationService& client = f.client();
        switch (operation) {
        // An unlisted API gives the empty or false result of the call and no exception.
        case 0: QVERIFY(runTask(client.getGenres()).isEmpty()); break;
        case 1: QVERIFY(!runTask(client.deletePlaylist("playlist_personal_normal/1"))); break;
        case 2: QVERIFY(!runTask(client.getSong("music_1"))); break;
        case 3: QVERIFY(runTask(client.getLyrics(LyricsQuery{"Ann", 1, {}, "music_1", "One"})).isEmpty()); break;
        case 4: QVERIFY(runTask(client.getAlbums(AlbumQuery{})).items.isEmpty()); break;
        case 5: QVERIFY(!runTask(client.login())); break;
        }
        // Only the API information (when it was not known yet) went out.
        for (const RecordedRequest& request : f.dsm.http().requests())
            QCOMPARE(request.path, QStringLiteral("/webapi/query.cgi"));
    }

    void signInPostsTheFormAndKeepsTheSession()
    {
        auto& f = *m_fixture;
        QVERIFY(runTask(f.client().login()));
        const RecordedRequest first = f.dsm.http().requests(kAuth).last();
        QCOMPARE(first.method, QByteArray("POST"));
        QCOMPARE(first.header("content-type"), QByteArray("application/x-www-form-urlencoded"));
        // The credentials travel in the body, so the URL has to stay without a query.
        QVERIFY(first.rawQuery.isEmpty());
        QCOMPARE(first.formItems(), signInForm());
        QCOMPARE(f.credentials().audioStationToken->sid, f.dsm.currentSid());
        QCOMPARE(f.credentials().audioStationToken->did, std::optional<QString>("D1"));
        QCOMPARE(f.credentials().cookies, std::optional<QString>("id=sid-1;smid=m1;"));
        QVERIFY(f.client().isConnected());
        // The clock stands still at 12:00, so the expiry is exactly 600 seconds later, at 12:10.
        QCOMPARE(f.client().tokenExpiry(), std::optional<QDateTime>(f.clock.now().addSecs(600)));
        // Storing the session reports a single change, although token, device id and cookies are
        // all updated.
        QCOMPARE(f.changes, 1);

        // The device id handed out is sent back with the next sign-in.
        QVERIFY(runTask(f.client().login()));
        QCOMPARE(f.dsm.http().requests(kAuth).last().formItems(), signInForm({{"device_id", "D1"}}));
        QCOMPARE(f.credentials().audioStationToken->sid, QStringLiteral("sid-2"));
    }

    void signInWithoutDidKeepsTheKnownOne()
    {
        auto& f = *m_fixture;
        // Plays an earlier sign-in. The new answer brings no device id, so the session id is
        // replaced while D1 has to survive.
        f.credentials().audioStationToken = AudioStationToken{"old", QStringLiteral("D1")};
        f.dsm.answerDid = false;
        QVERIFY(runTask(f.client().login()));
        QCOMPARE(f.credentials().audioStationToken->did, std::optional<QString>("D1"));
        QCOMPARE(f.credentials().audioStationToken->sid, QStringLiteral("sid-1"));
    }

    void cookiesFromTheSignIn()
    {
        auto& f = *m_fixture;
        // Attributes such as path and HttpOnly are dropped, and what remains is joined as
        // "a=1;b=2;".
        f.dsm.setCookies = QStringList{"a=1; path=/", "b=2; HttpOnly"};
        f.dsm.did = QStringLiteral("X");
        QVERIFY(runTask(f.client().login()));
        QCOMPARE(f.credentials().cookies, std::optional<QString>("a=1;b=2;"));

        runTask(f.client().getGenres());
        // The device id is put in front of the stored cookies when the header is built; it is not
        // part of the stored text.
        QCOMPARE(f.dsm.http().lastRequest().header("cookie"), QByteArray("did=X; a=1;b=2;"));
        // One list entry can hold several cookies separated by line breaks, so three cookies come
        // out of two entries.
        QCOMPARE(cookiesFromSetCookie({"a=1; path=/\nb=2; HttpOnly", "c=3"}), QStringLiteral("a=1;b=2;c=3;"));
    }

    void answerCheck_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("passes");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("data");
        const int server = int(MSExceptionType::serverError);
        QTest::newRow("success") << 200 << QByteArray(R"({"success":true,"data":{}})") << true << 0 << "" << "" << "";
        // Only an explicit false is a refusal; an answer without the field passes.
        QTest::newRow("no success field") << 200 << QByteArray(R"({"data":{}})") << true << 0 << "" << "" << "";
        // Code 403 means two-factor only when the types include otp. The token from the answer is
        // then handed on as the error's data.
        QTest::newRow("two-factor")
            << 200 << QByteArray(R"({"success":false,"error":{"code":403,"errors":{"token":"T","types":[{"type":"otp"}]}}})")
            << false << int(MSExceptionType::twoFactorRequired)
            << msExceptionDefaultCode(MSExceptionType::twoFactorRequired) << "Two-factor authentication required" << "T";
        // Without otp the same code stays an ordinary server error, and the types are joined to
        // form its message.
        QTest::newRow("403 of another type")
            << 200 << QByteArray(R"({"success":false,"error":{"code":403,"errors":{"types":[{"type":"email"},{"type":"x"}]}}})")
            << false << server << "SU_403" << "email,x" << "";
        // The code is the server's number behind "SU_", and a missing errors object gives the
        // fixed message.
        QTest::newRow("119 without errors") << 200 << QByteArray(R"({"success":false,"error":{"code":119}})") << false
                                            << server << "SU_119" << "unknown error" << "";
        QTest::newRow("not JSON") << 200 << QByteArray("<html>gateway</html>") << false
                                  << int(MSExceptionType::responseParseError)
                                  << msExceptionDefaultCode(MSExceptionType::responseParseError)
                                  << "Response parse error" << "";
        // The status is judged as well as the body: only 200 can pass here, even though this body
        // says success.
        QTest::newRow("status 201 counts as a failure") << 201 << QByteArray(R"({"success":true,"error":{"code":7}})")
                                                        << false << server << "SU_7" << "unknown error" << "";
    }
    void answerCheck()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, passes);
        QFETCH(int, type);
        QFETCH(QString, code);
        QFETCH(QString, message);
        QFETCH(QString, data);
        ResponseDecision decision = audioStationCheckResponse(answer(status, body));
        QCOMPARE(decision.isNext(), passes);
        // Rows that pass carry no error, so their remaining columns are only fillers.
        if (passes)
            return;
        QVERIFY(decision.isReject());
        const HttpError& error = decision.error();
        QCOMPARE(error.message(), message);
        QCOMPARE(error.request().url, QUrl("http://127.0.0.1/webapi/song.cgi"));
        const MSErrorInfo info = error.error().value<MSErrorInfo>();
        QCOMPARE(int(info.type), type);
        QCOMPARE(info.code, code);
        QCOMPARE(info.data.toString(), data);
        // Another kind's answers are not this check's business.
        QVERIFY(audioStationCheckResponse(answer(status, body, MusicServerType::jellyfin)).isNext());
    }

    void twoFactorTokenIsHeldForTheCode()
    {
        auto& f = *m_fixture;
        // From here on the fake asks for a code, and the first sign-in has none to send.
        f.dsm.otpCode = QStringLiteral("123456");
        std::optional<MSErrorInfo> refusal;
        try {
            runTask(f.client().login());
        } catch (const HttpError& error) {
            refusal = msErrorInfoOf(error);
        }
        // Also fails when the sign-in did not throw at all.
        QVERIFY(refusal);
        QCOMPARE(refusal->type, MSExceptionType::twoFactorRequired);
        // The token is kept in the credentials between the two attempts, while the client does not
        // count as connected.
        QCOMPARE(f.credentials().token, std::optional<QString>("T"));
        QVERIFY(!f.client().isConnected());

        f.credentials().otpCode = QStringLiteral("123456");
        QVERIFY(runTask(f.client().login()));
        Form expected = signInForm({{"otp_code", "123456"}});
        // The second attempt sends the held token in the password field, with the code appended to
        // the form.
        expected[1].second = QStringLiteral("T");
        QCOMPARE(f.dsm.http().requests(kAuth).last().formItems(), expected);
        // The token is good for this one exchange and is cleared once the sign-in succeeds.
        QVERIFY(!f.credentials().token);
    }

    void reloginRenewsTheSessionIdOfStreams()
    {
        auto& f = *m_fixture;
        f.signIn();
        // Stream URLs carry the session id, so a URL built before the session ends goes stale with
        // it.
        const QString before = f.client().streamUrl("music_1", AudioFormat::origin, std::nullopt, AudioQuality::origin);
        f.dsm.expireSession();

        // A 401 signs in again and repeats the call with the new cookies.
        QCOMPARE(runTask(f.client().getGenres()).size(), 5);
        QCOMPARE(f.tokenExpired, 1);
        // One sign-in by the fixture and one by the renewal: the failed call must not start more.
        QCOMPARE(f.dsm.signIns(), 2);
        QCOMPARE(f.credentials().audioStationToken->sid, f.dsm.currentSid());
        QCOMPARE(f.credentials().cookies, std::optional<QString>("id=sid-2;smid=m2;"));

        const QString after = f.client().streamUrl("music_1", AudioFormat::origin, std::nullopt, AudioQuality::origin);
        QCOMPARE(QUrlQuery(QUrl(after)).queryItemValue("_sid"), f.dsm.currentSid());
        QVERIFY(after != before);
        // Fetched with a separate plain client instead of the service's own, so the session id in
        // the URL has to be enough to get the audio.
        HttpRequestOptions stream;
        stream.url = QUrl(after);
        stream.responseType = ResponseType::bytes;
        const HttpResponse played = runTask(createPlainHttpClient()->send(stream));
        QCOMPARE(played.body, f.dsm.audio);
        // value(0) gives an empty string when there is no cover URL, so the comparison fails
        // instead of reading past the end of the list.
        const QString cover = f.client().coverUrl("music_1", "Album 1", "Artist 1", "", CoverType::song).value(0);
        QCOMPARE(QUrlQuery(QUrl(cover)).queryItemValue("_sid"), f.dsm.currentSid());
    }

    void repeatAfterReloginIsStillChecked()
    {
        auto& f = *m_fixture;
        f.signIn();
        f.dsm.expireSession();
        // The repeat bypasses the interceptors: a refusal in it must still fail the call.
        f.dsm.answerNext("Playlist", "delete", FakeDsm::failure(120));
        // The first attempt is refused with 401 before the queued answer is used.
        QVERIFY_THROWS_EXCEPTION(HttpError, runTask(f.client().deletePlaylist("playlist_personal_normal/1")));
    }

    void secretsStayOutOfLogsAndConsole()
    {
        auto& f = *m_fixture;
        f.dsm.password = QStringLiteral("s3cret-Pass");
        // The fake and the credentials must agree on the password, or signIn() would abort the
        // program.
        f.credentials().password = f.dsm.password;
        // The values are distinctive, so that finding one in a line means a leak and not a chance
        // match.
        f.dsm.did = QStringLiteral("device-77q");
        f.credentials().otpCode = QStringLiteral("918273");
        f.dsm.otpCode = QStringLiteral("918273");
        QStringList lines;
        const ConsoleTraceTap tap([&](const QString& line) { lines << line; });
        LogCapture logs;

        f.signIn();
        // Taken before the session expires, because the renewal below replaces the session id and
        // both must stay hidden.
        const QString firstSid = f.dsm.currentSid();
        f.dsm.expireSession();
        runTask(f.client().getGenres());
        // A stream request with a dead session fails, and its failure is printed.
        HttpRequestOptions dead;
        dead.url = QUrl(f.dsm.baseUrl() + "webapi/AudioStation/stream.cgi?api=SYNO.AudioStation.Stream&version=2"
                        "&method=stream&id=music_1&_sid=" + firstSid);
        // Marks the request as one for Audio Station, so that its answer is checked and the
        // failure reported as for the service's own calls.
        dead.extras = makeRequestExtra(MusicServerType::audioStation);
        QVERIFY_THROWS_EXCEPTION(HttpError, runTask(f.client().httpClient()->send(dead)));

        lines << logs.messages();
        // Without any output the loops below would pass without having checked anything.
        QVERIFY(!lines.isEmpty());
        // "smid=m" is the common start of that cookie for both sessions, m1 and m2, so one entry
        // covers the two.
        const QStringList secrets{f.dsm.password, firstSid, f.dsm.currentSid(), "device-77q", "918273", "smid=m"};
        for (const QString& line : std::as_const(lines))
            for (const QString& secret : secrets)
                QVERIFY2(!line.contains(secret), qPrintable(line));
        // And what any log line would make of a sign-in form or session headers.
        const QString form = QString::fromUtf8(toFormBody(loginBody(f.credentials(), MusicServerType::audioStation)));
        // Masks the text directly, so forms and headers that none of the calls above happened to
        // print are covered as well.
        const QString masked = maskSecrets(form + " set-cookie: id=" + firstSid + " cookie: did=device-77q");
        for (const QString& secret : secrets)
            QVERIFY2(!masked.contains(secret), qPrintable(masked));
    }
};

QTEST_GUILESS_MAIN(TestAudioStationRequests)
#include "tst_audio_station_requests.moc"
