#pragma once

#include "fakes/jellyfin/media_browser_fake.h"
#include "server/config/music_service_config.h"
#include "server/jellyfin/media_browser_service.h"
#include "server/music_service_manager.h"

#include <memory>

namespace velorin::test {

// A Jellyfin or Emby fake, a configuration whose client identity the fake expects, one server
// "S1" of user "ann" on it, and a manager (with the shared interceptor chain) that made its client.
struct MediaBrowserFixture {
    explicit MediaBrowserFixture(bool emby, MusicServiceManagerOptions options = {});
    ~MediaBrowserFixture();

    MediaBrowserFake fake;
    std::unique_ptr<MusicServiceConfig> config;
    std::unique_ptr<MusicServiceManager> manager;
    std::shared_ptr<ServerConfig> server;
    int changes = 0;         // runs of the configuration's change callback
    int tokenExpired = 0;    // re-login notices

    MediaBrowserService& client() const;
    ServerCredentials& credentials() const;
    // Signs in and forgets the requests and changes that took.
    void signIn();
};

// The "emby" column with a Jellyfin and an Emby row.
void addKindRows();
// Fails the current test when the fake saw anything wrong, then drops the fixture.
void verifyAndDrop(std::unique_ptr<MediaBrowserFixture>& fixture);

} // namespace velorin::test
