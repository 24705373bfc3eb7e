// The start-up fixture's tone writer and the Subsonic integration harness, shared rather than copied.
#include "app_startup/startup_fixture.cpp"
#include "integration_supysonic/supysonic_server.cpp"
