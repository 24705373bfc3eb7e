#pragma once

#include "server/config/host_info.h"

#include <QList>
#include <QString>

namespace velorin {

class ServerConfig;

// A fixed host (canModify false) for an address the program found itself.
HostInfo hostFromUrl(const QString& url);

// Fresh fixed hosts replace the server's old fixed hosts: when `hosts` holds one with canModify
// false, the server's fixed hosts go first; then every listed host the server lacks is appended in order.
void mergeServerHosts(ServerConfig& server, const QList<HostInfo>& hosts);

// "[url1, url2]" for console diagnostics.
QString hostListText(const QList<HostInfo>& hosts);

} // namespace velorin
