/*
 * Drives signing in from the typed address to a registered server. signIn either finds several
 * candidate addresses and stops at selectHost, or makes a client, logs in and maps the outcome to
 * a LoginState; loginWithHost, retryWithCode and retryConnection continue from a stopped state
 * with the same model. Scripted clients supply the login and ping answers, and StateTrail and
 * LogCapture record the path taken. The tests then check the model, the configuration, the
 * settings and shared state such as the last connection time.
 */
#include "signin_fixture.h"

#include "base/network_state.h"
#include "model/app_localizations.h"
#include "server/config/music_service_config.h"
#include "server/config/server_config_list.h"
#include "server/signin/candidate_login_urls.h"
#include "server/signin/sign_in.h"
#include "server/sync/library_sync_service.h"
#include "settings/global_settings.h"
#include "settings/settings_store.h"
#include "support/log_capture.h"
#include "support/run_task.h"

#include <QDateTime>
#include <QtTest>

using namespace velorin;
using namespace velorin::test;

// These declarations allow the types, including the optional text, to be used as columns of test
// data.
Q_DECLARE_METATYPE(velorin::MusicServerType)
Q_DECLARE_METATYPE(velorin::LoginState)
Q_DECLARE_METATYPE(velorin::HomeSuggestionType)
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(velorin::test::Outcome)

namespace {

// Fills only address, user and password. Audio Station reads addressOrId instead, so its tests set
// that field themselves.
SignInArgs typed(const QString& address, const QString& user = QStringLiteral("ann"),
                 const QString& password = QStringLiteral("pw"))
{
    SignInArgs args;
    args.address = address;
    args.username = user;
    args.password = password;
    return args;
}

QStringList texts(const QList<QUrl>& urls)
{
    QStringList out;
    for (const QUrl& url : urls)
        out << url.toString();
    return out;
}

} // namespace

class TestSignIn : public QObject {
    Q_OBJECT

private slots:
    // failuresMapToStates has a row that switches to Chinese; English is restored here before each
    // row because messages are compared word for word.
    void init() { setAppLocale(QLocale(QStringLiteral("en"))); }

