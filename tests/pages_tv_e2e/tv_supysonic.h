#pragma once

#include "app_startup_e2e/supysonic_session.h"

namespace velorin::test {

// A supysonic with the sample library and the program signed in and synced against it, as the
// TV pages' end-to-end tests start.
struct TvSupysonic {
    // Empty when all went well, else what failed with the fixture's log.
    QString start()
    {
        if (!supysonic.start(sampleTracks(), "ann", "secret pass"))
            return supysonic.error();
        QString error;
        if (!session.start(supysonic, fixture, &error))
            return error + QLatin1Char('\n') + fixture.log.dump();
        return {};
    }

    SupysonicServer supysonic;
    StartupFixture fixture;
    SupysonicSession session;
};

} // namespace velorin::test
