#pragma once

#include "server/config/music_service_config.h"
#include "server/hosts/ping_host.h"
#include "server/music_service.h"
#include "server/music_service_manager.h"
#include "support/stub_music_service.h"

#include <QStringList>

#include <functional>
#include <memory>

namespace velorin::test {

// A client of any kind whose pingHost is the real one and whose login is scripted.
class HostTestClient : public StubMusicService {
public:
    using StubMusicService::StubMusicService;

    int loginCalls = 0;
    int reloginCalls = 0;
    std::function<QCoro::Task<bool>()> onLogin;  // answers true when unset
    PingHostHooks hooks;

    QCoro::Task<bool> login() override;
    QCoro::Task<bool> relogin() override
    {
        ++reloginCalls;
        co_return false;
    }
    QCoro::Task<bool> pingHost(std::optional<QString> baseUrl) override { return pingHostFor(*this, baseUrl, hooks); }
};

// A configuration and the shared server HTTP client (with every interceptor) of a manager,
// with a short connection time-out. Host-changed events and change calls are recorded.
struct HostFixture {
    explicit HostFixture(int connectTimeoutMs = 400);
    ~HostFixture();

    std::unique_ptr<MusicServiceConfig> config;
    std::unique_ptr<MusicServiceManager> manager;
    QList<bool> hostEvents;  // isMain of every announcement, in order
    int changeCalls = 0;

    // A server of `kind` with these base URLs and the user "ann" / "pw", put into the configuration.
    HostTestClient& clientOf(MusicServerType kind, const QStringList& hosts,
                             const QString& username = QStringLiteral("ann"));
};

} // namespace velorin::test
