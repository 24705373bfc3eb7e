#pragma once

namespace velorin {

// Turns SIGTERM, SIGINT and SIGHUP into QCoreApplication::quit on the event loop, so the
// program leaves through aboutToQuit (where the play queue is saved) instead of dying.
// Call once, after the application object exists.
void quitOnTerminationSignals();

} // namespace velorin
