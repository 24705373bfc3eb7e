#pragma once

#include "server/config/server_tokens.h"

#include <QJsonObject>
#include <QString>

#include <memory>
#include <optional>

namespace velorin {

class ServerConfig;
struct PlexUser;  // the Plex account of the last sign-in; never stored

// The login data of one user on one server. Password, token, cookies, one-time code and the
// two token records are secrets: protected in the stored form.
struct ServerCredentials {
    ServerConfig* server = nullptr;  // the owner, set once when the server is made with it
    QString username;
    QString password;
    // The Subsonic server refused token authentication: kept, so that later starts send the
    // password form at once instead of a token it refuses again.
    bool legacyAuth = false;
    std::optional<QString> qcId;
    std::optional<QString> otpCode;
    std::optional<QString> userId;
    std::optional<QString> token;
    std::optional<QString> cookies;
    std::optional<AudioStationToken> audioStationToken;
    std::optional<NavidromeToken> navidromeToken;
    std::shared_ptr<PlexUser> plexUser;

    static std::shared_ptr<ServerCredentials> fromJson(const QJsonObject& json);
    QJsonObject toJson(JsonForm form = JsonForm::memory) const;
};

} // namespace velorin
