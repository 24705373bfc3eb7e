// The Subsonic suite's real-server harness, built into these tests as well.
#include "integration_supysonic/supysonic_server.cpp"
