/*
 * Builds a second server from an existing one so that a new password can be tried without touching
 * the original. savePassword calls login on the copy's client, so the copy must leave here with
 * one.
 */
#include "server/signin/copy_server_config.h"

#include "server/music_service_manager.h"

namespace velorin {

std::shared_ptr<ServerConfig> copyServerConfig(const ServerConfig& server, const QString& newPassword)
{
    std::vector<std::shared_ptr<ServerCredentials>> credentials;
    for (const auto& original : server.credentials()) {
        // Fresh objects, not the shared pointers: writing the new password through those would
        // change the original before the sign-in has proved it.
        auto copy = std::make_shared<ServerCredentials>();
        copy->username = original->username;
        copy->password = original->username == server.username() ? newPassword : original->password;
        copy->qcId = original->qcId;
        copy->otpCode = original->otpCode;
        credentials.push_back(std::move(copy));
    }
    ServerConfig::Options options;
    options.directMode = server.directMode;
    options.username = server.username();
    options.info = server.info;
    auto copy = ServerConfig::create(server.serverType, server.hosts, std::move(credentials), options);
    if (server.configuration())
        copy->setConfiguration(server.configuration());
    HttpClient* httpClient = server.client ? server.client->httpClient() : musicServiceManager().httpClient();
    serviceFor(*copy, httpClient);
    return copy;
}

} // namespace velorin
