#pragma once

#include "fakes/subsonic/fake_subsonic_server.h"
#include "support/current_server_fixture.h"

namespace velorin::test {

// A Subsonic fake (user "ann", password "pw") as the manager's current server "S1", with the
// program's own Subsonic client, while it lives.
struct CurrentSubsonicFake {
    CurrentSubsonicFake();

    // How many requests the fake had of `endpoint` ("getLyrics").
    int asked(const QString& endpoint) const { return int(fake.requests(endpoint).size()); }

    FakeSubsonicServer fake;
    CurrentServerFixture current;
};

} // namespace velorin::test
