#pragma once

#include "server/config/music_service_config.h"
#include "settings/load_settings.h"

#include <memory>

namespace velorin {

// The "music_server" member of the global settings. It lives here rather than in GlobalSettings
// because the settings layer sits below the server records. Null before the settings load.
std::shared_ptr<MusicServiceConfig> musicServerConfig();
void setMusicServerConfig(std::shared_ptr<MusicServiceConfig> config);

// The save of "music_server": logs "保存音乐服务器配置", posts MusicServerSavedEvent, then stores
// the configuration with its secrets protected. Does nothing before the load.
void saveServerConfigs();

// A configuration for a first start: no servers, a new 24-character device id, "Velorin".
std::unique_ptr<MusicServiceConfig> newMusicServiceConfig(const DeviceInfo& device);

// The load steps of the server layer, for loadSettings:
//  - "music_server": read, or a new configuration when absent. When it cannot be read, its text
//    is kept under "music_server_unreadable" and a new configuration is used, so nothing is lost.
//  - the upgrade to version 1: the legacy library server becomes a server of the configuration
//    with fixed hosts, current when none is, and "music_server" is saved.
SettingsLoadSteps musicServerLoadSteps();

// The upgrade step by itself: answers whether a server was added (false when the main host is blank).
// Throws ReadError when the legacy login data lacks a value the kind needs.
bool migrateLegacyServer(MusicServiceConfig& config, const LibrarySettings& legacy);

} // namespace velorin
