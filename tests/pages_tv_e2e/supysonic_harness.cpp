// The Subsonic integration harness, shared rather than copied.
#include "integration_supysonic/supysonic_server.cpp"
