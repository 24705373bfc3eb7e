/*
 * Checks how the client signs in, keeps its token and recovers when the token or the host fails,
 * for Jellyfin and Emby alike. Tests make an unsigned client, sign in through login() or the
 * fixture's signIn(), then provoke a state by expiring tokens, queuing a reply, moving a clock or
 * silencing a host. The outcome is read from the requests the fake recorded, the stored
 * credentials, and the counters for changes and expired tokens. Clearing the recorded requests
 * does not reset the fake's sign-in count, so the two are compared with different starting points.
 */
#include "media_browser_fixture.h"

#include "base/clock.h"
#include "server/errors/console_trace.h"
#include "server/http/http_error.h"
#include "server/jellyfin/emby_credential_payload.h"
#include "support/fake_http_server.h"
#include "support/log_capture.h"
#include "server/errors/server_request_error.h"
#include "support/run_task.h"

#include <QtTest>

using namespace velorin;
using namespace velorin::test;

namespace {

// Compared as a whole header value, so order, spacing and quotes count. Once signed in, the client
// appends the token part to exactly this text.
const QByteArray kIdentity = R"(MediaBrowser Client="Velorin", Device="shufangdiannao", DeviceId="dev123", Version="1.2.0")";

} // namespace

class TestMediaBrowserSignIn : public QObject {
    Q_OBJECT

    ManualClock m_clock;
    // Declared after the clock and therefore destroyed before it: one test gives the client a
    // pointer to m_clock.
    std::unique_ptr<MediaBrowserFixture> m_fixture;

    // Leaves the client signed out, so each test decides when and how the first sign-in happens.
    void make(bool emby) { m_fixture = std::make_unique<MediaBrowserFixture>(emby); }
    // The header of the MediaBrowser identity: Emby's definition has its own.
    static QByteArray identityHeader(bool emby) { return emby ? "X-Emby-Authorization" : "authorization"; }

private slots:
    void cleanup() { verifyAndDrop(m_fixture); }

    void kinds_data() { addKindRows(); }

    void loginStoresTokenForLaterHeaders_data() { kinds_data(); }
    void loginStoresTokenForLaterHeaders()
    {
        QFETCH(bool, emby);
        make(emby);
        auto& f = *m_fixture;
        // Taken before the call, so that the expiry can be measured from it.
        const QDateTime before = QDateTime::currentDateTime();
        QVERIFY(runTask(f.client().login()));

        // Copied now, because getSections() below becomes the newest request.
        const RecordedRequest signIn = f.fake.http().lastRequest();
        QCOMPARE(signIn.method, QByteArray("POST"));
        QCOMPARE(signIn.path, QString("/Users/AuthenticateByName"));
        QCOMPARE(signIn.header(identityHeader(emby)), kIdentity);
        // Emby must get the identity in its own header alone, Jellyfin in the standard one.
        QCOMPARE(signIn.hasHeader("authorization"), !emby);
        QCOMPARE(signIn.json().object(), QJsonObject({{"Username", "ann"}, {"Pw", "pw"}}));
        QCOMPARE(f.credentials().token, std::optional<QString>("tok1"));
        QCOMPARE(f.credentials().userId, std::optional<QString>("u1"));
        QVERIFY(f.client().isConnected());
        QCOMPARE(f.changes, 1);
        QVERIFY(f.client().tokenExpiry());
        // The token is taken to last 1800 seconds from sign-in. Five seconds of slack cover the
        // time the login itself takes.
        QVERIFY(qAbs(before.secsTo(*f.client().tokenExpiry()) - 1800) <= 5);

        // Any request after the login would do: it shows that the stored token now goes out with
        // the identity.
        runTask(f.client().getSections());
        QCOMPARE(f.fake.http().lastRequest().header(identityHeader(emby)), kIdentity + R"(, Token="tok1")");
    }

