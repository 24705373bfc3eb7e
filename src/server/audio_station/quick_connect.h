#pragma once

#include "server/hosts/quick_connect_info.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

namespace velorin {

class MusicService;

// Where the QuickConnect relay is asked. Both requests go to "https://" + host + "/Serv.php".
struct QuickConnectRelaySettings {
    QString directorySite = QStringLiteral("global.quickconnect.to");  // the global directory
    int maxRedirects = 3;  // sites a reply may send the query on to; a site is never asked twice
};
// The process's relay settings; tests point them at a local fake.
QuickConnectRelaySettings& quickConnectRelaySettings();

// The server-information query for a QuickConnect id at `site` (the directory site when none),
// following the sites the replies name; a connected server without a relay address gets a
// tunnel request at its control host. Failures are printed on the console and give none.
QCoro::Task<std::optional<QuickConnectInfo>> queryQuickConnectServer(MusicService& client, QString quickConnectId,
                                                                     std::optional<QString> site = std::nullopt);

// The tunnel request at `controlHost`; a failure is printed on the console and gives none.
QCoro::Task<std::optional<QuickConnectInfo>> requestQuickConnectTunnel(MusicService& client, QString quickConnectId,
                                                                       QString controlHost);

// The usable addresses of a relay answer, in candidate order: the ones without a host are dropped.
QStringList usableCandidateUrls(const QuickConnectInfo& info);

// With a QuickConnect id the relay's addresses replace the server's earlier fixed hosts (the
// user's own stay); then a reachable host is chosen among them ("webman/pingpong.cgi?quickconnect=true").
// True when one was chosen; the client is then connected. A server without a QuickConnect id is
// probed only when it has at least two hosts.
QCoro::Task<bool> resolveQuickConnect(MusicService& client);

} // namespace velorin
