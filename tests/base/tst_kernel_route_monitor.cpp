/*
 * Feeds routing tables in the kernel's text format, and a made-up tree of interface folders, to
 * the parsing functions of the route monitor. The functions take their input as arguments, so the
 * results don't depend on the network of the machine running the tests. An empty name stands for
 * no usable default route.
 */
#include "base/kernel_route_monitor.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

using namespace velorin;

namespace {

const QByteArray kRouteHeader =
    "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";

} // namespace

// The routing table as the kernel prints it: the interface of a default route, or none.
class TestKernelRouteMonitor : public QObject {
    Q_OBJECT
private slots:
    void defaultRouteIpv4_data()
    {
        QTest::addColumn<QByteArray>("table");
        QTest::addColumn<QString>("device");
        // A default route has destination and mask zero. Flags 0003 mean up and via a gateway; the
        // second eth0 line is the local network and has a destination of its own.
        QTest::newRow("default via a gateway")
            << kRouteHeader + "eth0\t00000000\t010200C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n"
                              "eth0\t000200C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n"
            << "eth0";
        QTest::newRow("only the local network") << kRouteHeader + "veth1\t00003E0A\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n"
                                                << "";
        // Flags 0002 lack the lowest bit, which marks a route as up, so this default route does
        // not count although its destination is zero.
        QTest::newRow("default route down") << kRouteHeader + "wlan0\t00000000\t0101A8C0\t0002\t0\t0\t0\t00000000\t0\t0\t0\n"
                                            << "";
        // The default route is not the first entry, so the search has to go past br0 to reach
        // wlp2s0.
        QTest::newRow("second table entry") << kRouteHeader + "br0\t0000A8C0\t00000000\t0001\t0\t0\t0\t0000FFFF\t0\t0\t0\n"
                                                              "wlp2s0\t00000000\t0101A8C0\t0003\t0\t0\t600\t00000000\t0\t0\t0\n"
                                            << "wlp2s0";
        QTest::newRow("empty") << kRouteHeader << "";
    }
    void defaultRouteIpv4()
    {
        QFETCH(QByteArray, table);
        QFETCH(QString, device);
        // QString compares null and empty as equal, so either form of "no interface" passes.
        QCOMPARE(KernelRouteMonitor::defaultRouteInterfaceIpv4(table), device);
    }

    void defaultRouteIpv6_data()
    {
        // An IPv6 address is printed as 32 hex digits without colons; all zeros with prefix length
        // 00 is the default destination.
        const QByteArray zero(32, '0');
        QTest::addColumn<QByteArray>("table");
        QTest::addColumn<QString>("device");
        QTest::newRow("default via a router")
            << "fd000000000000000000000000000000 40 " + zero + " 00 " + zero + " 00000100 00000001 00000000 00000001     eth0\n"
                   + zero + " 00 " + zero + " 00 fd000000000000000000000000000001 00000400 00000002 00000000 00000003     eth0\n"
            << "eth0";
        // The kernel's own "unreachable" default sits on the loopback with the reject flag.
        QTest::newRow("unreachable default") << zero + " 00 " + zero + " 00 " + zero
                                                    + " ffffffff 00000001 00000000 00200200       lo\n"
                                             << "";
        // The destination has a 64-bit prefix, printed as hex 40, so this route is up but is no
        // default.
        QTest::newRow("link-local only")
            << "fe800000000000000000000000000000 40 " + zero + " 00 " + zero + " 00000100 00000002 00000000 00000001     eth0\n"
            << "";
    }
    void defaultRouteIpv6()
    {
        QFETCH(QByteArray, table);
        QFETCH(QString, device);
        QCOMPARE(KernelRouteMonitor::defaultRouteInterfaceIpv6(table), device);
    }

    void wirelessInterfacesAreWifi()
    {
        // The temporary folder takes the place of the system's interface folder. Either a wireless
        // or a phy80211 entry below the interface makes it Wi-Fi; eth0 has neither and counts as
        // ethernet.
        QTemporaryDir sys;
        QVERIFY(QDir(sys.path()).mkpath(QStringLiteral("wlan0/wireless")));
        QVERIFY(QDir(sys.path()).mkpath(QStringLiteral("wlp3s0/phy80211")));
        QVERIFY(QDir(sys.path()).mkpath(QStringLiteral("eth0")));
        QCOMPARE(KernelRouteMonitor::connectivityOf(QStringLiteral("wlan0"), sys.path()), QList<ConnectivityType>{ConnectivityType::wifi});
        QCOMPARE(KernelRouteMonitor::connectivityOf(QStringLiteral("wlp3s0"), sys.path()), QList<ConnectivityType>{ConnectivityType::wifi});
        QCOMPARE(KernelRouteMonitor::connectivityOf(QStringLiteral("eth0"), sys.path()), QList<ConnectivityType>{ConnectivityType::ethernet});
    }
};

QTEST_GUILESS_MAIN(TestKernelRouteMonitor)
#include "tst_kernel_route_monitor.moc"