    void refusedLoginChangesNothing_data() { kinds_data(); }
    void refusedLoginChangesNothing()
    {
        QFETCH(bool, emby);
        make(emby);
        auto& f = *m_fixture;
        // A 204 is no HTTP error, so login() returns false without throwing, and neither the
        // credentials nor the change counter move.
        f.fake.answerNext("POST", "/Users/AuthenticateByName", FakeReply::json("{}", 204));
        QVERIFY(!runTask(f.client().login()));
        QVERIFY(!f.credentials().token);
        QVERIFY(!f.client().isConnected());
        QCOMPARE(f.changes, 0);

        // A 401 at sign-in is a refused password, in the server's words, and never starts a re-login.
        f.credentials().password = "wrong";
        try {
            runTask(f.client().login());
            // QFAIL returns from the test and does not throw, so the handler below cannot swallow
            // it.
            QFAIL("a refused password must fail");
        } catch (const HttpError& error) {
            QCOMPARE(msErrorInfoOf(error).value().type, MSExceptionType::invalidUsernameOrPassword);
            QCOMPARE(error.message(), QStringLiteral("Invalid username or password"));
        }
        QCOMPARE(f.tokenExpired, 0);
        // One request for the 204 and one for the refused password: neither was tried again.
        QCOMPARE(f.fake.http().requestCount(), 2);
        // The refusal was provoked, so the fake's problem list is emptied before cleanup()
        // verifies the fixture.
        f.fake.clearProblems();
    }

    void signInWithoutTokenSendsNone()
    {
        make(false);
        auto& f = *m_fixture;
        // The reply names a user but has no token. That still counts as connected.
        f.fake.answerNext("POST", "/Users/AuthenticateByName",
                          FakeReply::json(R"({"User":{"Id":"u1"}})"));
        QVERIFY(runTask(f.client().login()));
        QVERIFY(f.client().isConnected());
        QVERIFY(!f.credentials().token);
        // A fixed reply for the views, since the request that follows carries no token.
        f.fake.http().route("GET", "/UserViews", FakeReply::json(R"({"Items":[]})"));
        runTask(f.client().getSections());
        // Without a token the header is the bare identity, with no empty token part.
        QCOMPARE(f.fake.http().lastRequest().header("authorization"), kIdentity);
    }

    void unauthorizedReadReloginsOnceAndRetries_data() { kinds_data(); }
    void unauthorizedReadReloginsOnceAndRetries()
    {
        QFETCH(bool, emby);
        make(emby);
        auto& f = *m_fixture;
        f.fake.generateLibrary(3, 1, 1, 0);
        f.signIn();
        // Reads the sections while the token is still good. They are then cached, and the song
        // call below needs no views request that would upset the count of three.
        runTask(f.client().getSections());
        f.fake.expireTokens();
        f.fake.http().clearRequests();

        SongQuery query;
        query.pageSize = 10;
        const PagedResult<Song> songs = runTask(f.client().getSongs(query));
        QCOMPARE(songs.items.size(), 3);
        QCOMPARE(f.tokenExpired, 1);
        // The first sign-in and the one after the 401. The request list was cleared in between,
        // this count was not.
        QCOMPARE(f.fake.signIns(), 2);
        const auto requests = f.fake.http().requests();
        QCOMPARE(requests.size(), 3);  // refused, sign-in on a plain client, repeat
        QCOMPARE(requests.at(1).path, QString("/Users/AuthenticateByName"));
        // The repeat must be built anew with the second token. Sending the old headers again would
        // only earn another 401.
        QCOMPARE(requests.at(2).header(identityHeader(emby)), kIdentity + R"(, Token="tok2")");
    }

    void embyEditsRaise401WithoutRelogin()
    {
        make(true);
        auto& f = *m_fixture;
        f.signIn();
        f.fake.expireTokens();
        f.fake.http().clearRequests();
        // Edits on Emby are not repeated after a 401: the error goes straight to the caller, with
        // one request sent and no token-expired call.
        try {
            runTask(f.client().createPlaylist("Mix"));
            QFAIL("the 401 must reach the caller");
        } catch (const HttpError& error) {
            QCOMPARE(error.status(), 401);
        }
        QCOMPARE(f.tokenExpired, 0);
        QCOMPARE(f.fake.http().requestCount(), 1);

        const QVariantMap payload = embyCredentialPayload(f.client());
        // Just the server type is in the payload, even with a signed-in client whose token was
        // refused.
        QCOMPARE(payload.keys(), QStringList({"type"}));
        QCOMPARE(payload.value("type").toString(), QString("emby"));
    }

    void jellyfinEditsRelogin()
    {
        make(false);
        auto& f = *m_fixture;
        f.signIn();
        f.fake.expireTokens();
        // Unlike on Emby, the 401 is handled inside the call, and the caller sees only the new
        // playlist's id.
        QCOMPARE(runTask(f.client().createPlaylist("Mix")), std::optional<QString>("p1"));
        QCOMPARE(f.tokenExpired, 1);
    }

