#include "fake_music_service.h"

#include "server/auth/request_operations.h"
#include "server/music_service_manager.h"

namespace velorin::test {

// Without an onRelogin hook the answer is false, a failed renewal. The hook may suspend, so other
// work can run between the two recorded events.
QCoro::Task<bool> FakeMusicService::relogin()
{
    ++reloginCalls;
    events << QStringLiteral("relogin start");
    bool renewed = false;
    if (onRelogin)
        renewed = co_await onRelogin(*this);
    events << QStringLiteral("relogin end");
    co_return renewed;
}

QCoro::Task<HttpResponse> FakeMusicService::fetch(QString path, QueryItems query, AuthPlacement placement)
{
    HttpRequestOptions options = buildRequest(path, std::move(query), placement);
    co_return co_await httpGet(*httpClient(), QString(), {}, std::move(options));
}

void registerFakeServices()
{
    for (int i = 0; i < enumCount<MusicServerType>(); ++i) {
        const auto kind = static_cast<MusicServerType>(i);
        // kind is captured by value, as the factory runs long after the loop variable is gone.
        registerMusicServiceFactory(kind, [kind](ServerConfig& server, HttpClient* httpClient) {
            return std::make_shared<FakeMusicService>(kind, server, httpClient);
        });
    }
}

std::unique_ptr<MusicServiceConfig> makeConfiguration(std::vector<std::shared_ptr<ServerConfig>> servers)
{
    MusicServiceConfig::Identity identity{QStringLiteral("dev123"), QStringLiteral("Velorin"), QStringLiteral("1.2.0"),
                                          QStringLiteral("书房电脑"), QStringLiteral("Linux"),
                                          QStringLiteral("shufangdiannao")};
    return std::make_unique<MusicServiceConfig>(identity, std::nullopt, std::move(servers));
}

std::shared_ptr<ServerConfig> makeServer(MusicServerType kind, QStringList hosts, const QString& id,
                                         const QString& username)
{
    auto credentials = std::make_shared<ServerCredentials>();
    credentials->username = QStringLiteral("ann");
    credentials->password = QStringLiteral("pw");
    QList<HostInfo> hostList;
    for (const auto& url : hosts)
        hostList.append(HostInfo{url, true});
    ServerConfig::Options options;
    options.id = id;
    options.username = username;
    return ServerConfig::create(kind, hostList, {credentials}, options);
}

FakeMusicService& fakeClient(const ServerConfig& server)
{
    // The cast is unchecked: the server must already have a client, and it must be a
    // FakeMusicService.
    return static_cast<FakeMusicService&>(*server.client);
}

} // namespace velorin::test

namespace velorin::test {

ClientFixture::ClientFixture(MusicServiceManagerOptions options)
    : config(makeConfiguration()), manager(std::make_unique<MusicServiceManager>(options))
{
    manager->loadConfig(*config);
}

ClientFixture::~ClientFixture()
{
    // The manager was given the configuration by reference, so it goes first.
    manager.reset();
    config.reset();
}

FakeMusicService& ClientFixture::clientOf(MusicServerType kind, const QString& id)
{
    // The default id is the kind's name, so a second server of the same kind needs an id of its
    // own.
    auto server = makeServer(kind, {fake.baseUrl() + "/"}, id.isEmpty() ? enumName(kind) : id);
    config->putServer(server);
    return static_cast<FakeMusicService&>(*createLoginService(*manager, *server));
}

} // namespace velorin::test
