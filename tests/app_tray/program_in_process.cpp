// The program started in this process, shared with the journey tests.
#include "journey/program_in_process.cpp"
