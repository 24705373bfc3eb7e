/*
 * Builds the surroundings for the Plex tests: a fake account service, a fake media server, a
 * configuration with one server entry, and a manager that loads it. The account address is pointed
 * at the fake before the configuration is loaded and is cleared again by the destructor, since it
 * is set outside the fixture and would otherwise outlive the fake. connect takes the client
 * through a first sign-in and then empties the records, so a test counts only its own requests and
 * changes.
 */
#include "plex_fixture.h"

#include "server/errors/server_request_error.h"
#include "server/plex/plex_account_endpoint.h"
#include "support/run_task.h"

#include <QtTest>

namespace velorin::test {

PlexFixture::PlexFixture()
{
    registerPlexService();
    setPlexAccountBaseUrl(account.baseUrl());
    // The Home entry is given the port the media fake listens on, so choosing it leads the client
    // there.
    account.resources = {PlexAccountFake::playerResource("Phone"), PlexAccountFake::serverResource("Home", media.port())};
    media.generateLibrary(40, 4, 3, 2);
    MusicServiceConfig::Identity identity{QStringLiteral("dev123"), QStringLiteral("Velorin"), QStringLiteral("1.2.0"),
                                          QStringLiteral("书房电脑"), QStringLiteral("Linux"),
                                          QStringLiteral("shufangdiannao")};
    auto user = std::make_shared<ServerCredentials>();
    user->username = account.login;
    user->password = account.password;
    ServerConfig::Options options;
    options.id = QStringLiteral("S1");
    server = ServerConfig::create(MusicServerType::plex, {}, {user}, options);
    config = std::make_unique<MusicServiceConfig>(identity, QStringLiteral("S1"),
                                                  std::vector<std::shared_ptr<ServerConfig>>{server});
    config->onChanged = [this] { ++changes; };
    manager = std::make_unique<MusicServiceManager>();
    manager->onTokenExpired = [this] { ++tokenExpired; };
    manager->loadConfig(*config);
}

PlexFixture::~PlexFixture()
{
    // Released by hand because the members' own order would drop the server before the manager;
    // here the manager goes while the server and the configuration still exist.
    manager.reset();
    server.reset();
    config.reset();
    setPlexAccountBaseUrl(QString());
}

// The cast is to a reference, so a client of another type raises std::bad_cast and does not give a
// null.
PlexService& PlexFixture::client() const { return dynamic_cast<PlexService&>(*server->client); }

ServerCredentials& PlexFixture::credentials() const { return *currentCredentials(*server); }

void PlexFixture::connect()
{
    try {
        // A first sign-in is expected to throw even when it works, because a server still has to
        // be chosen. qFatal ends the process, whereas a QVERIFY in this helper would return only
        // to the test, which would run on unconnected.
        runTask(client().login());
        qFatal("a first sign-in must ask for the server");
    } catch (const std::exception& error) {
        const auto info = msErrorInfoOf(error);
        if (!info || info->type != MSExceptionType::pleaseSelectPlexServer)
            qFatal("the first sign-in failed: %s", error.what());
    }
    // The login has already stored the default choice. This ping turns it into hosts and connects
    // to the one that answers.
    if (!runTask(client().pingHost()))
        qFatal("the media server did not answer");
    account.http().clearRequests();
    media.http().clearRequests();
    changes = 0;
}

QStringList PlexFixture::problems() const { return account.problems() + media.problems(); }

void verifyAndDrop(std::unique_ptr<PlexFixture>& fixture)
{
    // The problems are read before the fixture goes, and the check comes last because a failure
    // returns at once. A null fixture counts as having none.
    const QStringList problems = fixture ? fixture->problems() : QStringList();
    fixture.reset();
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
}

} // namespace velorin::test