    void extrasCarryNoCredentials_data() { kinds_data(); }
    void extrasCarryNoCredentials()
    {
        QFETCH(bool, emby);
        make(emby);
        auto& f = *m_fixture;
        f.signIn();
        QStringList seen;
        for (const QVariantMap& extras : {f.client().requestExtra(), embyCredentialPayload(f.client())})
            for (const QString& key : extras.keys())
                seen << key;
        // A list of allowed keys, so any key added to either map fails here until it is allowed on
        // purpose.
        for (const QString& key : seen)
            QVERIFY2(key == "type" || key == "tokenRefresh", qPrintable(key));
    }

    void sectionsPerKind_data()
    {
        QTest::addColumn<bool>("emby");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QStringList>("kept");
        // Both kinds keep music. Beside it Jellyfin keeps books and Emby keeps audiobooks, while
        // films and untyped views are dropped by both.
        QTest::newRow("jellyfin") << false << "/UserViews" << QStringList{"m1", "b1"};
        QTest::newRow("emby") << true << "/Users/u1/Views" << QStringList{"m1", "a1"};
    }
    void sectionsPerKind()
    {
        QFETCH(bool, emby);
        QFETCH(QString, path);
        QFETCH(QStringList, kept);
        make(emby);
        auto& f = *m_fixture;
        f.signIn();
        f.fake.views = QJsonArray{
            QJsonObject{{"Id", "m1"}, {"Name", "Music"}, {"CollectionType", "music"}},
            QJsonObject{{"Id", "v1"}, {"Name", "Films"}, {"CollectionType", "movies"}},
            QJsonObject{{"Id", "a1"}, {"Name", "Audio books"}, {"CollectionType", "audiobooks"}},
            QJsonObject{{"Id", "b1"}, {"Name", "Books"}, {"CollectionType", "books"}},
            QJsonObject{{"Id", "n1"}, {"Name", "Untyped"}},
        };
        const QList<MSSection> sections = runTask(f.client().getSections());
        QStringList keys;
        for (const auto& section : sections)
            keys << section.key;
        QCOMPARE(keys, kept);
        QCOMPARE(f.fake.http().lastRequest().path, path);
        // Emby carries the user id in the path, Jellyfin in the query.
        if (!emby)
            QCOMPARE(f.fake.http().lastRequest().query("userId"), QString("u1"));
        // With nothing selected before, the first kept section becomes the selected one.
        QCOMPARE(f.server->selectedSectionKey, std::optional<QString>("m1"));
        QCOMPARE(f.changes, 1);

        // Cached: no second request unless forced, and answering from the cache keeps it.
        for (int round = 0; round < 2; ++round) {
            QCOMPARE(runTask(f.client().getSections()).size(), kept.size());
            QCOMPARE(f.server->sections->size(), kept.size());
        }
        // The one request is the first getSections(). The two rounds after it added none.
        QCOMPARE(f.fake.http().requestCount(), 1);

        // A selected section the server no longer lists gives way to the first one.
        f.fake.views.removeAt(0);
        // Forced, because the cached list would still hold m1. The selection then moves to the one
        // section left, b1 or a1.
        runTask(f.client().getSections(true));
        QCOMPARE(f.server->selectedSectionKey, std::optional<QString>(kept.at(1)));

        // Without any kept view nothing changes and the callback does not run.
        f.changes = 0;
        f.fake.views = QJsonArray{QJsonObject{{"Id", "v1"}, {"CollectionType", "movies"}}};
        QVERIFY(runTask(f.client().getSections(true)).isEmpty());
        // The caller gets an empty list, but the stored section and the selection stay as they
        // were.
        QCOMPARE(f.server->sections->size(), 1);
        QCOMPARE(f.server->selectedSectionKey, std::optional<QString>(kept.at(1)));
        QCOMPARE(f.changes, 0);
    }

