// The Subsonic server and the program started in this process, shared rather than copied.
#include "integration_supysonic/supysonic_server.cpp"
#include "journey/program_in_process.cpp"
