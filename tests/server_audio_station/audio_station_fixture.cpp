/*
 * Builds a signed-out Audio Station setup around local fakes and takes it down again. The
 * constructor wires library, relay, configuration, manager and client in dependency order. Tests
 * then call the service and read back what the fakes recorded, and verifyAndDrop turns problems
 * the fakes noted into a test failure.
 */
#include "audio_station_fixture.h"

#include "server/audio_station/quick_connect.h"
#include "server/audio_station/register_audio_station_service.h"
#include "support/run_task.h"

#include <QtTest>

namespace velorin::test {

AudioStationFixture::AudioStationFixture(bool withHost, MusicServiceManagerOptions options)
{
    registerAudioStationService();
    // Gives 12 songs, 4 albums, 3 artists and 2 playlists; the library tests rely on these
    // numbers.
    dsm.generateLibrary(12, 4, 3, 2);
    // Shared state outside the fixture, so the destructor puts the defaults back.
    quickConnectRelaySettings() = QuickConnectRelaySettings{relay.site(), 3};
    MusicServiceConfig::Identity identity{QStringLiteral("dev123"), QStringLiteral("Velorin"), QStringLiteral("1.2.0"),
                                          QStringLiteral("书房电脑"), QStringLiteral("Linux"),
                                          QStringLiteral("shufangdiannao")};
    auto user = std::make_shared<ServerCredentials>();
    user->username = QStringLiteral("ann");
    user->password = QStringLiteral("pw");
    ServerConfig::Options serverOptions;
    serverOptions.id = QStringLiteral("S1");
    serverOptions.username = QStringLiteral("ann");
    QList<HostInfo> hosts;
    if (withHost)
        hosts.append(HostInfo{dsm.baseUrl(), true});
    server = ServerConfig::create(MusicServerType::audioStation, hosts, {user}, serverOptions);
    config = std::make_unique<MusicServiceConfig>(identity, QStringLiteral("S1"),
                                                  std::vector<std::shared_ptr<ServerConfig>>{server});
    config->onChanged = [this] { ++changes; };
    manager = std::make_unique<MusicServiceManager>(options);
    HttpClientOptions http = manager->httpClient()->options();
    http.extraCaCertificates = {FakeHttpServer::testCertificate()};
    manager->httpClient()->setOptions(http);
    manager->onTokenExpired = [this] { ++tokenExpired; };
    manager->loadConfig(*config);
    // Must follow loadConfig, because client() dereferences server->client.
    client().setClock(&clock);
}

AudioStationFixture::~AudioStationFixture()
{
    // The manager goes while the configuration it loaded still exists. The fakes and the clock are
    // members, so they outlive this body.
    manager.reset();
    server.reset();
    config.reset();
    quickConnectRelaySettings() = QuickConnectRelaySettings{};
}

AudioStationService& AudioStationFixture::client() const
{
    return dynamic_cast<AudioStationService&>(*server->client);
}

ServerCredentials& AudioStationFixture::credentials() const { return *currentCredentials(*server); }

void AudioStationFixture::signIn()
{
    // Aborts the whole test program, since later checks would mean nothing without a session.
    if (!runTask(client().login()))
        qFatal("the fake refused the sign-in");
    dsm.http().clearRequests();
    changes = 0;
}

QList<QPair<QString, QString>> AudioStationFixture::lastForm(const QString& path) const
{
    const auto requests = const_cast<FakeDsm&>(dsm).http().requests(path);
    return requests.isEmpty() ? QList<QPair<QString, QString>>() : requests.last().formItems();
}

void verifyAndDrop(std::unique_ptr<AudioStationFixture>& fixture)
{
    // Read the problems before the reset destroys the fakes. The reset precedes QVERIFY2 because a
    // failed check returns at once and would leave the fixture alive.
    QStringList problems;
    if (fixture)
        problems = fixture->dsm.problems() + fixture->relay.problems();
    fixture.reset();
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
}

} // namespace velorin::test
