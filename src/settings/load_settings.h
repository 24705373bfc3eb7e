#pragma once

#include "settings/library_settings.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>

namespace velorin {

// The computer as the server configuration names it.
struct DeviceInfo {
    QString name;        // the computer's name
    QString namePinyin;  // the name with Chinese characters in pinyin, joined without separators
    QString osVersion;   // the operating system's display version
};

DeviceInfo currentDeviceInfo();

// The steps of the load that belong to the server layer, which holds the server configuration.
// (The settings layer cannot name the server records; server/config/music_server_settings.h
// gives the program's steps.)
struct SettingsLoadSteps {
    // Reads "music_server", or makes a new configuration from the device information.
    std::function<void(const DeviceInfo&)> loadMusicServer;
    // Moves the server of the legacy library record into the configuration and saves it;
    // answers whether a server was moved. Throws when the legacy record cannot be moved.
    std::function<bool(const LibrarySettings&)> migrateLegacyServer;
};

// Reads every key once, in order, into GlobalSettings; absent keys take the record defaults.
// A record that cannot be read takes its defaults too: the key and the error are logged and the
// load goes on. Opens the SecretBox first when it is not open yet.
QCoro::Task<> loadSettings(SettingsLoadSteps steps = {});

} // namespace velorin
