/*
 * Turns a relay's JSON reply into base URLs and lists them in the order they are to be tried.
 * Parsing takes one of two ways: a connected server fills in the addresses and the control host,
 * anything else yields at most another site to ask. Values of an unexpected JSON type turn into
 * empty text or empty arrays rather than errors.
 */
#include "server/hosts/quick_connect_info.h"

#include <QJsonArray>
#include <QJsonValue>

namespace velorin {

namespace {

constexpr int kDefaultPort = 5000;

// Ports come as numbers, sometimes as texts.
QString portText(const QJsonValue& value)
{
    if (value.isDouble())
        return QString::number(value.toInteger());
    return value.toString();
}

QString httpUrl(const QString& host, const QString& port)
{
    return QStringLiteral("http://") + host + QLatin1Char(':') + port + QLatin1Char('/');
}

} // namespace

QuickConnectInfo parseQuickConnectInfo(const QJsonObject& reply)
{
    QuickConnectInfo info;
    const QJsonValue server = reply.value(QLatin1String("server"));
    const QJsonValue service = reply.value(QLatin1String("service"));
    const QJsonValue env = reply.value(QLatin1String("env"));
    // All three objects must be present; if one is missing, the reply is read for its sites even
    // when the state is "CONNECTED".
    if (server.isObject() && service.isObject() && env.isObject()
        && server[QLatin1String("ds_state")].toString() == QLatin1String("CONNECTED")) {
        const QJsonValue portValue = service[QLatin1String("port")];
        // One port serves the LAN, WAN and IPv6 URLs: 5001 or "5001" gives "5001", a missing or
        // null one "5000". The relay has its own port.
        const QString port = portValue.isUndefined() || portValue.isNull() ? QString::number(kDefaultPort)
                                                                           : portText(portValue);
        const QJsonValue relayIp = service[QLatin1String("relay_ip")];
        if (!relayIp.isUndefined() && !relayIp.isNull())
            info.relayUrl = httpUrl(relayIp.toString(), portText(service[QLatin1String("relay_port")]));
        info.wanUrl = httpUrl(server[QLatin1String("external")][QLatin1String("ip")].toString(), port);
        const QJsonArray interfaces = server[QLatin1String("interface")].toArray();
        // Only the first interface counts, and IPv6 is looked for there alone. Without interfaces
        // lanUrl stays empty.
        if (!interfaces.isEmpty()) {
            const QJsonObject first = interfaces.first().toObject();
            info.lanUrl = httpUrl(first.value(QLatin1String("ip")).toString(), port);
            for (const QJsonValue& address : first.value(QLatin1String("ipv6")).toArray()) {
                // A missing addr_type reads as -1, so it cannot pass for type 0; the first match
                // ends the search.
                if (address[QLatin1String("addr_type")].toInt(-1) == 0) {
                    info.ipv6Url = QStringLiteral("http://[") + address[QLatin1String("address")].toString()
                        + QStringLiteral("]:") + port + QLatin1Char('/');
                    break;
                }
            }
        }
        info.controlHost = env[QLatin1String("control_host")].toString();
        return info;
    }
    const QJsonArray sites = reply.value(QLatin1String("sites")).toArray();
    if (!sites.isEmpty())
        info.site = sites.first().toString();
    return info;
}

QStringList candidateUrls(const QuickConnectInfo& info)
{
    QStringList urls{info.lanUrl, info.wanUrl};
    if (info.ipv6Url)
        urls.append(*info.ipv6Url);
    if (info.relayUrl)
        urls.append(*info.relayUrl);
    return urls;
}

} // namespace velorin
