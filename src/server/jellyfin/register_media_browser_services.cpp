/*
 * Registers one factory per kind, each building a shared client for the server it is given.
 */
#include "server/jellyfin/register_media_browser_services.h"

#include "server/jellyfin/emby_service.h"
#include "server/jellyfin/jellyfin_service.h"
#include "server/music_service_manager.h"

namespace velorin {

// Has to run before serviceFor makes a client of either kind, which otherwise throws
// std::logic_error.
void registerMediaBrowserServices()
{
    registerMusicServiceFactory(MusicServerType::jellyfin, [](ServerConfig& server, HttpClient* httpClient) {
        return std::make_shared<JellyfinService>(server, httpClient);
    });
    registerMusicServiceFactory(MusicServerType::emby, [](ServerConfig& server, HttpClient* httpClient) {
        return std::make_shared<EmbyService>(server, httpClient);
    });
}

} // namespace velorin
