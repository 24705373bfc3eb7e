// The real-server harness, the first-start fixture and the transfer peers, shared rather than copied.
#include "integration_supysonic/supysonic_server.cpp"
#include "server_sync/real_client_fixture.cpp"
#include "server_sync/sync_fixture.cpp"
#include "transfer/transfer_peers.cpp"
