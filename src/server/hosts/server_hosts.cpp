/*
 * Builds, merges and prints host lists, with the canModify flag telling replaceable fixed hosts
 * from the others.
 */
#include "server/hosts/server_hosts.h"

#include "server/config/server_config.h"

#include <QStringList>

#include <algorithm>

namespace velorin {

HostInfo hostFromUrl(const QString& url) { return HostInfo{url, false}; }

void mergeServerHosts(ServerConfig& server, const QList<HostInfo>& hosts)
{
    // An empty list, or one with modifiable hosts only, leaves the old fixed hosts in place. The
    // removal must precede the appending, or it would take out the new fixed hosts too.
    const bool bringsFixed = std::any_of(hosts.begin(), hosts.end(), [](const HostInfo& h) { return !h.canModify; });
    if (bringsFixed)
        server.hosts.removeIf([](const HostInfo& h) { return !h.canModify; });
    for (const HostInfo& host : hosts) {
        if (!server.hosts.contains(host))
            server.hosts.append(host);
    }
}

QString hostListText(const QList<HostInfo>& hosts)
{
    QStringList urls;
    for (const HostInfo& host : hosts)
        urls.append(host.url);
    return QStringLiteral("[") + urls.join(QStringLiteral(", ")) + QStringLiteral("]");
}

} // namespace velorin
