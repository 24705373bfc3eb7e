/*
 * Tests the Plex client from the account sign-in to the media server: which requests go out, what
 * ends up in the credentials and the server entry, and how replies are parsed. Each test gets a
 * fresh PlexFixture. Tests that need a connected client call connect first, which empties the
 * request and change counts, so the numbers checked afterwards belong to the test itself. Parsing
 * and the order of connection candidates are tested on the functions directly, without the client.
 */
#include "plex_fixture.h"

#include "base/secret_mask.h"
#include "server/errors/console_trace.h"
#include "server/errors/server_request_error.h"
#include "server/http/http_error.h"
#include "server/plex/plex_resources.h"
#include "server/plex/plex_server_info.h"
#include "server/plex/plex_user.h"
#include "server/signin/save_password.h"
#include "model/read_error.h"
#include "support/log_capture.h"
#include "support/run_task.h"
#include "support/temp_app_folder.h"
#include "settings/secret_box.h"

#include <QJsonDocument>
#include <QtTest>

using namespace velorin;
using namespace velorin::test;

namespace {

// The error a call raised, or none.
std::exception_ptr failureOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (...) {
        // Keeping the exception itself preserves its type, so a test can rethrow it and catch it
        // by class or hand it to msErrorInfoOf.
        return std::current_exception();
    }
    return nullptr;
}

PlexResource resourceOf(bool owned, bool httpsRequired, const QList<PlexConnection>& connections)
{
    PlexResource r;
    r.name = QStringLiteral("R");
    r.owned = owned;
    r.httpsRequired = httpsRequired;
    r.connections = connections;
    return r;
}

// The first flag after the uri marks a local connection, the second a relay. These four differ in
// those flags and in the scheme, which is what the candidate rules look at.
PlexConnection local() { return PlexConnection::make("https", "10.0.0.2", 32400, "https://10-0-0-2.h.plex.direct:32400", true, false, false); }
PlexConnection remote() { return PlexConnection::make("https", "203.0.113.7", 32401, "https://203-0-113-7.h.plex.direct:32401", false, false, false); }
PlexConnection relay() { return PlexConnection::make("https", "198.51.100.9", 8443, "https://198-51-100-9.h.plex.direct:8443", false, true, false); }
PlexConnection plainRemote() { return PlexConnection::make("http", "203.0.113.8", 32400, "http://203.0.113.8:32400", false, false, false); }

} // namespace

class TestPlexAccount : public QObject {
    Q_OBJECT

    std::unique_ptr<PlexFixture> m_fixture;

private slots:
    void init() { m_fixture = std::make_unique<PlexFixture>(); }
    void cleanup() { verifyAndDrop(m_fixture); }

    void firstLoginStoresTokenAndAsksForTheServer()
    {
        auto& f = *m_fixture;
        const std::exception_ptr failure = failureOf([&] { runTask(f.client().login()); });
        QVERIFY(failure);
        // Only HttpError is caught: an exception of another type leaves the test function and
        // fails the test.
        try {
            std::rethrow_exception(failure);
        } catch (const HttpError& error) {
            QCOMPARE(error.message(), QString("Please select the Plex server to connect"));
            QCOMPARE(msErrorInfoOf(error)->type, MSExceptionType::pleaseSelectPlexServer);
            // The error belongs to the request for the resources and not to the sign-in, because
            // the choice can be asked for only once the list has arrived.
            QCOMPARE(error.request().fullUrl().path(), QString("/api/v2/resources"));
        }

        const QList<RecordedRequest> sent = f.account.http().requests();
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent[0].method, QByteArray("POST"));
        QCOMPARE(sent[0].path, QString("/api/v2/users/signin"));
        QCOMPARE(sent[0].body, QByteArray(R"({"login":"ann@example.com","password":"pw","rememberMe":true})"));
        // The sign-in itself carries no token. The request after it already uses the one the
        // sign-in returned.
        QVERIFY(!sent[0].hasHeader("X-Plex-Token"));
        QCOMPARE(sent[1].method, QByteArray("GET"));
        QCOMPARE(sent[1].target, QByteArray("/api/v2/resources?includeHttps=1&includeRelay=1"));
        QCOMPARE(sent[1].header("X-Plex-Token"), QByteArray("acct-tok-1"));
        // Until a server has been chosen, the media server is not contacted at all.
        QCOMPARE(f.media.http().requestCount(), 0);

