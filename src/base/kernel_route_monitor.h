#pragma once

#include "base/network_state.h"

#include <QList>
#include <QObject>
#include <QString>

class QSocketNotifier;
class QTimer;

namespace velorin {

// The machine's network as the Linux kernel's routing table tells it, followed through a
// netlink socket: connected while a default route leads out through an interface (Wi-Fi when
// that interface is a wireless one), none without. Used where no network manager reports.
class KernelRouteMonitor : public QObject {
    Q_OBJECT
public:
    explicit KernelRouteMonitor(QObject* parent = nullptr);
    ~KernelRouteMonitor() override;

    // Opens the socket; false where the kernel offers none (then nothing is followed).
    bool start();
    // The connectivity the routing table shows now.
    QList<ConnectivityType> current() const;

    // The connectivity a default route's interface gives: Wi-Fi for a wireless one.
    static QList<ConnectivityType> connectivityOf(const QString& interfaceName, const QString& sysClassNet);
    // The interface of the first default route in the text of /proc/net/route, or of
    // /proc/net/ipv6_route; empty when there is none. Loopback routes do not count.
    static QString defaultRouteInterfaceIpv4(const QByteArray& procNetRoute);
    static QString defaultRouteInterfaceIpv6(const QByteArray& procNetIpv6Route);

signals:
    // A link, address or route changed and the connectivity it gives may have with it.
    void changed(const QList<ConnectivityType>& connectivity);

private:
    void drain();

    int m_socket = -1;
    QSocketNotifier* m_notifier = nullptr;
    QTimer* m_settle = nullptr;
};

} // namespace velorin
