// The start-up test fixture, shared with the start-up tests.
#include "app_startup/startup_fixture.cpp"