        QCOMPARE(f.credentials().token, std::optional<QString>("acct-tok-1"));
        QVERIFY(f.credentials().plexUser);
        QCOMPARE(f.credentials().plexUser->country, QString("DE"));
        QCOMPARE(f.credentials().plexUser->homeSize, qint64(2));
        QVERIFY(f.credentials().plexUser->profile && f.credentials().plexUser->profile->autoSelectAudio);
        const QJsonObject user = f.credentials().plexUser->toJson();
        // The JSON form holds milliseconds, so the seconds are multiplied by 1000. The product,
        // 1,600,000,000,000, does not fit into 32 bits, hence the qint64.
        QCOMPARE(user["joinedAt"].toInteger(), qint64(1600000000) * 1000);
        QCOMPARE(user["locale"].toString(), QString());  // given, though empty
        QCOMPARE(user["profile"].toObject()["defaultAudioLanguage"].toString(), QString("de"));
        // The player is dropped; the server becomes the default choice.
        QCOMPARE(f.server->plexResources->size(), 1);
        QCOMPARE(f.server->plexResources->first().name, QString("Home"));
        QCOMPARE(f.server->plexResources->first().connections.size(), 1);
        QCOMPARE(f.server->selectedPlexResourceName, std::optional<QString>("Home"));
        // The token, the user, the resources and the default choice are together reported as one
        // change.
        QCOMPARE(f.changes, 1);

