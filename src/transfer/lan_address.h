#pragma once

#include <QHostAddress>

#include <optional>

namespace velorin {

// This machine's IPv4 address on the local network: a Wi-Fi interface first, else another
// interface that is up, not loopback and not virtual; none when there is no such network.
std::optional<QHostAddress> lanIPv4Address();

} // namespace velorin
