/*
 * Installs a one-server configuration in the global service manager and takes it out again on
 * destruction. The constructor registers the client factory, builds the configuration, loads it
 * and then reports a usable network; client() reads the result back from the manager. The manager,
 * the factory registry and the network state are process-wide, so two fixtures alive at once would
 * overwrite each other.
 */
#include "support/current_server_fixture.h"

#include "base/network_state.h"
#include "server/config/server_config_list.h"

namespace velorin::test {

namespace {

MusicServiceConfig::Identity identity()
{
    return {QStringLiteral("dev"), QStringLiteral("Velorin"), QStringLiteral("1.0.0"), QStringLiteral("pc"),
            QStringLiteral("Linux"), QStringLiteral("pc")};
}

} // namespace

CurrentServerFixture::CurrentServerFixture(MakeClient makeClient, Server server)
{
    registerMusicServiceFactory(MusicServerType::subsonic, std::move(makeClient));
    config = std::make_unique<MusicServiceConfig>(identity(), std::nullopt, std::vector<std::shared_ptr<ServerConfig>>{});
    auto credentials = std::make_shared<ServerCredentials>();
    credentials->username = QStringLiteral("ann");
    credentials->password = server.password;
    ServerConfig::Options options;
    options.id = QStringLiteral("S1");
    addServer(*config,
              ServerConfig::create(MusicServerType::subsonic, {HostInfo{server.host.isEmpty() ? QStringLiteral("http://127.0.0.1:9/") : server.host, true}},
                                   {credentials}, options),
              true);
    // Loaded only after the server was added, so the manager sees a complete configuration with a
    // current server.
    musicServiceManager().loadConfig(*config);
    NetworkState::instance().setOfflineMode(false);
    NetworkState::instance().onConnectivityChanged({ConnectivityType::ethernet});
}

CurrentServerFixture::~CurrentServerFixture()
{
    // The manager keeps a pointer to its configuration: one that outlives every fixture.
    static const auto spare =
        std::make_unique<MusicServiceConfig>(identity(), std::nullopt, std::vector<std::shared_ptr<ServerConfig>>{});
    // Swapped in before the member config is destroyed, which happens after this body.
    musicServiceManager().loadConfig(*spare);
    // config is public, so a test may have moved it away. Resetting each client releases it here
    // even if something else still holds the ServerConfig.
    if (config)
        for (const auto& server : config->servers())
            server->client.reset();
}

std::shared_ptr<MusicService> CurrentServerFixture::client() const
{
    return musicServiceManager().currentMusicServer();
}

} // namespace velorin::test
