// The two ends of a transfer on 127.0.0.1, shared with the protocol's tests.
#include "transfer/transfer_peers.cpp"
