// The sign-in page fixture and its steps, shared with the page tests.
#include "pages_server_setup/setup_page_fixture.cpp"
#include "pages_server_setup/sign_in_steps.cpp"
