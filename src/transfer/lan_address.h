#pragma once

#include <QHostAddress>
#include <QList>
#include <QString>

#include <optional>

namespace velorin {

// What an IPv4 address is to a device on the same network.
enum class LanAddressKind {
    privateNetwork, // RFC 1918
    sharedNetwork,  // carrier-grade NAT, 100.64.0.0/10: handed out on some LANs
    global,         // a public address on the LAN interface
    linkLocal,      // 169.254.0.0/16: reachable only over the same link
    unusable,       // loopback, unspecified, multicast, reserved: no other device gets here
};
LanAddressKind lanAddressKind(const QHostAddress& ip);

// One IPv4 address of an interface that is up, running, and neither loopback, virtual nor a
// point-to-point tunnel.
struct LanCandidate {
    QHostAddress ip;
    bool wifi = false;
    bool defaultRoute = false; // the interface the default route leaves by
};

// The address another device on the LAN can reach: the default route's interface first (that
// is the one facing the LAN), then private before shared before public addresses, Wi-Fi before
// others; a link-local address only when there is nothing else. None when all are unusable.
std::optional<QHostAddress> chooseLanAddress(const QList<LanCandidate>& candidates);

// This machine's IPv4 address on the local network, by `chooseLanAddress` over its interfaces.
std::optional<QHostAddress> lanIPv4Address();

// The address this machine's packets to `target` leave from, as the system's routes choose it
// (what the other device sees of this one); none when no route leads there.
std::optional<QHostAddress> localAddressTowards(const QHostAddress& target);

} // namespace velorin
