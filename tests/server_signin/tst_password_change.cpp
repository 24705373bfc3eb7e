/*
 * Checks changing the password of a configured server: copyServerConfig makes a trial copy with
 * the new password, savePassword signs in with it and the original takes the password over only on
 * success. richServer supplies an original with two users and session data, so the tests can see
 * what the copy keeps, drops or shares. The scripted client decides how the trial login ends, and
 * the hooks record toasts, saves and page closing.
 */
#include "signin_fixture.h"

#include "server/hosts/server_hosts.h"

#include "model/app_localizations.h"
#include "server/config/server_config_list.h"
#include "server/signin/copy_server_config.h"
#include "server/signin/save_password.h"
#include "support/run_task.h"

#include <QtTest>

using namespace velorin;
using namespace velorin::test;

// The declarations let QTest carry these types through addColumn and QFETCH, which store values in
// a QVariant.
Q_DECLARE_METATYPE(velorin::MusicServerType)
Q_DECLARE_METATYPE(velorin::test::Outcome)

namespace {

std::shared_ptr<ServerCredentials> user(const QString& name, const QString& password)
{
    auto credentials = std::make_shared<ServerCredentials>();
    credentials->username = name;
    credentials->password = password;
    return credentials;
}

// A configured server with two users (ann is current) and everything a copy must leave behind.
std::shared_ptr<ServerConfig> richServer(SignInFixture& fixture, MusicServerType kind)
{
    // The optional values of ann fall into two groups: qcId and otpCode must survive the copy,
    // while token, userId and cookies belong to the old login and must not.
    auto ann = user(QStringLiteral("ann"), QStringLiteral("old"));
    ann->qcId = QStringLiteral("qc1");
    ann->otpCode = QStringLiteral("999999");
    ann->token = QStringLiteral("tok");
    ann->userId = QStringLiteral("u1");
    ann->cookies = QStringLiteral("c=1");
    auto bob = user(QStringLiteral("bob"), QStringLiteral("bobs"));
    ServerConfig::Options options;
    options.id = QStringLiteral("S1");
    options.nickname = QStringLiteral("Home");
    options.directMode = true;
    // Makes ann the current user, the one whose password a change applies to; bob is there to show
    // that other users keep theirs.
    options.username = QStringLiteral("ann");
    // Sections, the selected section, the selected Plex resource and the nickname are filled so
    // that their absence in the copy proves something.
    options.sections = QList<MSSection>{MSSection{}};
    options.selectedSectionKey = QStringLiteral("1");
    options.selectedPlexResourceName = QStringLiteral("Living room");
    MusicServerInfo info;
    info.version = QStringLiteral("1.16.1");
    options.info = info;
    // The two hosts differ in their second value, so a copy that reset canModify would be noticed.
    auto server = ServerConfig::create(kind, {HostInfo{QStringLiteral("http://127.0.0.1:4040/"), true},
                                              HostInfo{QStringLiteral("http://127.0.0.2:4040/"), false}},
                                       {ann, bob}, options);
    addServer(*fixture.config, server, true);
    // Gives the original a client before copying; the copy test compares both clients and reads
    // the HTTP client through the original's.
    serviceFor(*server, fixture.manager->httpClient());
    return server;
}

} // namespace

class TestPasswordChange : public QObject {
    Q_OBJECT

private slots:
    // Runs before each test and each data row, so a row that switched to Chinese does not affect
    // the next one.
    void init() { setAppLocale(QLocale(QStringLiteral("en"))); }

    void copyKeepsOnlyWhatSignInNeeds()
    {
        SignInFixture fixture;
        const auto server = richServer(fixture, MusicServerType::jellyfin);
        const auto copy = copyServerConfig(*server, QStringLiteral("new"));

        // The copy needs an id of its own, otherwise it could be mistaken for the configured
        // server.
        QVERIFY(copy->id() != server->id());
        QCOMPARE(copy->serverType, MusicServerType::jellyfin);
        QCOMPARE(copy->hosts, server->hosts);
        QCOMPARE(copy->hosts.at(1).canModify, false);
        // A trial login that finds other addresses merges them into the copy only.
        const QList<HostInfo> before = server->hosts;
        mergeServerHosts(*copy, {HostInfo{QStringLiteral("http://10.0.0.9:8096/"), false}});
        QCOMPARE(server->hosts, before);
        // Guards the check above: the merge really changed the copy, so an unchanged original
        // means the host lists are separate.
        QVERIFY(copy->hosts != before);
        QVERIFY(copy->directMode);
        QCOMPARE(copy->username(), QStringLiteral("ann"));
        QCOMPARE(copy->configuration(), fixture.config.get());
        QCOMPARE(copy->info->version, std::optional<QString>(QStringLiteral("1.16.1")));
        QVERIFY(!copy->nickname);
        QVERIFY(!copy->sections);
        QVERIFY(!copy->selectedSectionKey);
        QVERIFY(!copy->selectedPlexResourceName);
        // The copy has its own client, so the trial login leaves the original's client alone, yet
        // both go through the same HTTP client.
        QVERIFY(copy->client && copy->client != server->client);
        QCOMPARE(copy->client->httpClient(), server->client->httpClient());

        QCOMPARE(int(copy->credentials().size()), 2);
        const auto ann = copy->credentialsFor(QStringLiteral("ann"));
        QCOMPARE(ann->password, QStringLiteral("new"));
        QCOMPARE(ann->qcId, std::optional<QString>(QStringLiteral("qc1")));
        QCOMPARE(ann->otpCode, std::optional<QString>(QStringLiteral("999999")));
        // Nothing of the old session may come along, so the trial has to stand on the new
        // password.
        QVERIFY(!ann->token && !ann->userId && !ann->cookies);
        // The credentials point back to their server; in the copy that must be the copy and not
        // the original.
        QCOMPARE(ann->server, copy.get());
        // The new password goes to the current user only.
        QCOMPARE(copy->credentialsFor(QStringLiteral("bob"))->password, QStringLiteral("bobs"));
        // The original is untouched and the copy is not configured.
        QCOMPARE(currentCredentials(*server)->password, QStringLiteral("old"));
        QCOMPARE(int(fixture.config->servers().size()), 1);
    }

