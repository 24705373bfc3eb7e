/*
 * Builds a configuration, a manager and scripted clients that share the manager's HTTP client, so
 * host tests can drive logins and record host changes.
 */
#include "host_test_client.h"

namespace velorin::test {

QCoro::Task<bool> HostTestClient::login()
{
    ++loginCalls;
    if (!onLogin)
        co_return true;
    co_return co_await onLogin();
}

HostFixture::HostFixture(int connectTimeoutMs)
{
    MusicServiceConfig::Identity identity{QStringLiteral("dev1"), QStringLiteral("Velorin"), QStringLiteral("1.0.0"),
                                          QStringLiteral("pc"), QStringLiteral("Linux"), QStringLiteral("pc")};
    config = std::make_unique<MusicServiceConfig>(identity, std::nullopt, std::vector<std::shared_ptr<ServerConfig>>{});
    // The callbacks capture this fixture, so the configuration must not outlive it.
    config->onHostChanged = [this](const ServerLineChangedEvent& event) { hostEvents.append(event.isMainLine); };
    config->onChanged = [this] { ++changeCalls; };
    MusicServiceManagerOptions options;
    options.connectTimeoutMs = connectTimeoutMs;
    manager = std::make_unique<MusicServiceManager>(options);
}

HostFixture::~HostFixture()
{
    // Clients were built on the manager's HTTP client, so the configuration lets go of them before
    // the manager is destroyed.
    for (const auto& server : config->servers())
        server->client.reset();
    manager.reset();
}

HostTestClient& HostFixture::clientOf(MusicServerType kind, const QStringList& hosts, const QString& username)
{
    auto credentials = std::make_shared<ServerCredentials>();
    credentials->username = QStringLiteral("ann");
    credentials->password = QStringLiteral("pw");
    QList<HostInfo> hostList;
    for (const QString& url : hosts)
        hostList.append(HostInfo{url, true});
    ServerConfig::Options options;
    // The number of servers already present makes ids differ, even for two servers of one kind.
    options.id = enumName(kind) + QString::number(config->servers().size());
    options.username = username;
    auto server = ServerConfig::create(kind, hostList, {credentials}, options);
    config->putServer(server);
    auto client = std::make_shared<HostTestClient>(kind, *server, manager->httpClient());
    server->client = client;
    // The reference stays valid only while something, normally the server entry, still holds the
    // client.
    return *client;
}

} // namespace velorin::test
