// The real-server harness, the program in a process, the fresh-profile fixture and the two ends
// of a transfer on 127.0.0.1, shared rather than copied.
#include "integration_supysonic/supysonic_server.cpp"
#include "journey/program_in_process.cpp"
#include "app_startup/startup_fixture.cpp"
#include "transfer/transfer_peers.cpp"
