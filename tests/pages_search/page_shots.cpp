// The page pictures of the setup pages, shared rather than copied.
#include "pages_server_setup/page_shots.cpp"