    void pingChecksOrSignsIn()
    {
        make(true);
        auto& f = *m_fixture;
        // No token yet: the check signs in.
        QVERIFY(runTask(f.client().pingHost()));
        QCOMPARE(f.fake.http().lastRequest().path, QString("/Users/AuthenticateByName"));
        // Now there is a valid token, so a ping is enough and no second sign-in is made.
        QVERIFY(runTask(f.client().pingHost()));
        QCOMPARE(f.fake.http().lastRequest().path, QString("/System/Ping"));
        // Probe mode answers without touching the client.
        QVERIFY(runTask(f.client().pingHost(f.fake.baseUrl())));
        // A host that cannot be reached gives false, not an exception.
        QVERIFY(!runTask(f.client().pingHost(QString("http://127.0.0.1:9/"))));
    }

    void pingJudgesExpiryByTheClientClock_data() { kinds_data(); }
    void pingJudgesExpiryByTheClientClock()
    {
        QFETCH(bool, emby);
        make(emby);
        auto& f = *m_fixture;
        // Far in the past: the system clock would call every token stale.
        m_clock.set(ManualClock().now());
        // Set before signing in, so the expiry is reckoned from this clock as well.
        f.client().setClock(&m_clock);
        f.signIn();
        QVERIFY(runTask(f.client().pingHost()));
        QCOMPARE(f.fake.http().lastRequest().path, QString("/System/Ping"));
        QCOMPARE(f.fake.signIns(), 1);
        // 31 minutes are 1860 seconds, just past the token's 1800, so the next check signs in
        // again where the last one only pinged.
        m_clock.advanceMs(31 * 60 * 1000);
        QVERIFY(runTask(f.client().pingHost()));
        QCOMPARE(f.fake.http().lastRequest().path, QString("/Users/AuthenticateByName"));
        QCOMPARE(f.fake.signIns(), 2);
    }

    void loginTimeoutMovesToBackupHost_data() { kinds_data(); }
    void loginTimeoutMovesToBackupHost()
    {
        QFETCH(bool, emby);
        // Connections to it hang instead of being refused, which is what brings about a connect
        // time-out.
        FullBacklogListener unreachable;
        if (!unreachable.isValid())
            QSKIP("cannot make a connection hang on this system");
        MusicServiceManagerOptions options;
        // long enough for the reachable host to connect on a loaded machine
        options.connectTimeoutMs = 1500;
        m_fixture = std::make_unique<MediaBrowserFixture>(emby, options);
        auto& f = *m_fixture;
        QList<bool> lines;
        // Records each host change: false stands for a move away from the main line.
        f.config->onHostChanged = [&lines](const ServerLineChangedEvent& event) { lines << event.isMainLine; };
        // Signed in earlier, then the main line goes silent.
        f.signIn();
        // The hosts are swapped only after signing in, which needs a reachable one. Index 0 is the
        // silent main host, index 1 the fake as backup.
        f.server->hosts = {HostInfo{unreachable.url().toString(), true}, HostInfo{f.fake.baseUrl(), true}};

        QVERIFY(runTask(f.client().login(), 30000));
        QCOMPARE(f.client().hostIndex(), 1);
        QCOMPARE(f.client().currentBaseUrl(), f.fake.baseUrl());
        QVERIFY(f.client().isConnected());
        QCOMPARE(lines, QList<bool>{false});
        // The backup is pinged once and signed in to once. The other sign-in counted below is the
        // one from before the hosts were swapped.
        QCOMPARE(f.fake.http().requests("/System/Ping").size(), 1);
        QCOMPARE(f.fake.signIns(), 2);
        QCOMPARE(f.credentials().token, f.fake.currentToken());

        // With the main host alone the time-out reaches the caller, after one attempt.
        FullBacklogListener unreachableToo;
        f.server->hosts = {HostInfo{unreachableToo.url().toString(), true}};
        // The client still points at index 1, which the new list of one host does not have.
        f.client().setHostIndex(0);
        f.fake.http().clearRequests();
        try {
            runTask(f.client().login(), 15000);
            QFAIL("no error");
        } catch (const HttpError& error) {
            // The kind of error matters: it must arrive as a connect time-out, not as a general
            // failure.
            QCOMPARE(error.kind(), HttpErrorKind::connectTimeout);
        }
        // The fake is no longer among the hosts, so any request here would mean the client still
        // used the old address.
        QCOMPARE(f.fake.http().requestCount(), 0);
        QCOMPARE(f.fake.signIns(), 2);
    }
};

// Runs with a core application and no GUI, which is all that network replies and timers need.
QTEST_GUILESS_MAIN(TestMediaBrowserSignIn)
#include "tst_media_browser_sign_in.moc"
