#pragma once

#include "fakes/plex/plex_account_fake.h"
#include "fakes/plex/plex_media_server_fake.h"
#include "server/config/music_service_config.h"
#include "server/music_service_manager.h"
#include "server/plex/plex_service.h"

#include <memory>

namespace velorin::test {

// The account service and one media server on loopback, the account base URL pointed at the
// first, a configuration with the identity both fakes expect, and server "S1" of the account
// "ann@example.com" without hosts (a first sign-in), made by a manager with the shared chain.
// The account lists a player and the server "Home", whose one local connection reaches the
// media server.
struct PlexFixture {
    PlexFixture();
    ~PlexFixture();

    PlexAccountFake account;
    PlexMediaServerFake media;
    std::unique_ptr<MusicServiceConfig> config;
    std::unique_ptr<MusicServiceManager> manager;
    std::shared_ptr<ServerConfig> server;
    int changes = 0;       // runs of the configuration's change callback
    int tokenExpired = 0;  // re-login notices

    PlexService& client() const;
    ServerCredentials& credentials() const;
    // The first sign-in, the default choice and the connection; then forgets requests and changes.
    void connect();
    // Every problem either fake saw.
    QStringList problems() const;
};

// Fails the current test when a fake saw anything wrong, then drops the fixture.
void verifyAndDrop(std::unique_ptr<PlexFixture>& fixture);

} // namespace velorin::test