    void savePassword_data()
    {
        QTest::addColumn<MusicServerType>("kind");
        QTest::addColumn<Outcome>("login");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<bool>("saved");
        QTest::addColumn<QString>("toast");
        QTest::newRow("accepted") << MusicServerType::subsonic << Outcome::ok() << "en" << true << "Save Success";
        QTest::newRow("accepted, chinese") << MusicServerType::navidrome << Outcome::ok() << "zh" << true << "保存成功";
        QTest::newRow("answers false") << MusicServerType::subsonic << Outcome::refused() << "en" << false << "Wrong password";
        QTest::newRow("refused, chinese") << MusicServerType::jellyfin
                                          << Outcome::server(MSExceptionType::invalidUsernameOrPassword) << "zh" << false
                                          << "密码错误";
        // For Plex, a request to choose a server arrives after the account was accepted, so the
        // password counts as right and is saved.
        QTest::newRow("plex account accepted, no server chosen")
            << MusicServerType::plex << Outcome::server(MSExceptionType::pleaseSelectPlexServer) << "en" << true
            << "Save Success";
        QTest::newRow("plex account refused") << MusicServerType::plex
                                              << Outcome::server(MSExceptionType::invalidUsernameOrPassword) << "en"
                                              << false << "Wrong password";
        // The same answer from another kind proves nothing about the password and is treated as a
        // failure.
        QTest::newRow("server choice is no success elsewhere")
            << MusicServerType::emby << Outcome::server(MSExceptionType::pleaseSelectPlexServer) << "en" << false
            << "Wrong password";
        // An unreachable server gets the same toast as a refused password, and the old password
        // stays.
        QTest::newRow("network failure") << MusicServerType::subsonic << Outcome::request(QStringLiteral("refused"))
                                         << "en" << false << "Wrong password";
    }
    void savePassword()
    {
        QFETCH(MusicServerType, kind);
        QFETCH(Outcome, login);
        QFETCH(QString, locale);
        QFETCH(bool, saved);
        QFETCH(QString, toast);
        setAppLocale(QLocale(locale));
        SignInFixture fixture;
        const auto server = richServer(fixture, kind);
        QString passwordAtSignIn;
        // The original's client already exists at this point, so the script is for the client of
        // the trial copy. It records the password that client's server holds, which shows the new
        // one is in place before the login.
        scriptForNewClients() = [login, &passwordAtSignIn](ScriptedMusicService& client) {
            client.logins = {login};
            passwordAtSignIn = currentCredentials(client.server())->password;
        };
        QStringList successes, errors;
        int saves = 0, closes = 0;
        SavePasswordHooks hooks;
        hooks.showSuccessToast = [&](const QString& text) { successes << text; };
        hooks.showErrorToast = [&](const QString& text) { errors << text; };
        hooks.saveConfiguration = [&] { ++saves; };
        hooks.closePage = [&] { ++closes; };
        LogCapture logs;

        // The qualified name is needed because the test method of the same name hides the
        // function.
        const bool result = runTask(velorin::savePassword(server, QStringLiteral("n3w-pass"), hooks));
        QCOMPARE(result, saved);
        QCOMPARE(passwordAtSignIn, QStringLiteral("n3w-pass"));
        // Exactly one toast of the right sort appears, and the line after checks that the other
        // list stayed empty.
        QCOMPARE(saved ? successes : errors, QStringList{toast});
        QCOMPARE(saved ? errors : successes, QStringList{});
        // After a failed trial the original still holds old, so the stored login keeps working as
        // before.
        QCOMPARE(currentCredentials(*server)->password, saved ? QStringLiteral("n3w-pass") : QStringLiteral("old"));
        QCOMPARE(saves, saved ? 1 : 0);
        QCOMPARE(closes, saved ? 1 : 0);
        // The new password must not show up in any log line, on success or failure.
        QVERIFY2(!logs.dump().contains(QStringLiteral("n3w-pass")), qPrintable(logs.dump()));
    }

    void noServerDoesNothing()
    {
        SignInFixture fixture;
        int toasts = 0;
        SavePasswordHooks hooks;
        hooks.showErrorToast = [&](const QString&) { ++toasts; };
        hooks.showSuccessToast = [&](const QString&) { ++toasts; };
        // A null server ends in false without a toast, so the caller gets no message to show.
        QVERIFY(!runTask(velorin::savePassword(nullptr, QStringLiteral("x"), hooks)));
        QCOMPARE(toasts, 0);
    }
};

QTEST_GUILESS_MAIN(TestPasswordChange)
#include "tst_password_change.moc"
