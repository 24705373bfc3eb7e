#pragma once

#include "fakes/audio_station/fake_dsm.h"
#include "fakes/audio_station/fake_quick_connect_relay.h"
#include "server/audio_station/audio_station_service.h"
#include "server/config/music_service_config.h"
#include "server/music_service_manager.h"

#include <memory>

namespace velorin::test {

// A fake DSM with a small library, a configuration whose device name the fake expects, one
// Audio Station server "S1" of user "ann" on it (no host when `withHost` is false), and a
// manager (with the shared interceptor chain, trusting the fake relay's certificate) that made
// its client. The relay settings point at `relay`.
struct AudioStationFixture {
    explicit AudioStationFixture(bool withHost = true, MusicServiceManagerOptions options = {});
    ~AudioStationFixture();

    FakeDsm dsm;
    FakeQuickConnectRelay relay;
    ManualClock clock{QDateTime(QDate(2024, 6, 1), QTime(12, 0))};
    std::unique_ptr<MusicServiceConfig> config;
    std::unique_ptr<MusicServiceManager> manager;
    std::shared_ptr<ServerConfig> server;
    int changes = 0;       // runs of the configuration's change callback
    int tokenExpired = 0;  // re-login notices

    AudioStationService& client() const;
    ServerCredentials& credentials() const;
    // Signs in and forgets the requests and changes that took.
    void signIn();
    // The form of the last request that reached the fake at `path`.
    QList<QPair<QString, QString>> lastForm(const QString& path) const;
};

// Fails the current test when a fake saw anything wrong, then drops the fixture.
void verifyAndDrop(std::unique_ptr<AudioStationFixture>& fixture);

} // namespace velorin::test
