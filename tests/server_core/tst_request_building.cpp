/*
 * Checks how requests and login bodies are put together for the different server kinds: signed
 * queries, authorization headers and sign-in fields. A test changes the credentials held by the
 * client's server, sends a request through the client and compares what the fake server recorded,
 * or calls the body and header builders directly. The fixture is rebuilt for each test, so changed
 * credentials do not carry over.
 */
#include "fake_music_service.h"

#include "server/auth/crypto_text.h"
#include "server/auth/request_auth.h"
#include "server/errors/answer_checks.h"
#include "server/music_service_manager.h"
#include "support/fake_http_server.h"
#include "support/run_task.h"

#include <QtTest>

using namespace velorin;
using namespace velorin::test;

namespace {

// The smallest envelope that counts as a good answer. Subsonic answers are checked on arrival, so
// a plain "{}" would make the fetch fail before the request could be examined.
const QByteArray kEnvelope =
    R"(<?xml version="1.0"?><subsonic-response xmlns="http://subsonic.org/restapi" status="ok" version="1.16.1"/>)";

} // namespace

class TestRequestBuilding : public QObject {
    Q_OBJECT

    std::unique_ptr<ClientFixture> m_fixture;
    // Points into m_fixture and is valid only between init() and cleanup().
    FakeHttpServer* m_fake = nullptr;

    FakeMusicService& clientOf(MusicServerType kind) { return m_fixture->clientOf(kind); }

private slots:
    void initTestCase() { registerFakeServices(); }

    void init()
    {
        m_fixture = std::make_unique<ClientFixture>();
        m_fake = &m_fixture->fake;
        // Answers whatever no route matches, so tests can fetch made-up paths such as "items".
        m_fake->setDefaultHandler([](const RecordedRequest&) { return FakeReply::json("{}"); });
        m_fake->route("*", "/rest/*", FakeReply::xml(kEnvelope));
    }

    void cleanup() { m_fixture.reset(); }

    // Sends the same call twice to show that the salt is made anew for each request, then switches
    // the same client to legacy sign-in, where the password itself takes the place of salt and
    // token.
    void subsonicSignsEveryQueryAfresh()
    {
        auto& client = clientOf(MusicServerType::subsonic);
        // The value holds an ampersand and a space, so it arrives whole only if it was
        // percent-encoded on the way out.
        const auto response = runTask(client.fetch("rest/getSong", {{"id", "a&b c"}}));
        QVERIFY(response.data.canConvert<SubsonicResponse>());
        runTask(client.fetch("rest/getSong", {{"id", "a&b c"}}));
        QCOMPARE(m_fake->requestCount(), 2);
        const auto first = m_fake->requests().at(0);
        const auto second = m_fake->requests().at(1);
        QCOMPARE(first.path, QStringLiteral("/rest/getSong"));
        // The order counts: the call's own items come first and the sign-in items follow.
        QCOMPARE(first.queryKeys(), (QStringList{"id", "u", "v", "c", "s", "t"}));
        QCOMPARE(first.query("id"), QStringLiteral("a&b c"));
        QCOMPARE(first.query("u"), QStringLiteral("ann"));
        QCOMPARE(first.query("v"), QStringLiteral("1.15.0"));
        QCOMPARE(first.query("c"), QStringLiteral("Velorin"));
        for (const auto& request : {first, second}) {
            QCOMPARE(request.query("s").size(), 6);
            // The token is the MD5 of password and salt joined in that order: with the salt
            // "abc123" it would be md5Hex("pwabc123").
            QCOMPARE(request.query("t"), md5Hex(QStringLiteral("pw") + request.query("s")));
        }
        QVERIFY(first.query("s") != second.query("s"));
        QVERIFY(!first.hasHeader("authorization"));

        // The credentials are changed on a client already in use, and the next request must follow
        // them without a new client.
        currentCredentials(client.server())->legacyAuth = true;
        runTask(client.fetch("rest/ping"));
        const auto legacy = m_fake->lastRequest();
        QCOMPARE(legacy.queryKeys(), (QStringList{"u", "v", "c", "p"}));
        // The password goes out as hex after "enc:": "p" is 0x70 and "w" is 0x77, which gives
        // 7077.
        QCOMPARE(legacy.query("p"), QStringLiteral("enc:7077"));
    }