        // The choice made, the connection candidates become the fixed hosts.
        QVERIFY(runTask(f.client().pingHost()));
        const QString port = QString::number(f.media.port());
        // One listed connection yields two hosts, the https form first and the plain http form
        // second. The client ends up on the second, so a candidate that does not work must not end
        // the ping.
        QCOMPARE(f.server->hosts.size(), 2);
        QCOMPARE(f.server->hosts[0].url, "https://127.0.0.1:" + port + "/");
        QCOMPARE(f.server->hosts[1].url, "http://127.0.0.1:" + port + "/");
        QVERIFY(!f.server->hosts[1].canModify);
        QCOMPARE(f.client().currentBaseUrl(), "http://127.0.0.1:" + port + "/");
        QVERIFY(f.client().isConnected());
    }

    void laterLoginOnlyRefreshesTheToken()
    {
        auto& f = *m_fixture;
        f.connect();
        // With a server already chosen, the login returns true where the first one threw. It sends
        // a single request, which carries the old token and brings back a new one, and it does not
        // ask for the resources again.
        QVERIFY(runTask(f.client().login()));
        QCOMPARE(f.account.http().requestCount(), 1);
        QCOMPARE(f.account.http().lastRequest().header("X-Plex-Token"), QByteArray("acct-tok-1"));
        QCOMPARE(f.credentials().token, std::optional<QString>("acct-tok-2"));
        QCOMPARE(f.changes, 1);
    }

    void accountWithoutServer()
    {
        auto& f = *m_fixture;
        // The list holds only a player, which is filtered out. With nothing left to choose, the
        // login returns false and does not throw, and the resources stay unset, but the token it
        // received is kept.
        f.account.resources = {PlexAccountFake::playerResource("Phone")};
        QVERIFY(!runTask(f.client().login()));
        QVERIFY(!f.server->plexResources);
        QVERIFY(!f.server->selectedPlexResourceName);
        QCOMPARE(f.credentials().token, std::optional<QString>("acct-tok-1"));
    }

    void twoFactorCodeIsAskedForThenSent()
    {
        auto& f = *m_fixture;
        f.account.verificationCode = QStringLiteral("123456");
        const auto info = msErrorInfoOf(failureOf([&] { runTask(f.client().login()); }));
        QVERIFY(info);
        QCOMPARE(info->type, MSExceptionType::twoFactorRequired);
        // Being asked for a code is a step of the sign-in and not an expired token, so no re-login
        // notice may be given.
        QCOMPARE(f.tokenExpired, 0);
        QVERIFY(!f.credentials().token);

        // The code is handed over through the credentials. The next login sends it as
        // verificationCode and then gets as far as the choice of a server.
        f.credentials().otpCode = QStringLiteral("123456");
        const auto next = msErrorInfoOf(failureOf([&] { runTask(f.client().login()); }));
        QCOMPARE(next->type, MSExceptionType::pleaseSelectPlexServer);
        QCOMPARE(f.account.http().requests("/api/v2/users/signin").last().json()["verificationCode"].toString(),
                 QString("123456"));
    }

    void aChoiceNoLongerListedStays()
    {
        auto& f = *m_fixture;
        // The account lists Home, but a choice that is already stored is not replaced by the
        // default. It matches no resource, so there are no candidates, the ping answers false and
        // the hosts stay empty.
        f.server->selectedPlexResourceName = QStringLiteral("Gone");
        QVERIFY(failureOf([&] { runTask(f.client().login()); }));
        QCOMPARE(f.server->selectedPlexResourceName, std::optional<QString>("Gone"));
        QVERIFY(!f.client().selectedResourceCandidates());
        QVERIFY(!runTask(f.client().pingHost()));
        QVERIFY(f.server->hosts.isEmpty());
    }

    void accountRepliesAndTheirDefaults()
    {
        const ManualClock clock;
        // Missing attributes take defaults, and the missing join date takes the clock's time.
        // Flags count as set only when written as 1: here guest="true" is read as false, and
        // further down owned="1" is true while httpsRequired="yes" is false.
        const PlexUser bare = parsePlexUser(R"(<user authToken="t" guest="true"/>)", clock);
        QCOMPARE(bare.id, qint64(1));
        QCOMPARE(bare.country, QString("CN"));
        QCOMPARE(bare.locale, QString("zh"));
        QCOMPARE(bare.homeSize, qint64(1));
        QCOMPARE(bare.maxHomeSize, qint64(15));
        QCOMPARE(bare.joinedAt, clock.now());
        QVERIFY(!bare.guest);
        QVERIFY(!bare.profile);
        QVERIFY(bare.toJson()["profile"].isNull());
        // A default stands in for a missing value, not for a malformed one: an id that is no
        // number raises ReadError, as does the port 443x below. JSON text is refused in the same
        // way, since the reply has to be XML.
        QVERIFY_THROWS_EXCEPTION(ReadError, parsePlexUser(R"(<user id="ann"/>)"));
        QVERIFY_THROWS_EXCEPTION(ReadError, parsePlexUser("{\"user\": {\"authToken\": \"t\"}}"));

        // Connections are the children of the first child, whatever it is called.
        const PlexResource resource = parsePlexResource(parseXmlDocument(
            R"(<resource name="N" owned="1" httpsRequired="yes"><Connection protocol="https" address="a" port="32400" uri="secure-a" local="1"/>)"
            R"(<connections><connection address="b"/></connections></resource>)"), clock);
        QVERIFY(resource.owned);
        QVERIFY(!resource.httpsRequired);
        QCOMPARE(resource.createdAt, clock.now());
        // The first child here is the Connection element, which has no children of its own, so the
        // list is empty. The connections element after it is not looked at.
        QCOMPARE(resource.connections.size(), 0);
        const PlexResource nested = parsePlexResource(parseXmlDocument(
            R"(<resource><list><c protocol="https" address="a" port="32400" uri="secure-a" local="1"/></list></resource>)"), clock);
        QCOMPARE(nested.connections.size(), 1);
        // The url is built from the address and the port as plain http, although the protocol
        // attribute says https. The secure address is given separately in uri.
        QCOMPARE(nested.connections[0].url, QString("http://a:32400"));
        QVERIFY(nested.connections[0].local);
        QVERIFY_THROWS_EXCEPTION(ReadError, parsePlexConnection(parseXmlDocument(R"(<c port="443x"/>)")));
    }

    void candidates_data()
    {
        QTest::addColumn<PlexResource>("resource");
        QTest::addColumn<QStringList>("expected");
        // The input lists the remote connection first, and the result puts the local one ahead.
        // The local one yields two candidates, its https uri and an http address made from host
        // and port; the remote one yields its uri only, which makes three.
        QTest::newRow("owned: local first, plain http only there")
            << resourceOf(true, false, {remote(), local()})
            << QStringList{"https://10-0-0-2.h.plex.direct:32400/", "http://10.0.0.2:32400/",
                           "https://203-0-113-7.h.plex.direct:32401/"};
        // The same two connections as above, but the flag removes the local http address, so two
        // candidates remain.
        QTest::newRow("https required: no plain http at all")
            << resourceOf(true, true, {local(), remote()})
            << QStringList{"https://10-0-0-2.h.plex.direct:32400/", "https://203-0-113-7.h.plex.direct:32401/"};
        // For a server owned by someone else the local connection is left out altogether. The
        // relay is given first and still ends up last.
        QTest::newRow("shared: local skipped, remote before relay")
            << resourceOf(false, false, {relay(), local(), remote()})
            << QStringList{"https://203-0-113-7.h.plex.direct:32401/", "https://198-51-100-9.h.plex.direct:8443/"};
        // The resource is owned and does not require https, yet the list stays empty: http is
        // accepted for local connections only.
        QTest::newRow("a remote uri in clear is no candidate") << resourceOf(true, false, {plainRemote()}) << QStringList();
    }
    void candidates()
    {
        QFETCH(PlexResource, resource);
        // QTEST fetches the expected column itself, so only the resource needs a QFETCH.
        QTEST(plexConnectionCandidates(resource), "expected");
    }

    void sectionsKeepMusicAndRepairTheSelection()
    {
        auto& f = *m_fixture;
        f.connect();
        // A key that the server does not list. Reading the sections replaces it with 1, the key of
        // the one music section found, and the sections and the repaired key are reported as one
        // change.
        f.server->selectedSectionKey = QStringLiteral("9");
        const QList<MSSection> sections = runTask(f.client().getSections());
        QCOMPARE(sections.size(), 1);
        QCOMPARE(sections[0].key, QString("1"));
        QCOMPARE(sections[0].scannedAt, QDateTime::fromSecsSinceEpoch(1700004000));
        QCOMPARE(f.server->selectedSectionKey, std::optional<QString>("1"));
        QCOMPARE(f.changes, 1);
        // Both further calls are answered from the stored sections, so the request count below
        // stays at 1.
        QCOMPARE(runTask(f.client().getSections()).size(), 1);
        QCOMPARE(runTask(f.client().getSections()).size(), 1);
        QCOMPARE(f.media.http().requestCount(), 1);

        // Without a music section the stored ones stay.
        f.media.hasMusicSection = false;
        // Passing true asks the server again. The caller gets the new, empty answer, but it does
        // not overwrite the stored sections.
        QVERIFY(runTask(f.client().getSections(true)).isEmpty());
        QCOMPARE(f.server->sections->size(), 1);
    }

    void serverInfo()
    {
        auto& f = *m_fixture;
        f.connect();
        const MusicServerInfo info = runTask(f.client().getServerInfo());
        QCOMPARE(info.type, std::optional<QString>("Plex Media Server"));
        QCOMPARE(info.status, std::optional<QString>("ok"));
        QCOMPARE(info.serverVersion, std::optional<QString>(f.media.version));
        QVERIFY(!info.version);
        // The 40 matches the first argument the fixture gives to generateLibrary. The last request
        // asks for one item only, so the number has to come from the total in the reply and not
        // from counting items.
        QCOMPARE(info.scanStatus->count, std::optional<qint64>(40));
        QVERIFY(!info.scanStatus->scanning);
        QCOMPARE(info.scanStatus->lastScan, std::optional(QDateTime::fromSecsSinceEpoch(1700004000)));
        QCOMPARE(info.plexServerInfo->machineIdentifier, f.media.machineIdentifier);
        QCOMPARE(info.plexServerInfo->ownerFeatures, QStringList({"lyrics", "music-analysis", "webhooks"}));
        QVERIFY(f.server->info && f.server->info->plexServerInfo);
        const QList<RecordedRequest> sent = f.media.http().requests();
        // The order of the three requests is fixed: the section key found by the second one is
        // needed to build the path of the third.
        QCOMPARE(sent.size(), 3);
        QCOMPARE(sent[0].target, QByteArray("/"));
        QCOMPARE(sent[1].path, QString("/library/sections"));
        QCOMPARE(sent[2].target, QByteArray("/library/sections/1/all?type=10&X-Plex-Container-Start=0&X-Plex-Container-Size=1"));
        // The sections change the stored configuration; the status itself does not.
        QCOMPARE(f.changes, 1);
    }

    void agentsSkipTheBuiltInOnesAndAreAskedOnce()
    {
        auto& f = *m_fixture;
        f.connect();
        const QList<PlexAgent> agents = runTask(f.client().getAgents());
        QCOMPARE(agents.size(), 2);
        QCOMPARE(agents[0].identifier, QString("com.plexapp.agents.lastfm"));
        QCOMPARE(agents[1].identifier, QString("com.plexapp.agents.plexmusic"));
        // This request carries the token in the query string itself, so the comparison of the full
        // target covers it too.
        QCOMPARE(f.media.http().lastRequest().target,
                 QByteArray("/system/agents/com.plexapp.agents.none/config/8?X-Plex-Token=acct-tok-1"));
        QCOMPARE(runTask(f.client().getAgents()).size(), 2);
        QCOMPARE(runTask(f.client().getAgents()).size(), 2);
        // Three calls but one request: the first answer is kept and reused.
        QCOMPARE(f.media.http().requestCount(), 1);
    }

    void expiredTokenSignsInAgainAndRepeats()
    {
        auto& f = *m_fixture;
        f.connect();
        // Changing what the media server accepts makes the client's token stale. The new value is
        // the one the account fake hands out at its second sign-in, so the repeated request
        // succeeds.
        f.media.token = QStringLiteral("acct-tok-2");
        QCOMPARE(runTask(f.client().getSections(true)).size(), 1);
        QCOMPARE(f.tokenExpired, 1);
        QCOMPARE(f.credentials().token, std::optional<QString>("acct-tok-2"));
        // connect emptied the log, so this single sign-in is the one set off by the refused
        // request.
        QCOMPARE(f.account.http().requests("/api/v2/users/signin").size(), 1);
        QCOMPARE(f.media.http().lastRequest().header("X-Plex-Token"), QByteArray("acct-tok-2"));
    }

    void passwordChangeCountsTheAccountSignIn()
    {
        auto& f = *m_fixture;
        f.connect();
        int saves = 0;
        QStringList errors;
        SavePasswordHooks hooks;
        hooks.saveConfiguration = [&] { ++saves; };
        hooks.showErrorToast = [&](const QString& text) { errors << text; };
        // The password changes on the account's side only; the stored credentials still hold the
        // old one until a save succeeds.
        f.account.password = QStringLiteral("new secret");
        // A password the account refuses leaves the stored one as it was and shows one message. It
        // must not save either: the count of 1 checked at the end belongs to the accepted password
        // alone.
        QVERIFY(!runTask(savePassword(f.server, QStringLiteral("typo"), hooks)));
        QCOMPARE(f.credentials().password, QString("pw"));
        QCOMPARE(errors.size(), 1);
        QVERIFY(runTask(savePassword(f.server, QStringLiteral("new secret"), hooks)));
        QCOMPARE(f.credentials().password, QString("new secret"));
        QCOMPARE(saves, 1);
        // The server keeps its hosts and choice; the copy's sign-in changed none of it.
        QCOMPARE(f.server->selectedPlexResourceName, std::optional<QString>("Home"));
        QCOMPARE(f.server->hosts.size(), 2);
    }

    void tokenNeverInTheClear()
    {
        auto& f = *m_fixture;
        TempAppFolder folder;
        SecretBox::instance().openWithKeyFile();
        // The guard closes the box even when a failing check returns early. Being declared after
        // the folder, it runs before the folder is removed.
        const auto closeBox = qScopeGuard([] { SecretBox::instance().close(); });
        LogCapture logs;
        QStringList console;
        // The log capture and the console tap are set up before connect, so that whatever the
        // sign-in itself writes is searched as well.
        ConsoleTraceTap tap([&](const QString& line) { console << line; });
        f.connect();
        // A failing request and a lyric stream failure are both reported.
        f.media.http().enqueue(FakeReply::withStatus(500, "boom"));
        QVERIFY(failureOf([&] { runTask(f.client().getSections(true)); }));
        LyricsQuery query;
        query.mediaSourceId = QStringLiteral("/library/parts/1/file.flac,77");
        // A failure to get lyrics does not reach the caller as an exception; the answer is simply
        // an empty list.
        QVERIFY(runTask(f.client().getLyrics(query)).isEmpty());
        // Without this line the search of the console further down would pass on an empty list and
        // prove nothing.
        QVERIFY(!console.isEmpty());

        const QString token = *f.credentials().token;
        const QString stored = QString::fromUtf8(QJsonDocument(f.config->toJson(JsonForm::stored)).toJson());
        QVERIFY(!stored.contains(token));
        // The chosen server comes with a token of its own, separate from the account's, and it
        // must not appear in the stored form either.
        QVERIFY(!stored.contains(QLatin1String("res-token-Home")));
        QVERIFY(!logs.dump().contains(token));
        QVERIFY(!console.join('\n').contains(token));
        // The stream url does contain the token, so it has to go through maskSecrets before it is
        // written anywhere. The first check makes sure the second one has something to mask.
        const QString url = f.client().streamUrl("1", AudioFormat::origin, f.media.partKeyOf(1), AudioQuality::origin);
        QVERIFY(url.contains(token));
        QVERIFY(!maskSecrets(url).contains(token));
    }
};

QTEST_GUILESS_MAIN(TestPlexAccount)
#include "tst_plex_account.moc"
