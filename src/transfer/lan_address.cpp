#include "transfer/lan_address.h"

#include <QNetworkInterface>

namespace velorin {
namespace {

bool isPrivate(const QHostAddress& ip)
{
    for (const char* net : {"10.0.0.0/8", "172.16.0.0/12", "192.168.0.0/16"})
        if (ip.isInSubnet(QHostAddress::parseSubnet(QString::fromLatin1(net))))
            return true;
    return false;
}

} // namespace

std::optional<QHostAddress> lanIPv4Address()
{
    std::optional<QHostAddress> wired;
    for (const QNetworkInterface& iface : QNetworkInterface::allInterfaces()) {
        const auto flags = iface.flags();
        if (!flags.testFlag(QNetworkInterface::IsUp) || !flags.testFlag(QNetworkInterface::IsRunning)
            || flags.testFlag(QNetworkInterface::IsLoopBack) || iface.type() == QNetworkInterface::Virtual)
            continue;
        for (const QNetworkAddressEntry& entry : iface.addressEntries()) {
            const QHostAddress ip = entry.ip();
            if (ip.protocol() != QAbstractSocket::IPv4Protocol || ip.isLoopback() || !isPrivate(ip))
                continue;
            if (iface.type() == QNetworkInterface::Wifi)
                return ip;
            if (!wired)
                wired = ip;
        }
    }
    return wired;
}

} // namespace velorin
