#pragma once

#include "server/config/music_service_config.h"

#include <QString>

#include <memory>

namespace velorin::test {

// Points the per-user folders (data, config, cache, state) and HOME at `home`, for this process
// and the programs it starts; call it before the application object exists.
void useProfileHome(const QString& home);

// One Subsonic server "S1" of user "ann" at `baseUrl`, the current one, stored as the program
// stores it ("music_server", the password in the secret store); also answered for in-process use.
std::unique_ptr<MusicServiceConfig> storeProfileServer(const QString& baseUrl);

} // namespace velorin::test
