/*
 * Listens for the kernel's link, address and route messages and reduces the routing tables to one
 * kind of connectivity. start() opens the socket and ties it to the event loop: the notifier runs
 * drain(), which restarts the settle timer, and the timer's end emits changed() with what
 * current() reads. start() emits nothing itself, so the first state has to be asked from
 * current(), which needs no socket.
 */
#include "base/kernel_route_monitor.h"

#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QTimer>

#ifdef Q_OS_LINUX
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace velorin {

namespace {

// Changes come in bursts (a link, its addresses, its routes): they are read once it settles.
constexpr int kSettleMs = 200;

// An unreadable file gives empty text, which the parsers take as no default route.
QByteArray readProcFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool isLoopback(const QString& name) { return name == QLatin1String("lo"); }

} // namespace

KernelRouteMonitor::KernelRouteMonitor(QObject* parent) : QObject(parent) {}

KernelRouteMonitor::~KernelRouteMonitor()
{
#ifdef Q_OS_LINUX
    if (m_socket >= 0)
        ::close(m_socket);
#endif
}

bool KernelRouteMonitor::start()
{
#ifdef Q_OS_LINUX
    // Non-blocking, because drain() reads until recv() fails; a blocking socket would stall the
    // event loop there.
    m_socket = ::socket(AF_NETLINK, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, NETLINK_ROUTE);
    if (m_socket < 0)
        return false;
    sockaddr_nl address{};
    address.nl_family = AF_NETLINK;
    address.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_IFADDR | RTMGRP_IPV4_ROUTE | RTMGRP_IPV6_IFADDR | RTMGRP_IPV6_ROUTE;
    if (::bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(m_socket);
        // Marks it closed, so the destructor does not close the same descriptor again.
        m_socket = -1;
        return false;
    }
    m_settle = new QTimer(this);
    m_settle->setSingleShot(true);
    m_settle->setInterval(kSettleMs);
    connect(m_settle, &QTimer::timeout, this, [this] { emit changed(current()); });
    m_notifier = new QSocketNotifier(m_socket, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &KernelRouteMonitor::drain);
    return true;
#else
    return false;
#endif
}

void KernelRouteMonitor::drain()
{
#ifdef Q_OS_LINUX
    // What changed is read from the routing table afterwards; the messages only say when.
    char buffer[8192];
    while (::recv(m_socket, buffer, sizeof buffer, 0) > 0) {
    }
    // Starting a running timer restarts it: messages at 0 and 150 ms give one changed() at 350 ms.
    m_settle->start();
#endif
}

QList<ConnectivityType> KernelRouteMonitor::current() const
{
    QString device = defaultRouteInterfaceIpv4(readProcFile(QStringLiteral("/proc/net/route")));
    // IPv6 is asked only when IPv4 has no default route, so IPv4 decides where both exist.
    if (device.isEmpty())
        device = defaultRouteInterfaceIpv6(readProcFile(QStringLiteral("/proc/net/ipv6_route")));
    if (device.isEmpty())
        return {};
    return connectivityOf(device, QStringLiteral("/sys/class/net"));
}

QList<ConnectivityType> KernelRouteMonitor::connectivityOf(const QString& interfaceName, const QString& sysClassNet)
{
    const QString folder = sysClassNet + QLatin1Char('/') + interfaceName;
    // Anything without these entries counts as ethernet, a tunnel included.
    if (QFileInfo::exists(folder + QStringLiteral("/wireless")) || QFileInfo::exists(folder + QStringLiteral("/phy80211")))
        return {ConnectivityType::wifi};
    return {ConnectivityType::ethernet};
}

QString KernelRouteMonitor::defaultRouteInterfaceIpv4(const QByteArray& procNetRoute)
{
    // "Iface Destination Gateway Flags RefCnt Use Metric Mask …", hexadecimal, one route a line.
    const QList<QByteArray> lines = procNetRoute.split('\n');
    // Starts at 1 to pass over the column headings.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> fields = lines[i].simplified().split(' ');
        if (fields.size() < 8)
            continue;
        bool ok = false;
        const uint flags = fields[3].toUInt(&ok, 16);
        constexpr uint kUp = 0x1;
        if (ok && (flags & kUp) && fields[1] == "00000000" && fields[7] == "00000000" && !isLoopback(QString::fromLatin1(fields[0])))
            return QString::fromLatin1(fields[0]);
    }
    return {};
}

QString KernelRouteMonitor::defaultRouteInterfaceIpv6(const QByteArray& procNetIpv6Route)
{
    // "dest dest_prefix_len source source_prefix_len next_hop metric refcnt use flags iface".
    for (const QByteArray& line : procNetIpv6Route.split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 10)
            continue;
        bool ok = false;
        const uint flags = fields[8].toUInt(&ok, 16);
        constexpr uint kUp = 0x1;
        constexpr uint kReject = 0x200;
        // Flags 00000201 are up but also reject, a route that refuses packets, so such a line is
        // skipped.
        if (ok && (flags & kUp) && !(flags & kReject) && fields[0] == QByteArray(32, '0') && fields[1] == "00"
            && !isLoopback(QString::fromLatin1(fields[9])))
            return QString::fromLatin1(fields[9]);
    }
    return {};
}

} // namespace velorin