    void candidates_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<MusicServerType>("kind");
        QTest::addColumn<QStringList>("expected");
        // Without a scheme or port the order is http plain, http with the kind's port, https
        // plain, https with the kind's port. Subsonic's https port is 443, the scheme's default,
        // so the fourth form would repeat the third and is left out.
        QTest::newRow("bare ip, subsonic: https on 443 needs no second form")
            << "192.168.1.5" << MusicServerType::subsonic
            << QStringList{"http://192.168.1.5", "http://192.168.1.5:4040", "https://192.168.1.5"};
        // Jellyfin uses 8096 for http and 8920 for https, neither a default of its scheme, so all
        // four forms remain.
        QTest::newRow("name, jellyfin: both schemes get their port")
            << "music.lan" << MusicServerType::jellyfin
            << QStringList{"http://music.lan", "http://music.lan:8096", "https://music.lan", "https://music.lan:8920"};
        QTest::newRow("path kept behind the added port")
            << "192.168.1.5/music" << MusicServerType::audioStation
            << QStringList{"http://192.168.1.5/music", "http://192.168.1.5:5000/music", "https://192.168.1.5/music",
                           "https://192.168.1.5:5001/music"};
        // A typed port is kept for both schemes, leaving only the choice between http and https.
        QTest::newRow("port given: no other port")
            << "nas:8080" << MusicServerType::emby << QStringList{"http://nas:8080", "https://nas:8080"};
        // With both parts given nothing is left to choose, and signIn can go on without asking for
        // a host.
        QTest::newRow("scheme and port: one candidate")
            << "http://127.0.0.1:4533" << MusicServerType::navidrome << QStringList{"http://127.0.0.1:4533"};
        // A typed scheme rules out the other one, so only the plain form and the form with the
        // kind's https port are offered.
        QTest::newRow("https scheme only: plex port added")
            << "https://plex.lan" << MusicServerType::plex << QStringList{"https://plex.lan", "https://plex.lan:8443"};
        QTest::newRow("empty text: none") << "" << MusicServerType::subsonic << QStringList{};
        // A test for the leading letters http would take this host for an address with a scheme.
        // Only a real scheme may narrow the list.
        QTest::newRow("host named http...: no scheme, so both forms")
            << "httpd.lan" << MusicServerType::subsonic
            << QStringList{"http://httpd.lan", "http://httpd.lan:4040", "https://httpd.lan"};
        // The scheme is recognised in any case and comes out in lower case. One candidate is left,
        // as https on 443 adds no second form for Subsonic.
        QTest::newRow("upper-case scheme is a scheme")
            << "HTTPS://music.lan" << MusicServerType::subsonic << QStringList{"https://music.lan"};
        QTest::newRow("mixed-case http scheme with port")
            << "Http://music.lan:4533" << MusicServerType::navidrome << QStringList{"http://music.lan:4533"};
    }
    void candidates()
    {
        QFETCH(QString, text);
        QFETCH(MusicServerType, kind);
        QFETCH(QStringList, expected);
        // The order is compared as well, because loginWithHost picks a candidate by its index.
        QCOMPARE(texts(candidateLoginUrls(text, kind)), expected);
    }

    void normalizeBaseUrl_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no scheme, no slash") << "127.0.0.1:4040" << "http://127.0.0.1:4040/";
        QTest::newRow("already normal") << "https://a.lan/" << "https://a.lan/";
        // The slash goes after the path, so paths appended later stay below /music/.
        QTest::newRow("path without slash") << "http://a.lan/music" << "http://a.lan/music/";
        QTest::newRow("host named http...") << "httpbox.lan:4040" << "http://httpbox.lan:4040/";
    }
    void normalizeBaseUrl()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        LogCapture logs;
        // Written with its namespace because the test method hides the function of the same name.
        QCOMPARE(velorin::normalizeBaseUrl(text), expected);
        QVERIFY2(logs.contains(QStringLiteral("组装访问地址：") + expected), qPrintable(logs.dump()));
    }

    void backToIdleRunsOnlyWhenLeavingAnotherState()
    {
        SignInFixture fixture;
        SignInModel model(fixture.manager.get());
        int backToIdle = 0;
        model.onBackToIdle = [&] { ++backToIdle; };
        StateTrail trail(model);
        // Setting idle on an idle model still signals changed, but the callback for returning to
        // idle must stay quiet.
        model.setLoginState(LoginState::idle);
        QCOMPARE(backToIdle, 0);
        model.setLoginState(LoginState::fail, QStringLiteral("x"));
        QCOMPARE(model.message(), std::optional<QString>(QStringLiteral("x")));
        model.setLoginState(LoginState::idle);
        QCOMPARE(backToIdle, 1);
        // Going back to idle without a text clears the message of the earlier failure.
        QCOMPARE(model.message(), std::nullopt);
        // The first idle is in the trail although the state did not change, so listeners must cope
        // with repeated states.
        QCOMPARE(trail.states, (QList<LoginState>{LoginState::idle, LoginState::fail, LoginState::idle}));
    }

    void withoutKindNothingHappens()
    {
        SignInFixture fixture;
        SignInModel model(fixture.manager.get());
        StateTrail trail(model);
        // No serverType is set, so signIn returns before it reports loading or makes a client.
        runTask(signIn(model, typed(QStringLiteral("http://127.0.0.1:4040"))));
        QVERIFY(trail.states.isEmpty());
        QVERIFY(!model.client);
    }

    void bareAddressAsksForAHostThenSignsInWithIt()
    {
        SignInFixture fixture;
        SignInModel model(fixture.manager.get());
        model.serverType = MusicServerType::subsonic;
        StateTrail trail(model);
        // Three candidates come out of this address, so signIn stores them with the typed name and
        // password and waits for a choice.
        runTask(signIn(model, typed(QStringLiteral("192.168.1.5"), QStringLiteral("ann"), QStringLiteral("s3cret"))));
        QCOMPARE(trail.states, (QList<LoginState>{LoginState::loading, LoginState::selectHost}));
        QCOMPARE(model.candidateUrls,
                 (QStringList{"http://192.168.1.5", "http://192.168.1.5:4040", "https://192.168.1.5"}));
        QCOMPARE(model.username, std::optional<QString>(QStringLiteral("ann")));
        QCOMPARE(model.password, std::optional<QString>(QStringLiteral("s3cret")));
        QVERIFY2(!model.client, "no client may be made before an address is picked");

        runTask(loginWithHost(model, 1));
        QCOMPARE(model.loginState(), LoginState::success);
        // Only the chosen address is stored, with its final slash added; the other two candidates
        // are dropped.
        QCOMPARE(model.server->hosts.size(), 1);
        QCOMPARE(model.server->hosts.first().url, QStringLiteral("http://192.168.1.5:4040/"));
        // An address the user entered remains editable.
        QVERIFY(model.server->hosts.first().canModify);
        const auto credentials = currentCredentials(*model.server);
        QCOMPARE(credentials->username, QStringLiteral("ann"));
        QCOMPARE(credentials->password, QStringLiteral("s3cret"));
    }

    void noUsableAddressFails()
    {
        SignInFixture fixture;
        SignInModel model(fixture.manager.get());
        model.serverType = MusicServerType::navidrome;
        LogCapture logs;
        // Empty text yields no candidates, so the attempt fails before any login. The model gets
        // no message, and the reason appears only in the log.
        runTask(signIn(model, typed(QString())));
        QCOMPARE(model.loginState(), LoginState::fail);
        QCOMPARE(model.message(), std::nullopt);
        QVERIFY(logs.contains(QStringLiteral("未找到可用的访问地址")));
        QVERIFY(fixture.config->servers().empty());
    }

    void successRegistersTheServerAsCurrent()
    {
        SignInFixture fixture;
        auto bob = std::make_shared<ServerCredentials>();
        bob->username = QStringLiteral("bob");
        auto other = ServerConfig::create(MusicServerType::jellyfin, {HostInfo{"http://127.0.0.1:1/", true}}, {bob});
        // Another server is registered first, so that becoming current is a real change and not
        // just the result of being the only one.
        addServer(*fixture.config, other);
        fixture.configChanges = 0;
        // Both values are set beforehand so that the checks below can see the sign-in clear them;
        // left empty, they would pass without proving it.
        NetworkState::instance().lastConnectionTime = QDateTime::currentDateTime();
        librarySyncService().syncId = QStringLiteral("abcdefghij");

        SignInModel model(fixture.manager.get());
        model.serverType = MusicServerType::subsonic;
        StateTrail trail(model);
        LogCapture logs;
        // A new server id is the time in milliseconds, so the time is taken on both sides of the
        // sign-in to bound it.
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        runTask(signIn(model, typed(QStringLiteral("http://127.0.0.1:4040"))));
        const qint64 after = QDateTime::currentMSecsSinceEpoch();

        QCOMPARE(trail.states, (QList<LoginState>{LoginState::loading, LoginState::success}));
        QCOMPARE(model.server->hosts.first().url, QStringLiteral("http://127.0.0.1:4040/"));
        QVERIFY(logs.contains(QStringLiteral("组装访问地址：http://127.0.0.1:4040/")));
        const qint64 id = model.server->id().toLongLong();
        // An id that is not a number would parse as 0 and fail the lower bound. The upper bound
        // allows 5 ms more than the end time.
        QVERIFY2(id >= before && id <= after + 5, qPrintable(model.server->id()));
        QCOMPARE(fixture.config->currentServerId, std::optional<QString>(model.server->id()));
        // The manager must use the very client that logged in, not a second one made for the same
        // server.
        QCOMPARE(fixture.manager->currentMusicServer(), model.client);
        // Registering the server and making it current count as one reported change.
        QCOMPARE(fixture.configChanges, 1);
        QCOMPARE(model.server->configuration(), fixture.config.get());
        // The last connection time and the sync id describe the server used before, so they must
        // not carry over to the new one.
        QVERIFY(!NetworkState::instance().lastConnectionTime);
        QVERIFY(!librarySyncService().syncId);
        const int start = logs.indexOf(QStringLiteral("登录成功，正在初始化音乐库"));
        QVERIFY2(start >= 0, qPrintable(logs.dump()));
        // The search starts at the first message, so the completion line has to come after the
        // login line.
        QVERIFY(logs.indexOf(QStringLiteral("初始化完成"), start) > start);
    }

    // Offered a library left on this computer, the next server of that kind takes the
    // library's id, so its songs are used again; another kind, or an id in use, gets its own.
    void aServerTakesUpTheLibraryLeftBehind_data()
    {
        // The kind is passed as an int and cast back when it is given to the model.
        QTest::addColumn<int>("adoptedKind");
        QTest::addColumn<QString>("adoptedId");
        QTest::addColumn<bool>("takesIt");
        QTest::newRow("same kind") << int(MusicServerType::subsonic) << QStringLiteral("1700000000000") << true;
        QTest::newRow("another kind") << int(MusicServerType::jellyfin) << QStringLiteral("1700000000000") << false;
        // The kind fits the sign-in, but the id belongs to the Jellyfin server set up below, so
        // only the id being in use can prevent the adoption.
        QTest::newRow("an id a configured server holds") << int(MusicServerType::subsonic) << QStringLiteral("taken") << false;
    }
    void aServerTakesUpTheLibraryLeftBehind()
    {
        QFETCH(int, adoptedKind);
        QFETCH(QString, adoptedId);
        QFETCH(bool, takesIt);
        SignInFixture fixture;
        auto bob = std::make_shared<ServerCredentials>();
        bob->username = QStringLiteral("bob");
        ServerConfig::Options options;
        options.id = QStringLiteral("taken");
        addServer(*fixture.config, ServerConfig::create(MusicServerType::jellyfin, {HostInfo{"http://127.0.0.1:1/", true}}, {bob}, options));

        SignInModel model(fixture.manager.get());
        model.serverType = MusicServerType::subsonic;
        // The offer consists of an id and a kind. The server made by the sign-in takes the id only
        // when the kind matches and no configured server holds it.
        model.adoptedServerId = adoptedId;
        model.adoptedKind = MusicServerType(adoptedKind);
        runTask(signIn(model, typed(QStringLiteral("http://127.0.0.1:4040"))));
        QCOMPARE(model.loginState(), LoginState::success);
        // Compares two yes-or-no values, so the rows that expect a refusal also fail if the id is
        // taken anyway.
        QCOMPARE(model.server->id() == adoptedId, takesIt);
        QVERIFY(fixture.config->server(model.server->id()));
        // The earlier server must still be found under its id with its own kind, which shows that
        // it was not replaced.
        QCOMPARE(fixture.config->server(QStringLiteral("taken"))->serverType, MusicServerType::jellyfin);
    }

    void settingsFollowTheKind_data()
    {
        QTest::addColumn<MusicServerType>("kind");
        QTest::addColumn<bool>("directMode");
        QTest::addColumn<bool>("transformKept");
        QTest::addColumn<HomeSuggestionType>("suggestion");
        QTest::addColumn<bool>("incremental");
        // Start: transcoding opus, a 7 GB cache, album suggestions for the emby row, incremental sync off.
        QTest::newRow("subsonic direct") << MusicServerType::subsonic << true << true << HomeSuggestionType::album << false;
        // For Subsonic the suggestion depends on directMode: album in the row above, song here.
        // Navidrome and Emby get song even in direct mode.
        QTest::newRow("subsonic library") << MusicServerType::subsonic << false << true << HomeSuggestionType::song << false;
        QTest::newRow("navidrome direct") << MusicServerType::navidrome << true << true << HomeSuggestionType::song << true;
        QTest::newRow("emby direct") << MusicServerType::emby << true << true << HomeSuggestionType::song << true;
        QTest::newRow("jellyfin") << MusicServerType::jellyfin << false << true << HomeSuggestionType::song << true;
        // Audio Station and Plex lose the download limit chosen before, while the other kinds keep
        // it.
        QTest::newRow("audio station") << MusicServerType::audioStation << false << false << HomeSuggestionType::song << false;
        QTest::newRow("plex") << MusicServerType::plex << false << false << HomeSuggestionType::song << true;
    }
    void settingsFollowTheKind()
    {
        QFETCH(MusicServerType, kind);
        QFETCH(bool, directMode);
        QFETCH(bool, transformKept);
        QFETCH(HomeSuggestionType, suggestion);
        QFETCH(bool, incremental);
        SignInFixture fixture;
        GlobalSettings& settings = GlobalSettings::instance();
        settings.transform.transcodeFormats = AudioFormat::opus;
        // The value 7 has to differ from the default limit, or the rows that expect a reset could
        // not be told from those that keep it.
        settings.transform.downloadLimit = 7;
        // Starts from the opposite of the expected value, so the check passes only if the sign-in
        // really sets it.
        settings.dataFetch.incrementalSync = !incremental;
        // Emby starts with album and must end with song, which shows that an existing choice is
        // overwritten.
        if (kind == MusicServerType::emby)
            settings.personalization.homeSuggestionType = HomeSuggestionType::album;

        SignInModel model(fixture.manager.get());
        model.serverType = kind;
        model.directMode = directMode;
        SignInArgs args = typed(QStringLiteral("http://127.0.0.1:8096"));
        // Audio Station takes its address from addressOrId; for the other kinds that field stays
        // empty and args.address is used.
        args.addressOrId = kind == MusicServerType::audioStation ? QStringLiteral("http://127.0.0.1:5000") : QString();
        runTask(signIn(model, args));
        QCOMPARE(model.loginState(), LoginState::success);

        // The opus setting gives way to mp3 for each kind in the table, whether or not the
        // download limit is kept.
        QCOMPARE(settings.transform.transcodeFormats, AudioFormat::mp3);
        QCOMPARE(settings.transform.downloadLimit, transformKept ? 7 : TransformSettings{}.downloadLimit);
        QCOMPARE(settings.personalization.homeSuggestionType, suggestion);
        QCOMPARE(settings.dataFetch.incrementalSync, incremental);
        // What the page shows after a restart is what was stored.
        const auto stored = readJsonSetting<DataFetchSettings>(QStringLiteral("data_fetch_settings"),
                                                               [](const QJsonObject& o) { return DataFetchSettings::fromJson(o); });
        QVERIFY(stored);
        // Reads the setting back from the store, since a change made only in memory would pass the
        // check above and be lost on restart.
        QCOMPARE(stored->incrementalSync, incremental);
    }

    void failuresMapToStates_data()
    {
        QTest::addColumn<Outcome>("outcome");
        QTest::addColumn<LoginState>("state");
        QTest::addColumn<std::optional<QString>>("message");
        QTest::addColumn<QString>("locale");
        // A login that simply answers false gives no reason, so the message stays empty instead of
        // being invented.
        QTest::newRow("login answers false") << Outcome::refused() << LoginState::fail << std::optional<QString>() << QString();
        // in the server's words, with no secret in them
        QTest::newRow("invalid password") << Outcome::server(MSExceptionType::invalidUsernameOrPassword) << LoginState::fail
                                          << std::optional<QString>("refused at http://127.0.0.1:9/rest/ping?p=***") << QString();
        // For this case and the next the message is a text of the app, not the words of the server
        // as in the row above.
        QTest::newRow("insufficient permissions") << Outcome::server(MSExceptionType::insufficientPermissions)
                                                  << LoginState::fail << std::optional<QString>("Insufficient permissions") << QString();
        QTest::newRow("client too old") << Outcome::server(MSExceptionType::clientVersionTooLow) << LoginState::fail
                                        << std::optional<QString>("Client version too low") << QString();
        // Being asked for a server or a code is not a failure: the model moves to a state that
        // waits for the user, without a message.
        QTest::newRow("plex server choice") << Outcome::server(MSExceptionType::pleaseSelectPlexServer)
                                            << LoginState::selectPlexServer << std::optional<QString>() << QString();
        QTest::newRow("two-factor") << Outcome::server(MSExceptionType::twoFactorRequired) << LoginState::otp
                                    << std::optional<QString>() << QString();
        // no server at that address: told by the address tried, without its query, the network's words below
        QTest::newRow("nothing listens") << Outcome::request(QStringLiteral("Connection refused")) << LoginState::fail
                                         << std::optional<QString>("Could not reach the server at\nhttp://127.0.0.1:9\nConnection refused") << QString();
        // Only the app's own sentence is translated; the address and the network's words stay as
        // they are.
        QTest::newRow("nothing listens, zh") << Outcome::request(QStringLiteral("Connection refused")) << LoginState::fail
                                             << std::optional<QString>(QStringLiteral("无法连接到此地址的服务器：\nhttp://127.0.0.1:9\nConnection refused"))
                                             << QStringLiteral("zh");
        // A connection that timed out is reported like a refused one, as in both cases no server
        // was reached.
        QTest::newRow("no connection in time")
            << Outcome::request(QStringLiteral("Connection timed out"), HttpErrorKind::connectTimeout) << LoginState::fail
            << std::optional<QString>("Could not reach the server at\nhttp://127.0.0.1:9\nConnection timed out") << QString();
        // Status 502 means that something answered, so the text about an unreachable server would
        // be wrong and only the answer's own words are shown.
        QTest::newRow("an answer of an error status")
            << Outcome::request(QStringLiteral("Bad gateway"), HttpErrorKind::badResponse, 502) << LoginState::fail
            << std::optional<QString>("Bad gateway") << QString();
        // An error of no known sort ends in fail without a message.
        QTest::newRow("other error") << Outcome::broken() << LoginState::fail << std::optional<QString>() << QString();
    }
    void failuresMapToStates()
    {
        QFETCH(Outcome, outcome);
        QFETCH(LoginState, state);
        QFETCH(std::optional<QString>, message);
        QFETCH(QString, locale);
        if (!locale.isEmpty())
            setAppLocale(QLocale(locale));
        SignInFixture fixture;
        // The outcome is copied into the script, which keeps its own value for whenever a client
        // is made.
        scriptForNewClients() = [outcome](ScriptedMusicService& client) { client.logins = {outcome}; };
        SignInModel model(fixture.manager.get());
        model.serverType = MusicServerType::subsonic;
        LogCapture logs;
        runTask(signIn(model, typed(QStringLiteral("http://127.0.0.1:4040"))));
        QCOMPARE(model.loginState(), state);
        QCOMPARE(model.message(), message);
        // Neither the server nor a current id may be left behind, including when the model only
        // waits for a code or a server choice.
        QVERIFY2(fixture.config->servers().empty(), "a failed attempt stores nothing");
        QVERIFY(!fixture.config->currentServerId);
        if (outcome.result) {
            const QStringList errors = logs.messages(LogLevel::error);
            QVERIFY2(!errors.isEmpty() && errors.first().startsWith(QStringLiteral("登录失败：")), qPrintable(logs.dump()));
            // The whole log is searched here and below, not just the error line, so the secret
            // must not leak through another message either.
            QVERIFY2(!logs.dump().contains(QStringLiteral("secret-token")), qPrintable(logs.dump()));
            QVERIFY2(!logs.dump().contains(QStringLiteral("736563726574")), qPrintable(logs.dump()));
        }
    }

    void oneTimeCodeRetryReusesTheClient_data()
    {
        QTest::addColumn<Outcome>("second");
        QTest::addColumn<LoginState>("state");
        QTest::addColumn<std::optional<QString>>("message");
        QTest::newRow("code accepted") << Outcome::ok() << LoginState::success << std::optional<QString>();
        // A second request for a code, after one was sent, is a failure with a message and does
        // not reopen the code state.
        QTest::newRow("asked again") << Outcome::server(MSExceptionType::twoFactorRequired) << LoginState::fail
                                     << std::optional<QString>("Two-factor authentication required");
    }
    void oneTimeCodeRetryReusesTheClient()
    {
        QFETCH(Outcome, second);
        QFETCH(LoginState, state);
        QFETCH(std::optional<QString>, message);
        SignInFixture fixture;
        scriptForNewClients() = [second](ScriptedMusicService& client) {
            // Answers are used in order: the first login asks for a code, the retry gets the
            // outcome of the row.
            client.logins = {Outcome::server(MSExceptionType::twoFactorRequired), second};
        };
        SignInModel model(fixture.manager.get());
        model.serverType = MusicServerType::plex;
        // Plex signs in with an empty address, where Navidrome fails for lack of candidates.
        runTask(signIn(model, typed(QString())));
        QCOMPARE(model.loginState(), LoginState::otp);
        // Client and server id are remembered to show that the retry continues the same attempt
        // instead of starting a new one.
        const auto client = model.client;
        const QString serverId = model.server->id();
        QVERIFY2(model.server->hosts.isEmpty(), "Plex starts without a host");

        OneTimeCodeDialog dialog(model);
        dialog.code = QStringLiteral("123456");
        // Records busy at each changed signal. A retry must signal exactly twice, true at the
        // start and false at the end, also when the code is refused.
        QList<bool> busyMarks;
        connect(&dialog, &OneTimeCodeDialog::changed, this, [&] { busyMarks << dialog.busy; });
        runTask(retryWithCode(dialog));
        QCOMPARE(model.loginState(), state);
        QCOMPARE(model.message(), message);
        QCOMPARE(model.client, client);
        QCOMPARE(model.server->id(), serverId);
        QCOMPARE(scripted(client).loginCalls, 2);
        // The code typed in the dialog has to be in place when the second login runs.
        QCOMPARE(scripted(client).otpCodesSeen.last(), std::optional<QString>(QStringLiteral("123456")));
        QCOMPARE(busyMarks, (QList<bool>{true, false}));
    }

    void busyCodeDialogDoesNotRetry()
    {
        SignInFixture fixture;
        scriptForNewClients() = [](ScriptedMusicService& client) {
            client.logins = {Outcome::server(MSExceptionType::twoFactorRequired)};
        };
        SignInModel model(fixture.manager.get());
        model.serverType = MusicServerType::plex;
        runTask(signIn(model, typed(QString())));
        OneTimeCodeDialog dialog(model);
        // Stands for a retry already under way. The next call must return at once, so the client
        // still counts only the first login.
        dialog.busy = true;
        runTask(retryWithCode(dialog));
        QCOMPARE(scripted(model.client).loginCalls, 1);
        QCOMPARE(model.loginState(), LoginState::otp);
    }

    void plexServerChoiceThenContinue()
    {
        SignInFixture fixture;
        scriptForNewClients() = [](ScriptedMusicService& client) {
            // The login stops for a server choice, and the ping is scripted to fail so that the
            // first retry cannot succeed.
            client.logins = {Outcome::server(MSExceptionType::pleaseSelectPlexServer)};
            client.ping = Outcome::refused();
        };
        SignInModel model(fixture.manager.get());
        model.serverType = MusicServerType::plex;
        runTask(signIn(model, typed(QString())));
        QCOMPARE(model.loginState(), LoginState::selectPlexServer);

        PlexServerPicker picker(model);
        // Continuing from the picker tests the connection with a ping. When that fails the picker
        // shows an error and is free again, the model stays in selectPlexServer and nothing is
        // registered.
        runTask(retryConnection(picker));
        QVERIFY(picker.error);
        QVERIFY(!picker.busy);
        QCOMPARE(model.loginState(), LoginState::selectPlexServer);
        QVERIFY(fixture.config->servers().empty());

        // Choosing a resource stores its name on the server and clears the error of the earlier
        // try.
        picker.selectResource(QStringLiteral("Living room"));
        QVERIFY(!picker.error);
        QCOMPARE(model.server->selectedPlexResourceName, std::optional<QString>(QStringLiteral("Living room")));
        // The answer is changed on the existing client, which works only because the retry uses
        // the same one.
        scripted(model.client).ping = Outcome::ok();
        runTask(retryConnection(picker));
        QVERIFY(!picker.error);
        QCOMPARE(model.loginState(), LoginState::success);
        QCOMPARE(fixture.config->currentServerId, std::optional<QString>(model.server->id()));
        // One ping for each of the two retries.
        QCOMPARE(scripted(model.client).pingCalls, 2);
    }

    void audioStationQuickConnectIdOnlyForIds_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("pick");  // -1: signs in at once
        QTest::addColumn<QStringList>("hosts");
        QTest::addColumn<std::optional<QString>>("qcId");
        // An id is not an address: it goes into qcId, the host list stays empty and no choice of
        // address is asked for.
        QTest::newRow("quickconnect id") << "my-nas" << -1 << QStringList{} << std::optional<QString>("my-nas");
        QTest::newRow("address with scheme") << "http://127.0.0.1:5000" << -1 << QStringList{"http://127.0.0.1:5000/"}
                                             << std::optional<QString>();
        QTest::newRow("address picked") << "nas.example" << 1 << QStringList{"http://nas.example:5000/"}
                                        << std::optional<QString>();
    }
    void audioStationQuickConnectIdOnlyForIds()
    {
        QFETCH(QString, typed);
        QFETCH(int, pick);
        QFETCH(QStringList, hosts);
        QFETCH(std::optional<QString>, qcId);
        SignInFixture fixture;
        SignInModel model(fixture.manager.get());
        model.serverType = MusicServerType::audioStation;
        // The local variable typed, made by QFETCH, hides the helper function, so the helper is
        // called through the global scope.
        SignInArgs args = ::typed(QString());
        args.addressOrId = typed;
        runTask(signIn(model, args));
        // Rows with -1 skip this step, so they also fail if the sign-in stops to ask for a host.
        if (pick >= 0) {
            QCOMPARE(model.loginState(), LoginState::selectHost);
            runTask(loginWithHost(model, pick));
        }
        QCOMPARE(model.loginState(), LoginState::success);
        QStringList urls;
        for (const HostInfo& host : model.server->hosts)
            urls << host.url;
        QCOMPARE(urls, hosts);
        // For addresses qcId must be absent, not merely an empty text.
        QCOMPARE(currentCredentials(*model.server)->qcId, qcId);
    }
};

QTEST_GUILESS_MAIN(TestSignIn)
#include "tst_sign_in.moc"
