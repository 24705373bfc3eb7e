#pragma once

#include "base/app_events.h"
#include "server/config/server_config.h"

#include <QJsonObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace velorin {

// The stored description of this client and of every server, under "music_server".
// Owns its servers, in insertion order.
class MusicServiceConfig {
public:
    struct Identity {
        QString deviceId;
        QString clientName;
        QString clientVersion;
        QString device;      // the computer's name
        QString osVersion;
        QString deviceName;  // the computer's name in pinyin
    };

    // A repeated id keeps its first position and the later server. Without servers there is no
    // current server; otherwise the given id (unchecked) or the first server's id.
    MusicServiceConfig(Identity identity, std::optional<QString> currentServerId,
                       std::vector<std::shared_ptr<ServerConfig>> servers);
    MusicServiceConfig(const MusicServiceConfig&) = delete;
    MusicServiceConfig& operator=(const MusicServiceConfig&) = delete;
    // Its servers leave it: a client whose request outlives it sends nothing more.
    ~MusicServiceConfig();

    QString deviceId;
    QString clientName;
    QString clientVersion;
    QString device;
    QString osVersion;
    QString deviceName;
    std::optional<QString> currentServerId;

    const std::vector<std::shared_ptr<ServerConfig>>& servers() const { return m_servers; }
    std::shared_ptr<ServerConfig> server(const QString& id) const;
    // Puts the server under its id (in place of an entry with that id, which leaves the
    // configuration) and makes this its configuration.
    void putServer(std::shared_ptr<ServerConfig> server);
    // The server leaves the configuration. Answers whether the id was there.
    bool eraseServer(const QString& id);

    // Not stored. Called after every change of what is stored; at start-up the save of "music_server".
    std::function<void()> onChanged;
    // Not stored. Called when a client's host changes; at start-up it posts the event.
    std::function<void(const ServerLineChangedEvent&)> onHostChanged;

    // "deviceId", "clientName", "clientVersion", "device" and "deviceName" are required.
    static std::unique_ptr<MusicServiceConfig> fromJson(const QJsonObject& json);
    // JsonForm::stored protects every secret; JsonForm::memory (device transfer) keeps them plain.
    QJsonObject toJson(JsonForm form = JsonForm::memory) const;

private:
    std::vector<std::shared_ptr<ServerConfig>> m_servers;
};

// The server whose id is the current id, or null.
std::shared_ptr<ServerConfig> currentServerInConfig(const MusicServiceConfig& config);

} // namespace velorin
