// The session start of the start-up end-to-end test, shared rather than copied.
#include "app_startup_e2e/supysonic_session.cpp"
