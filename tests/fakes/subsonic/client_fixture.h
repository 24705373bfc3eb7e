#pragma once

#include "server/config/music_service_config.h"
#include "server/music_service_manager.h"

#include <QStringList>

#include <memory>

namespace velorin::test {

// One server of a kind in a configuration (client name "Velorin"), and a manager whose shared
// HTTP client carries the real interceptor chain. Counts the configuration's change callbacks.
struct ServerFixture {
    ServerFixture(MusicServerType kind, const QStringList& hosts, const QString& username, const QString& password);
    ~ServerFixture();

    ServerCredentials& credentials() const;
    HttpClient* httpClient() const { return manager->httpClient(); }

    std::unique_ptr<MusicServiceManager> manager;
    std::unique_ptr<MusicServiceConfig> config;
    std::shared_ptr<ServerConfig> server;
    int changeCount = 0;
};

inline const QString kClientName = QStringLiteral("Velorin");

} // namespace velorin::test
