// The real-server harness, the program in a process, the fresh-profile fixture and the session
// start against a real server, shared rather than copied.
#include "app_startup/startup_fixture.cpp"
#include "app_startup_e2e/supysonic_session.cpp"
#include "integration_supysonic/supysonic_server.cpp"
#include "journey/program_in_process.cpp"
