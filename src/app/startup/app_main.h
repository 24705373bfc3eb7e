#pragma once

namespace velorin {

// The desktop application: libmpv, preference store, logging and the error hook, the global
// start-up, then the window. Answers the exit code.
int runMain(int argc, char* argv[]);

// The logging switch read straight from the store, before the settings load.
bool storedDebugMode();

} // namespace velorin
