/*
 * Sets up a manager, one server with a single set of credentials and the fixed id "srv1", and a
 * configuration that holds the same server object the test reaches through the fixture.
 */
#include "fakes/subsonic/client_fixture.h"

namespace velorin::test {

ServerFixture::ServerFixture(MusicServerType kind, const QStringList& hosts, const QString& username,
                             const QString& password)
{
    MusicServiceManagerOptions options;
    options.connectTimeoutMs = 2000;
    manager = std::make_unique<MusicServiceManager>(options);
    auto credentials = std::make_shared<ServerCredentials>();
    credentials->username = username;
    credentials->password = password;
    QList<HostInfo> hostList;
    for (const QString& url : hosts)
        hostList.append(HostInfo{url, true});
    ServerConfig::Options serverOptions;
    serverOptions.id = QStringLiteral("srv1");
    server = ServerConfig::create(kind, hostList, {credentials}, serverOptions);
    MusicServiceConfig::Identity identity{QStringLiteral("dev-1"), kClientName, QStringLiteral("1.0.0"),
                                          QStringLiteral("desk"), QStringLiteral("Linux"), QStringLiteral("desk")};
    config = std::make_unique<MusicServiceConfig>(identity, server->id(), std::vector<std::shared_ptr<ServerConfig>>{server});
    // Set after construction, so changes made while the configuration is built are not counted.
    config->onChanged = [this] { ++changeCount; };
}

ServerFixture::~ServerFixture()
{
    // Runs before the members are destroyed, so the server lets go of its client while the manager
    // still exists, even if a test keeps the shared server longer.
    if (server)
        server->client.reset();
}

ServerCredentials& ServerFixture::credentials() const { return *currentCredentials(*server); }

} // namespace velorin::test
