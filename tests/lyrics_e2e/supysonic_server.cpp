// The real Subsonic server, shared with the supysonic tests.
#include "integration_supysonic/supysonic_server.cpp"
