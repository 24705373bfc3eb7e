/*
 * Finds a server by walking the configuration's list and returns the shared pointer held there,
 * not a copy; null also when there is no configuration at all.
 */
#include "pages/library/stored_server.h"

#include "server/config/music_service_config.h"
#include "server/config/server_config_list.h"
#include "server/music_service_manager.h"

namespace velorin {

std::shared_ptr<ServerConfig> storedServer(MusicServiceConfig* config, const QString& id)
{
    if (!config)
        config = musicServiceManager().configuration();
    if (!config)
        return nullptr;
    for (const auto& server : serverConfigList(*config))
        if (server->id() == id)
            return server;
    return nullptr;
}

} // namespace velorin
