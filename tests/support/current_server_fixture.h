#pragma once

#include "server/config/music_service_config.h"
#include "server/music_service_manager.h"

#include <functional>
#include <memory>

namespace velorin::test {

// Makes one Subsonic server "S1" the manager's current server while it lives, with a client the
// test makes, and the network usable. Afterwards the manager holds an empty configuration.
class CurrentServerFixture {
public:
    using MakeClient = std::function<std::shared_ptr<MusicService>(ServerConfig&, HttpClient*)>;
    // The server's one host and its user's password (user "ann"); no host: one that answers nothing.
    struct Server {
        QString host;
        QString password;
    };
    explicit CurrentServerFixture(MakeClient makeClient, Server server = {});
    ~CurrentServerFixture();
    CurrentServerFixture(const CurrentServerFixture&) = delete;
    CurrentServerFixture& operator=(const CurrentServerFixture&) = delete;

    std::shared_ptr<MusicService> client() const;

    std::unique_ptr<MusicServiceConfig> config;
};

} // namespace velorin::test