    void headerKinds_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("withToken");
        // Must be the same type that headerKinds() fetches as HeaderList, because QFETCH compares
        // the column's type with the requested one.
        QTest::addColumn<QList<QPair<QByteArray, QByteArray>>>("expected");
        // This is the form without a token. The Emby row appends the Token part to it, so both
        // rows share one spelling.
        const QByteArray mediaBrowser =
            R"(MediaBrowser Client="Velorin", Device="shufangdiannao", DeviceId="dev123", Version="1.2.0")";
        QTest::newRow("jellyfin") << int(MusicServerType::jellyfin) << false
                                  << HeaderList{{"authorization", mediaBrowser}};
        // under the header Emby's API definition names for it
        QTest::newRow("emby with token") << int(MusicServerType::emby) << true
                                         << HeaderList{{"X-Emby-Authorization", mediaBrowser + R"(, Token="tok")"}};
        // X-Plex-Device carries the device name as UTF-8 bytes, while X-Plex-Device-Name has the
        // Latin form that also appears in the MediaBrowser value.
        const HeaderList plex{{"X-Plex-Client-Identifier", "dev123"},
                              {"X-Plex-Platform", "Windows"},
                              {"X-Plex-Provides", "player"},
                              {"X-Plex-Product", "Velorin"},
                              {"X-Plex-Version", "1.2.0"},
                              {"X-Plex-Device", QStringLiteral("书房电脑").toUtf8()},
                              {"X-Plex-Device-Name", "shufangdiannao"}};
        QTest::newRow("plex") << int(MusicServerType::plex) << false << plex;
        QTest::newRow("plex with token") << int(MusicServerType::plex) << true
                                         << (plex + HeaderList{{"X-Plex-Token", "tok"}});
        // The cookie joins two sources: "did=D1" from the Audio Station token record and "id=abc"
        // from the stored cookies.
        QTest::newRow("audio station") << int(MusicServerType::audioStation) << true
                                       << HeaderList{{"cookie", "did=D1; id=abc"},
                                                     {"content-type", "application/x-www-form-urlencoded"}};
        QTest::newRow("navidrome") << int(MusicServerType::navidrome) << true
                                   << HeaderList{{"x-nd-authorization", "Bearer jwt"}, {"x-nd-client-unique-id", "nid"}};
    }

    void headerKinds()
    {
        QFETCH(int, kind);
        QFETCH(bool, withToken);
        QFETCH(HeaderList, expected);
        auto& client = clientOf(static_cast<MusicServerType>(kind));
        auto credentials = currentCredentials(client.server());
        // Fills the credentials of several kinds at once, so a row also shows that a kind picks
        // only its own: the Emby row must contain "tok" but neither the cookie nor the Navidrome
        // token.
        if (withToken) {
            credentials->token = QStringLiteral("tok");
            credentials->cookies = QStringLiteral("id=abc");
            credentials->audioStationToken = AudioStationToken{"sid", QStringLiteral("D1")};
            credentials->navidromeToken = NavidromeToken{"nid", false, "Ann", "salt", "stok", "jwt", "ann"};
        }
        runTask(client.fetch("items"));
        const auto request = m_fake->lastRequest();
        // Only the expected headers are looked up, as the HTTP client adds others of its own. The
        // exact list is compared further down through currentAuthHeaders().
        for (const auto& [name, value] : expected)
            QCOMPARE(request.header(name), value);
        // These kinds sign by header, so nothing may leak into the query.
        QVERIFY(request.queryKeys().isEmpty());
        // the player and the cover download get the same headers, except for Plex
        const auto headers = currentAuthHeaders(client);
        // The result is optional: for Plex it must be empty, and elsewhere it must equal the
        // expected list, order included.
        if (client.kind() == MusicServerType::plex)
            QVERIFY(!headers);
        else
            QCOMPARE(*headers, expected);
    }

    void navidromeWithoutTokenSendsNoAuthHeader()
    {
        auto& client = clientOf(MusicServerType::navidrome);
        runTask(client.fetch("api/song"));
        // Without a token record both headers are left out altogether, instead of being sent with
        // an empty value.
        QVERIFY(!m_fake->lastRequest().hasHeader("x-nd-authorization"));
        QVERIFY(!m_fake->lastRequest().hasHeader("x-nd-client-unique-id"));
    }

    void navidromeSubsonicApiQuery()
    {
        auto& client = clientOf(MusicServerType::navidrome);
        // The name "nd-ann" differs from the account name "ann" so that the test can tell which of
        // the two ends up in the query.
        currentCredentials(client.server())->navidromeToken = NavidromeToken{"nid", false, "Ann", "salt", "stok", "jwt", "nd-ann"};
        runTask(client.fetch("rest/getGenres", {}, MusicService::AuthPlacement::query));
        const auto request = m_fake->lastRequest();
        // Salt and token are sent as stored in the record. Unlike the Subsonic client, no new salt
        // is made here.
        QCOMPARE(request.queryItems, (QList<QPair<QString, QString>>{
                                         {"u", "nd-ann"}, {"t", "stok"}, {"s", "salt"}, {"f", "json"}, {"v", "1.15.0"}, {"c", "Velorin"}}));
        QVERIFY(!request.hasHeader("x-nd-authorization"));
    }

    void loginBodiesFromCredentials()
    {
        auto& station = clientOf(MusicServerType::audioStation);
        auto credentials = currentCredentials(station.server());
        // A stored token takes the place of the password in "passwd"; without one the body would
        // carry "pw". The one-time code and the device id are set so that their fields appear at
        // the end of the form.
        credentials->token = QStringLiteral("device-token");
        credentials->otpCode = QStringLiteral("123456");
        credentials->audioStationToken = AudioStationToken{"sid", QStringLiteral("D1")};
        const QByteArray form = toFormBody(loginBody(*credentials, MusicServerType::audioStation));
        QCOMPARE(form, QByteArray("account=ann&passwd=device-token&api=SYNO.API.Auth&session=audiostation&version=6"
                                  "&method=login&device_name=shufangdiannao&enable_device_token=yes&otp_code=123456"
                                  "&device_id=D1"));

        auto& plex = clientOf(MusicServerType::plex);
        const QByteArray json = toJsonBody(loginBody(*currentCredentials(plex.server()), MusicServerType::plex));
        // Compares parsed objects, so key order does not matter here, but types do: rememberMe has
        // to be a JSON boolean and not the text "true".
        QCOMPARE(QJsonDocument::fromJson(json).object(),
                 (QJsonObject{{"login", "ann"}, {"password", "pw"}, {"rememberMe", true}}));

        auto& emby = clientOf(MusicServerType::emby);
        QCOMPARE(loginBody(*currentCredentials(emby.server()), MusicServerType::emby),
                 (FieldList{{"Username", "ann"}, {"Pw", "pw"}}));
    }

    void credentialsWithoutAConfigurationAreAProgrammingError()
    {
        // Default credentials belong to no server configuration. Building headers from them is a
        // caller's mistake, so it throws std::logic_error and not a request error that callers
        // might handle as a server failure.
        ServerCredentials loose;
        QVERIFY_THROWS_EXCEPTION(std::logic_error, authHeaders(loose, MusicServerType::emby));
    }
};

QTEST_GUILESS_MAIN(TestRequestBuilding)
#include "tst_request_building.moc"
