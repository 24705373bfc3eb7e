#pragma once

#include "journey_server.h"
#include "program_in_process.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace velorin::test {

// The folder for a journey's pictures, "journey-shots/<name>" under the build folder, emptied.
QString journeyShotsFolder(const QString& name);

// Runs this binary again with `arguments`, handing it `server` in "server.json" of `folder`
// (removed afterwards: it holds the password), while this process's event loop keeps the
// servers it runs turning. Empty when the run ended by itself with exit code 0; else why not.
QString runJourneyProcess(const JourneyServer& server, const QString& folder, const QStringList& arguments,
                          int timeoutMs = 400000);

// A run on a fresh profile (a temporary home) in `language` ("zh_CN.UTF-8"), its pictures in
// journey-shots/<name>: this binary again with `runArgument`, the folder, then `more`.
QString runFreshJourney(const JourneyServer& server, const QString& language, const QString& name,
                        const QString& runArgument, const QStringList& more);

// Inside a run: the server its test handed it (without an address when there is none).
JourneyServer readJourneyServer(const QString& folder);
// Inside a run: the program started in the light or the dark theme, as a user who chose it
// earlier finds it; null when its window does not show.
std::unique_ptr<ProgramInProcess> startInTheme(bool dark);
// After a failed step: the window as it left it ("failed.png" in `folder`), and the log's end.
void keepWhatFailed(WindowDriver& driver, const QString& folder);

} // namespace velorin::test
