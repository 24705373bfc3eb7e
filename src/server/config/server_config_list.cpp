/*
 * Adds, removes and selects servers in a configuration while keeping its current id in step.
 * onChanged runs last, so it sees the finished state, and it does not run when a removal or
 * selection names an unknown id.
 */
#include "server/config/server_config_list.h"

#include "server/http/certificate_trust.h"

namespace velorin {
namespace {

void changed(const MusicServiceConfig& config)
{
    if (config.onChanged)
        config.onChanged();
}

} // namespace

void addServer(MusicServiceConfig& config, std::shared_ptr<ServerConfig> server, bool makeCurrent)
{
    // Copied first, because the move below leaves the pointer empty.
    const QString id = server->id();
    config.putServer(std::move(server));
    if (makeCurrent || !config.currentServerId)
        config.currentServerId = id;
    changed(config);
}

void removeServerConfig(MusicServiceConfig& config, const QString& serverId)
{
    if (!config.eraseServer(serverId))
        return;
    // The trust list keeps pins by server id, so they do not go away with the server itself.
    certificateTrust().forget(serverId);
    if (config.currentServerId == serverId) {
        if (config.servers().empty())
            config.currentServerId.reset();
        else
            config.currentServerId = config.servers().front()->id();
    }
    changed(config);
}

void selectCurrentServer(MusicServiceConfig& config, const QString& serverId)
{
    if (!config.server(serverId))
        return;
    config.currentServerId = serverId;
    changed(config);
}

QList<std::shared_ptr<ServerConfig>> serverConfigList(const MusicServiceConfig& config)
{
    return QList<std::shared_ptr<ServerConfig>>(config.servers().begin(), config.servers().end());
}

} // namespace velorin
