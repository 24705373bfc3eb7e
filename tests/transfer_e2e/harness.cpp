// The real-server harness, the program in a process and the fresh-profile fixture, shared rather than copied.
#include "integration_supysonic/supysonic_server.cpp"
#include "journey/program_in_process.cpp"
#include "app_startup/startup_fixture.cpp"
