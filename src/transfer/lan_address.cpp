/*
 * Finds which IPv4 address of this machine another device on the network can use. One path lists
 * the interfaces, marks those that carry the default route, classes each address and keeps the
 * best ranked. The other asks the kernel which source address it would choose for a given target.
 * Both give none when they find no address.
 */
#include "transfer/lan_address.h"

#include <QFile>
#include <QNetworkInterface>
#include <QSet>

#include <algorithm>
#include <tuple>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace velorin {
namespace {

bool inSubnet(const QHostAddress& ip, const char* net)
{
    return ip.isInSubnet(QHostAddress::parseSubnet(QString::fromLatin1(net)));
}

// The interfaces the IPv4 default route leaves by (Linux); empty where that cannot be read.
QSet<QString> defaultRouteInterfaces()
{
    QSet<QString> names;
    QFile routes(QStringLiteral("/proc/net/route"));
    if (!routes.open(QIODevice::ReadOnly))
        return names;
    routes.readLine(); // the column titles
    while (!routes.atEnd()) {
        // simplified() turns tabs and the line end into single separators before the split. The
        // mask at index 7 is checked along with the destination, because a zero destination is the
        // default route only with a zero mask.
        const QList<QByteArray> fields = routes.readLine().simplified().split(' ');
        // Iface Destination Gateway Flags RefCnt Use Metric Mask ...
        if (fields.size() >= 8 && fields[1] == "00000000" && fields[7] == "00000000")
            names.insert(QString::fromLatin1(fields[0]));
    }
    return names;
}

} // namespace

LanAddressKind lanAddressKind(const QHostAddress& ip)
{
    if (ip.protocol() != QAbstractSocket::IPv4Protocol || ip.isLoopback() || ip.isMulticast() || ip.isBroadcast()
        || inSubnet(ip, "0.0.0.0/8") || inSubnet(ip, "240.0.0.0/4"))
        return LanAddressKind::unusable;
    if (inSubnet(ip, "10.0.0.0/8") || inSubnet(ip, "172.16.0.0/12") || inSubnet(ip, "192.168.0.0/16"))
        return LanAddressKind::privateNetwork;
    if (inSubnet(ip, "100.64.0.0/10"))
        return LanAddressKind::sharedNetwork;
    if (inSubnet(ip, "169.254.0.0/16"))
        return LanAddressKind::linkLocal;
    return LanAddressKind::global;
}

std::optional<QHostAddress> chooseLanAddress(const QList<LanCandidate>& candidates)
{
    std::optional<QHostAddress> best;
    // Tuples compare left to right, and false sorts before true. A wired public address on the
    // default route ranks (false, false, 2, true) and beats a wired private one elsewhere at
    // (false, true, 0, true). The third element depends on the order of the LanAddressKind
    // enumerators.
    std::tuple<bool, bool, int, bool> bestRank;
    for (const LanCandidate& c : candidates) {
        const LanAddressKind kind = lanAddressKind(c.ip);
        if (kind == LanAddressKind::unusable)
            continue;
        // Smaller is better; the first of equals stays.
        const std::tuple rank{kind == LanAddressKind::linkLocal, !c.defaultRoute, int(kind), !c.wifi};
        if (!best || rank < bestRank) {
            best = c.ip;
            bestRank = rank;
        }
    }
    return best;
}

std::optional<QHostAddress> lanIPv4Address()
{
    // If the route table cannot be read this set is empty, no candidate counts as the default
    // route, and address kind and Wi-Fi decide.
    const QSet<QString> viaDefault = defaultRouteInterfaces();
    QList<LanCandidate> candidates;
    for (const QNetworkInterface& iface : QNetworkInterface::allInterfaces()) {
        const auto flags = iface.flags();
        if (!flags.testFlag(QNetworkInterface::IsUp) || !flags.testFlag(QNetworkInterface::IsRunning)
            || flags.testFlag(QNetworkInterface::IsLoopBack) || flags.testFlag(QNetworkInterface::IsPointToPoint)
            || iface.type() == QNetworkInterface::Virtual)
            continue;
        for (const QNetworkAddressEntry& entry : iface.addressEntries()) {
            if (entry.ip().protocol() != QAbstractSocket::IPv4Protocol)
                continue;
            candidates.append({entry.ip(), iface.type() == QNetworkInterface::Wifi, viaDefault.contains(iface.name())});
        }
    }
    return chooseLanAddress(candidates);
}

std::optional<QHostAddress> localAddressTowards(const QHostAddress& target)
{
    bool ipv4 = false;
    // The result is in host byte order, hence the htonl below; ipv4 ends up false for a target
    // with no IPv4 form.
    const quint32 to = target.toIPv4Address(&ipv4);
    if (!ipv4)
        return std::nullopt;
    // A datagram socket's connect only chooses the route and the source address: nothing is sent.
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return std::nullopt;
    sockaddr_in remote{};
    remote.sin_family = AF_INET;
    remote.sin_port = htons(9);
    remote.sin_addr.s_addr = htonl(to);
    sockaddr_in local{};
    socklen_t length = sizeof local;
    std::optional<QHostAddress> address;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&remote), sizeof remote) == 0
        && ::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) == 0 && local.sin_addr.s_addr != 0)
        address = QHostAddress(ntohl(local.sin_addr.s_addr));
    ::close(fd);
    return address;
}

} // namespace velorin
