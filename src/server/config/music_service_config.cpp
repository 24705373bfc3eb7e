/*
 * Owns the list of servers together with the client identity and the id of the current server.
 * Each server is given a pointer back to its configuration, and the methods here keep that link in
 * step with the list: set on entry, removed on replacement, erasure or destruction. The current
 * server is stored as an id and looked up on demand, so it can name a server that is not in the
 * list.
 */
#include "server/config/music_service_config.h"

#include <QJsonArray>

namespace velorin {

MusicServiceConfig::MusicServiceConfig(Identity identity, std::optional<QString> current,
                                       std::vector<std::shared_ptr<ServerConfig>> servers)
    : deviceId(std::move(identity.deviceId)),
      clientName(std::move(identity.clientName)),
      clientVersion(std::move(identity.clientVersion)),
      device(std::move(identity.device)),
      osVersion(std::move(identity.osVersion)),
      deviceName(std::move(identity.deviceName))
{
    // Goes through putServer so that each server gets its back link, and a repeated id replaces
    // the earlier entry instead of appearing twice.
    for (auto& s : servers)
        putServer(std::move(s));
    // A given id is kept even if no server has it; otherwise the first server becomes current.
    // With no servers, a given id is dropped.
    if (!m_servers.empty())
        currentServerId = current ? current : std::optional<QString>(m_servers.front()->id());
}

std::shared_ptr<ServerConfig> MusicServiceConfig::server(const QString& id) const
{
    for (const auto& s : m_servers)
        if (s->id() == id)
            return s;
    return nullptr;
}

MusicServiceConfig::~MusicServiceConfig()
{
    // Servers are shared and may outlive the configuration, so the link has to go or it would
    // point to a destroyed object.
    for (const auto& server : m_servers)
        server->leaveConfiguration(this);
}

// Inserts or replaces by id; a replacement keeps the old one's place in the list. The server must
// not be null.
void MusicServiceConfig::putServer(std::shared_ptr<ServerConfig> server)
{
    server->setConfiguration(this);
    for (auto& s : m_servers) {
        if (s->id() == server->id()) {
            // Putting the same object again must not detach it, as that would undo the link set
            // above.
            if (s != server)
                s->leaveConfiguration(this);
            s = std::move(server);
            return;
        }
    }
    m_servers.push_back(std::move(server));
}

// Leaves currentServerId as it is; if it named the erased server, currentServerInConfig returns
// null until another id is set.
bool MusicServiceConfig::eraseServer(const QString& id)
{
    const auto it = std::find_if(m_servers.begin(), m_servers.end(), [&](const auto& s) { return s->id() == id; });
    if (it == m_servers.end())
        return false;
    (*it)->leaveConfiguration(this);
    m_servers.erase(it);
    return true;
}

std::unique_ptr<MusicServiceConfig> MusicServiceConfig::fromJson(const QJsonObject& j)
{
    using namespace jsonfield;
    // osVersion is the one identity value read without the required check.
    Identity identity{requiredText(j, "deviceId"), requiredText(j, "clientName"), requiredText(j, "clientVersion"),
                      requiredText(j, "device"),   text(j, "osVersion"),          requiredText(j, "deviceName")};
    std::vector<std::shared_ptr<ServerConfig>> servers;
    for (const QJsonValue& s : optionalArray(j, "servers").value_or(QJsonArray())) {
        // One entry that is not an object fails the whole read, rather than quietly losing a
        // server.
        if (!s.isObject())
            throw ReadError(QStringLiteral("\"servers\": expected objects"));
        servers.push_back(ServerConfig::fromJson(s.toObject()));
    }
    return std::make_unique<MusicServiceConfig>(std::move(identity), optionalText(j, "currentServerId"),
                                                std::move(servers));
}

// The form is passed on to the servers; the values written directly here are the same in each
// form.
QJsonObject MusicServiceConfig::toJson(JsonForm form) const
{
    QJsonArray list;
    for (const auto& s : m_servers)
        list << s->toJson(form);
    return {
        {"deviceId", deviceId},
        {"clientName", clientName},
        {"clientVersion", clientVersion},
        {"device", device},
        {"deviceName", deviceName},
        {"osVersion", osVersion},
        {"currentServerId", jsonfield::orNull(currentServerId)},
        {"servers", list},
    };
}

// Null both when no id is set and when the id matches no server.
std::shared_ptr<ServerConfig> currentServerInConfig(const MusicServiceConfig& config)
{
    return config.currentServerId ? config.server(*config.currentServerId) : nullptr;
}

} // namespace velorin
