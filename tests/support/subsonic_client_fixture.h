#pragma once

#include "base/clock.h"
#include "fakes/navidrome/fake_navidrome_server.h"
#include "fakes/subsonic/client_fixture.h"
#include "fakes/subsonic/fake_subsonic_server.h"
#include "server/errors/ms_error_info.h"
#include "server/subsonic/navidrome_service.h"
#include "server/subsonic/subsonic_service.h"

#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

namespace velorin::test {

// Runs `call`; the server error it raised, none when it raised nothing or no server error.
std::optional<MSErrorInfo> errorOf(const std::function<void()>& call);

// A client of the Subsonic family on a configuration whose only host is a given server.
// Test objects inherit it: openClient in init, closeClient in cleanup.
template <class Client>
struct FamilyClientFixture {
    std::unique_ptr<ServerFixture> fixture;
    std::unique_ptr<Client> client;

    void openClient(const QString& baseUrl, const QString& username, const QString& password,
                    const Clock& clock = Clock::system())
    {
        constexpr MusicServerType kind = std::is_base_of_v<NavidromeService, Client> ? MusicServerType::navidrome
                                                                                      : MusicServerType::subsonic;
        fixture = std::make_unique<ServerFixture>(kind, QStringList{baseUrl}, username, password);
        client = std::make_unique<Client>(*fixture->server, fixture->httpClient(), nullptr, clock);
    }

    // The client goes before the configuration it refers to.
    void closeClient()
    {
        client.reset();
        fixture.reset();
    }
};

// The same against a fake server that knows user "ann" with password "pw" and notes what it
// finds wrong.
template <class Fake, class Client>
struct FakeClientFixture : FamilyClientFixture<Client> {
    std::unique_ptr<Fake> fake;

    void openFakeClient(const Clock& clock = Clock::system())
    {
        const QString username = QStringLiteral("ann");
        const QString password = QStringLiteral("pw");
        if constexpr (std::is_constructible_v<Fake, QString, QString, QString>)
            fake = std::make_unique<Fake>(username, password, kClientName);
        else
            fake = std::make_unique<Fake>(username, password);
        this->openClient(fake->baseUrl(), username, password, clock);
    }

    // Drops client, configuration and fake; answers the fake's problems for the test to check.
    QStringList closeFakeClient()
    {
        const QStringList problems = fake ? fake->problems() : QStringList();
        this->closeClient();
        fake.reset();
        return problems;
    }
};

using SubsonicFakeFixture = FakeClientFixture<FakeSubsonicServer, SubsonicService>;
using NavidromeFakeFixture = FakeClientFixture<FakeNavidromeServer, NavidromeService>;

} // namespace velorin::test
