#pragma once

#include "server/config/server_config.h"

#include <QString>

#include <memory>

namespace velorin {

class MusicServiceConfig;

// The stored server with this id in `config` (the process's configuration when null), or null.
std::shared_ptr<ServerConfig> storedServer(MusicServiceConfig* config, const QString& id);

} // namespace velorin
