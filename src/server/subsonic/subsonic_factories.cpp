/*
 * Ties the server kinds subsonic and navidrome to the client class built for each. The lambdas
 * capture nothing: each call makes a new shared client around the configuration and HTTP client
 * passed to it.
 */
#include "server/subsonic/subsonic_factories.h"

#include "server/music_service_manager.h"
#include "server/subsonic/navidrome_service.h"
#include "server/subsonic/subsonic_service.h"

namespace velorin {

void registerSubsonicFamilyFactories()
{
    registerMusicServiceFactory(MusicServerType::subsonic, [](ServerConfig& server, HttpClient* httpClient) {
        return std::make_shared<SubsonicService>(server, httpClient);
    });
    registerMusicServiceFactory(MusicServerType::navidrome, [](ServerConfig& server, HttpClient* httpClient) {
        return std::make_shared<NavidromeService>(server, httpClient);
    });
}

} // namespace velorin
