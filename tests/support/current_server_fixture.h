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
    explicit CurrentServerFixture(MakeClient makeClient);
    ~CurrentServerFixture();
    CurrentServerFixture(const CurrentServerFixture&) = delete;
    CurrentServerFixture& operator=(const CurrentServerFixture&) = delete;

    std::shared_ptr<MusicService> client() const;

    std::unique_ptr<MusicServiceConfig> config;
};

} // namespace velorin::test
