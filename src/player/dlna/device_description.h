#pragma once

#include "player/dlna/dlna_renderer.h"

#include <QByteArray>
#include <optional>

namespace velorin {

// Descriptions larger than this are refused unread.
inline constexpr qint64 kMaxDeviceDescriptionBytes = 256 * 1024;

// Reads a UPnP device description into a renderer: the first device (root or embedded) that
// offers AVTransport. Control URLs are resolved against URLBase or `location`, and must stay on
// the host that served the description. Documents with a DTD are refused (no entity tricks),
// as are malformed ones; none for anything that is not a usable renderer.
std::optional<DlnaRenderer> parseDeviceDescription(const QByteArray& xml, const QUrl& location);

// One SSDP answer or announcement: its start line and headers (names lower-cased).
struct SsdpMessage {
    QByteArray startLine;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray header(const QByteArray& name) const;
};

inline constexpr int kMaxSsdpMessageBytes = 8 * 1024;
std::optional<SsdpMessage> parseSsdpMessage(const QByteArray& datagram);

} // namespace velorin
