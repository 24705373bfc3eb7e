#pragma once

#include "server/config/music_service_config.h"
#include "server/music_service_manager.h"
#include "support/fake_http_server.h"
#include "support/stub_music_service.h"

#include <functional>
#include <memory>

namespace velorin::test {

// A client of any kind that sends one real request (getSong, the usual GET "song/<id>") and
// records sign-ins and pings; everything else is not needed by these tests.
class FakeMusicService : public StubMusicService {
public:
    using StubMusicService::StubMusicService;

    std::function<QCoro::Task<bool>(FakeMusicService&)> onRelogin;
    int reloginCalls = 0;
    int pingCalls = 0;
    QStringList events;  // "relogin start", "relogin end", in order

    QCoro::Task<bool> login() override { co_return true; }
    QCoro::Task<bool> relogin() override;
    QCoro::Task<bool> pingHost(std::optional<QString>) override
    {
        ++pingCalls;
        co_return true;
    }
    // The usual request; answers the response as it reached the caller.
    QCoro::Task<HttpResponse> fetch(QString path, QueryItems query = {},
                                    AuthPlacement placement = AuthPlacement::kindDefault);
};

// Registers FakeMusicService as the client of every kind.
void registerFakeServices();

// A configuration with the identity "dev123" / "Velorin" / "1.2.0" / "书房电脑" / "shufangdiannao".
std::unique_ptr<MusicServiceConfig> makeConfiguration(std::vector<std::shared_ptr<ServerConfig>> servers = {});

// A server of `kind` with the given hosts and one user "ann" / "pw" (unless `username` names another user).
std::shared_ptr<ServerConfig> makeServer(MusicServerType kind, QStringList hosts, const QString& id = QStringLiteral("S1"),
                                         const QString& username = QStringLiteral("ann"));

FakeMusicService& fakeClient(const ServerConfig& server);

// A fake server on 127.0.0.1, an empty configuration and a manager that has loaded it.
struct ClientFixture {
    explicit ClientFixture(MusicServiceManagerOptions options = {});
    ~ClientFixture();

    FakeHttpServer fake;
    std::unique_ptr<MusicServiceConfig> config;
    std::unique_ptr<MusicServiceManager> manager;

    // A new server of `kind` on the fake (id: the kind's name unless given), put into the configuration.
    FakeMusicService& clientOf(MusicServerType kind, const QString& id = {});
};

} // namespace velorin::test
