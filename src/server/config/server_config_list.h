#pragma once

#include "server/config/music_service_config.h"

#include <QList>
#include <QString>

#include <memory>

namespace velorin {

// Puts `server` into `config` under its id (in place of an entry with that id). It becomes
// current when `makeCurrent` is set or there is no current server; then `onChanged` runs.
void addServer(MusicServiceConfig& config, std::shared_ptr<ServerConfig> server, bool makeCurrent = false);

// Removes a known server; when it was current the first remaining one (or none) becomes
// current; then `onChanged` runs. Unknown ids change nothing.
void removeServerConfig(MusicServiceConfig& config, const QString& serverId);

// Makes a known server current and runs `onChanged`; unknown ids change nothing.
void selectCurrentServer(MusicServiceConfig& config, const QString& serverId);

// The servers in map order.
QList<std::shared_ptr<ServerConfig>> serverConfigList(const MusicServiceConfig& config);

} // namespace velorin
