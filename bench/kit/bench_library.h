#pragma once

#include "server/config/music_service_config.h"

#include <memory>

namespace velorin::bench {

// Stores `songs` songs of server "S1", section "default": "Track i of the long library", 12 to
// an album, 50 to an artist, with paths and add times.
void fillBenchLibrary(int songs);

// Makes a Subsonic server "S1" on a closed local port the current server; the configuration
// must live as long as it is used.
std::unique_ptr<MusicServiceConfig> useBenchSubsonicServer();
// Leaves the manager with no server (before the configuration goes).
void forgetBenchServer();

} // namespace velorin::bench
