#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace velorin {

// The addresses the QuickConnect relay reports for an Audio Station server.
struct QuickConnectInfo {
    QString lanUrl;
    QString wanUrl;
    std::optional<QString> ipv6Url;
    std::optional<QString> relayUrl;
    QString controlHost;
    std::optional<QString> site;  // another relay host to ask instead
};

// Reads one relay reply. A server that is not "CONNECTED" gives only `site` (the first of "sites").
QuickConnectInfo parseQuickConnectInfo(const QJsonObject& reply);

// LAN, WAN, then IPv6 and relay when known: the LAN address becomes the main line.
QStringList candidateUrls(const QuickConnectInfo& info);

} // namespace velorin
