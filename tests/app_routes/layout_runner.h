#pragma once

#include "dialog_coverage.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace velorin::test {

// The argument that makes a test binary of this folder run the program in its own process; the
// next one names the run (one of `LayoutRuns::runs`).
inline const QString kInProgramArgument = QStringLiteral("--in-program");

// The maker's addresses (latest-version file, quote service, web site) as the runner's fake
// answers them, the servers it runs, and the DLNA renderer it starts on the test's own LAN.
struct WalkFakes {
    static constexpr const char* kLatestVersion = "9.9.9";
    static constexpr int kLatestBuild = 99999;
    static constexpr const char* kNote = "Lyrics follow the song";
    static constexpr const char* kRendererName = "Velorin Walk Renderer";
    // Empty when the renderer runs; else why the test's LAN could not be made.
    static QString rendererMissing();
    // The Subsonic server's address ("http://127.0.0.1:<port>/"), and an HTTPS server's that
    // shows a certificate of its own making.
    static QString serverUrl();
    static QString selfSignedServerUrl();
    // A DiskStation that asks for a one-time code, and the Plex account service, whose account
    // has one server.
    static QString diskStationUrl();
    static QString plexAccountUrl();
    static constexpr const char* kPlexLogin = "ann@walk.test";
    static constexpr const char* kPlexServer = "Walk Plex";
    // Hands what this run showed to the runner's check (LayoutRuns::checkSeen).
    static void keepSeen(const SeenInWindow& seen);
};

// What a test of this folder runs: the program's processes one after another, each named
// ("desktop", "tv", …); with `renderer` the whole test runs in a network namespace of its own,
// beside a DLNA renderer in another (where namespaces cannot be made it runs without one).
struct LayoutRuns {
    QStringList runs{QStringLiteral("desktop"), QStringLiteral("tv")};
    bool renderer = false;
    // When set, run after the runs over what they all showed (each run keeps it with
    // WalkFakes::keepSeen): what should have shown and did not, one line each.
    std::function<QStringList(const SeenInWindow& seen)> checkSeen;
};

// The main of a test that runs in the program's own process, one process per run (the
// program's objects are one per process). Without kInProgramArgument it starts the Subsonic
// server and the fakes, writes the walk profile and runs this binary again for each run, their
// loops turning meanwhile; with it, it runs the test object `makeRunTest(run)` gives.
// VELORIN_WALK_PROFILE=DIR keeps the profile in DIR (e.g. for tools/screenshot --profile);
// VELORIN_WALK_ARGS passes Qt Test arguments to the runs, split at ";".
int runLayouts(int argc, char** argv, const LayoutRuns& runs,
               const std::function<std::unique_ptr<QObject>(const QString& run)>& makeRunTest);

} // namespace velorin::test
