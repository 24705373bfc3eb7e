/*
 * Starts a fake server, describes it as the one configured server and has the manager load that
 * configuration, so that a test gets a working client through client(). Tests that need a session
 * call signIn() first. The callbacks count configuration changes and expired tokens in the fixture
 * itself, and verifyAndDrop() ends a test.
 */
#include "media_browser_fixture.h"

#include "server/jellyfin/register_media_browser_services.h"
#include "support/run_task.h"

#include <QtTest>

namespace velorin::test {

MediaBrowserFixture::MediaBrowserFixture(bool emby, MusicServiceManagerOptions options) : fake(emby)
{
    registerMediaBrowserServices();
    MusicServiceConfig::Identity identity{QStringLiteral("dev123"), QStringLiteral("Velorin"), QStringLiteral("1.2.0"),
                                          QStringLiteral("书房电脑"), QStringLiteral("Linux"),
                                          QStringLiteral("shufangdiannao")};
    auto user = std::make_shared<ServerCredentials>();
    user->username = QStringLiteral("ann");
    user->password = QStringLiteral("pw");
    ServerConfig::Options serverOptions;
    serverOptions.id = QStringLiteral("S1");
    serverOptions.username = QStringLiteral("ann");
    server = ServerConfig::create(emby ? MusicServerType::emby : MusicServerType::jellyfin,
                                  {HostInfo{fake.baseUrl(), true}}, {user}, serverOptions);
    config = std::make_unique<MusicServiceConfig>(identity, QStringLiteral("S1"),
                                                  std::vector<std::shared_ptr<ServerConfig>>{server});
    config->onChanged = [this] { ++changes; };
    manager = std::make_unique<MusicServiceManager>(options);
    manager->onTokenExpired = [this] { ++tokenExpired; };
    // Runs after both callbacks are set, so that a change or notice raised during loading is
    // counted too.
    manager->loadConfig(*config);
}

MediaBrowserFixture::~MediaBrowserFixture()
{
    manager.reset();
    server.reset();
    config.reset();
}

MediaBrowserService& MediaBrowserFixture::client() const
{
    // A cast to a reference throws std::bad_cast if the manager made another kind of client.
    return dynamic_cast<MediaBrowserService&>(*server->client);
}

ServerCredentials& MediaBrowserFixture::credentials() const { return *currentCredentials(*server); }

void MediaBrowserFixture::signIn()
{
    if (!runTask(client().login()))
        qFatal("the fake refused the sign-in");
    fake.http().clearRequests();
    changes = 0;
}

void addKindRows()
{
    QTest::addColumn<bool>("emby");
    QTest::newRow("jellyfin") << false;
    QTest::newRow("emby") << true;
}

void verifyAndDrop(std::unique_ptr<MediaBrowserFixture>& fixture)
{
    // The list is copied before the reset destroys the fake. The check comes last because a
    // failing QVERIFY2 returns at once, and the fixture must be gone by then.
    const QStringList problems = fixture ? fixture->fake.problems() : QStringList();
    fixture.reset();
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
}

} // namespace velorin::test
