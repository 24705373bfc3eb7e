#pragma once

#include <cstdint>
#include <string>

// A player's reads, with plain sockets as a media player does them: poll, then receive what is
// there. Requests go to 127.0.0.1:`port`.
namespace stream_client {

// A blocking connection to 127.0.0.1:`port`; -1 when refused.
int connectLoopback(uint16_t port);

// Streams `target` for `seconds` and answers the body bytes received; -1 when it broke.
int64_t streamFor(uint16_t port, const std::string& target, const std::string& extraHeaders, int seconds);

// A seek: asks for the body from `offset` on and answers the milliseconds from the connect to
// its first byte (checked against the file's pattern); -1 when it did not come.
double firstByteMs(uint16_t port, const std::string& target, const std::string& extraHeaders, int64_t offset);

} // namespace stream_client
