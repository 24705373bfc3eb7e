#pragma once

#include "server/config/host_info.h"
#include "server/config/ms_section.h"
#include "server/config/music_server_info.h"
#include "server/config/plex_resource.h"
#include "server/config/server_credentials.h"
#include "settings/server_enums.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace velorin {

class MusicService;
class MusicServiceConfig;

// The optional values a server is made with.
struct ServerConfigOptions {
    std::optional<QString> id;  // the current time in milliseconds when none
    std::optional<QString> nickname;
    bool directMode = false;
    std::optional<MusicServerInfo> info;
    std::optional<QString> username;  // the first credentials' user name when none
    std::optional<QList<PlexResource>> plexResources;
    std::optional<QString> selectedPlexResourceName;
    std::optional<QList<MSSection>> sections;
    std::optional<QString> selectedSectionKey;
};

// One configured server. Not copyable: its credentials point back at it.
//
// Its holders (the configuration, pages, tasks) share the pointer create() gives. Its client
// keeps a hold of its own (clientHold), so a request still out when the server is removed
// reads live settings; when the last holder lets go, the server drops its client, and both go
// once that client's last request has ended.
class ServerConfig {
public:
    using Options = ServerConfigOptions;

    // Throws std::logic_error when there is neither a user name nor any credentials.
    static std::shared_ptr<ServerConfig> create(MusicServerType type, QList<HostInfo> hosts,
                                                std::vector<std::shared_ptr<ServerCredentials>> credentials,
                                                Options options = {});

    ServerConfig(const ServerConfig&) = delete;
    ServerConfig& operator=(const ServerConfig&) = delete;

    const QString& id() const { return m_id; }
    const QString& username() const { return m_username; }
    // None once the server has left its configuration (removed, replaced): nothing more is sent for it.
    MusicServiceConfig* configuration() const { return m_configuration; }
    // Set once when the server is put into a configuration; another configuration is a programming error.
    void setConfiguration(MusicServiceConfig* configuration);
    // Runs the configuration's onChanged (a save at start-up) after a change of what is stored.
    void notifyChanged() const;
    // Clears the configuration when it is this one.
    void leaveConfiguration(const MusicServiceConfig* configuration);
    // What the server's client holds it by; see the class comment.
    std::shared_ptr<ServerConfig> clientHold() const { return m_self.lock(); }

    // In insertion order, keyed by user name.
    const std::vector<std::shared_ptr<ServerCredentials>>& credentials() const { return m_credentials; }
    std::shared_ptr<ServerCredentials> credentialsFor(const QString& username) const;

    std::optional<QString> nickname;
    MusicServerType serverType = MusicServerType::subsonic;
    bool directMode = false;
    QList<HostInfo> hosts;  // the first is the main line
    std::optional<MusicServerInfo> info;
    std::optional<QList<PlexResource>> plexResources;
    std::optional<QString> selectedPlexResourceName;
    std::optional<QList<MSSection>> sections;
    std::optional<QString> selectedSectionKey;
    // The server's client, made on first use by the server layer; never stored.
    std::shared_ptr<MusicService> client;

    // Also reads "plexSections" and "selectedPlexSectionKey" of older files; text hosts become
    // fixed hosts, host objects that do not read are dropped.
    static std::shared_ptr<ServerConfig> fromJson(const QJsonObject& json);
    QJsonObject toJson(JsonForm form = JsonForm::memory) const;

private:
    ServerConfig() = default;

    QString m_id;
    QString m_username;
    MusicServiceConfig* m_configuration = nullptr;
    std::vector<std::shared_ptr<ServerCredentials>> m_credentials;
    std::weak_ptr<ServerConfig> m_self;
};

// The credentials stored under the server's user name, or null.
std::shared_ptr<ServerCredentials> currentCredentials(const ServerConfig& server);

// The section the server's rows are stored under: the selected one, else the kind's only one.
QString rowSectionKey(const ServerConfig& server);

// Reads one stored server object (ServerConfig::fromJson).
inline std::shared_ptr<ServerConfig> serverConfigFromJson(const QJsonObject& json) { return ServerConfig::fromJson(json); }

// A server id from the clock: milliseconds since the epoch, never the same twice in one run.
QString newServerId();

} // namespace velorin
