#pragma once

#include "server/config/server_config.h"

#include <QString>

#include <memory>

namespace velorin {

// A new server of the same kind, hosts, direct mode, user, owning configuration and status as
// `server`, with a client of its own on the same HTTP client. Its credentials keep only user
// name, password, QuickConnect id and one-time code; the current user's password becomes
// `newPassword`. Id, nickname, sections and Plex data are not copied.
std::shared_ptr<ServerConfig> copyServerConfig(const ServerConfig& server, const QString& newPassword);

} // namespace velorin
