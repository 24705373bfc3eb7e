// Which address the receiver shows: the choice over a machine's addresses, and the program's
// own reading of the interfaces inside network namespaces this test makes, with only a CGNAT,
// a public, a link-local or no address at all.
#include "transfer/lan_address.h"

#include "support/network_namespaces.h"

#include <QCoreApplication>
#include <QStandardPaths>
#include <QtTest>

#include <cstdio>

using namespace velorin;
using namespace velorin::test;

namespace {

// Runs as two programs in one binary. Started normally, it runs the Qt Test class: two
// table-driven tests call the classifier and the chooser directly, and a third builds a network
// namespace and starts this same executable inside it. That child finds the variable named here in
// its environment, prints the one address it picks, or "none", and exits before any test starts.
// The parent compares the captured output with the row's expected address, so what the child
// prints and what the rows expect must stay in step.
constexpr auto kProbe = "VELORIN_LAN_PROBE";

// A namespace of its own with the given interfaces: "address/prefix" each on one end of a veth
// pair inside it (the other end has no address), a "+" in front puts the default route on it.
class Namespace {
public:
    explicit Namespace(const QStringList& interfaces)
        : m_name(QStringLiteral("vllan%1").arg(QCoreApplication::applicationPid()))
    {
        // The name depends only on the process id, so rows of one run share it and a recycled id
        // can meet a namespace left by a killed run. The result is ignored because usually there
        // is nothing to delete.
        runCommand({"ip", "netns", "del", m_name});
        m_ok = runCommand({"ip", "netns", "add", m_name}) == 0 && runCommand({"ip", "-n", m_name, "link", "set", "lo", "up"}) == 0;
        // The first failed step ends the loop and leaves m_ok false; an empty list leaves just the
        // loopback.
        for (int i = 0; m_ok && i < interfaces.size(); ++i) {
            QString address = interfaces[i];
            const bool route = address.startsWith('+');
            if (route)
                address.remove(0, 1);
            const QString dev = QStringLiteral("v%1").arg(i);
            const QString peer = dev + QStringLiteral("p");
            // Order matters: the kernel refuses a route through a device that is down, so the
            // route comes last. Both ends are raised because a veth end has no carrier while its
            // peer is down.
            m_ok = runCommand({"ip", "-n", m_name, "link", "add", dev, "type", "veth", "peer", "name", peer}) == 0
                && runCommand({"ip", "-n", m_name, "addr", "add", address, "dev", dev}) == 0
                && runCommand({"ip", "-n", m_name, "link", "set", peer, "up"}) == 0
                && runCommand({"ip", "-n", m_name, "link", "set", dev, "up"}) == 0
                && (!route || runCommand({"ip", "-n", m_name, "route", "add", "default", "dev", dev}) == 0);
        }
    }
    // Deleting the namespace also removes the veth pairs in it. This runs after a failed setup
    // too.
    ~Namespace() { runCommand({"ip", "netns", "del", m_name}); }
    bool ok() const { return m_ok; }
    // What this program finds inside it.
    QString probe() const
    {
        QString out;
        // Only the network view changes under "ip netns exec", so the executable's path still
        // works inside. The exit code is dropped: a failed start shows up as output that doesn't
        // match.
        runCommand({"ip", "netns", "exec", m_name, "env", QStringLiteral("%1=1").arg(kProbe), QCoreApplication::applicationFilePath()}, &out);
        return out;
    }

private:
    QString m_name;
    bool m_ok = false;
};

} // namespace

class TestLanAddress : public QObject {
    Q_OBJECT

private slots:
    void kinds_data()
    {
        QTest::addColumn<QString>("ip");
        QTest::addColumn<int>("kind");
        QTest::newRow("10/8") << "10.1.2.3" << int(LanAddressKind::privateNetwork);
        QTest::newRow("172.16/12") << "172.31.0.1" << int(LanAddressKind::privateNetwork);
        QTest::newRow("172.32 is public") << "172.32.0.1" << int(LanAddressKind::global);
        QTest::newRow("192.168/16") << "192.168.1.20" << int(LanAddressKind::privateNetwork);
        QTest::newRow("CGNAT") << "100.64.0.1" << int(LanAddressKind::sharedNetwork);
        QTest::newRow("CGNAT top") << "100.127.255.254" << int(LanAddressKind::sharedNetwork);
        QTest::newRow("past CGNAT") << "100.128.0.1" << int(LanAddressKind::global);
        QTest::newRow("link-local") << "169.254.3.4" << int(LanAddressKind::linkLocal);
        QTest::newRow("loopback") << "127.0.0.1" << int(LanAddressKind::unusable);
        QTest::newRow("unspecified") << "0.0.0.0" << int(LanAddressKind::unusable);
        QTest::newRow("multicast") << "224.0.0.251" << int(LanAddressKind::unusable);
        QTest::newRow("reserved") << "240.0.0.1" << int(LanAddressKind::unusable);
        QTest::newRow("broadcast") << "255.255.255.255" << int(LanAddressKind::unusable);
    }
    void kinds()
    {
        QFETCH(QString, ip);
        QFETCH(int, kind);
        QCOMPARE(int(lanAddressKind(QHostAddress(ip))), kind);
    }

    // Candidates as "ip", with "w" for Wi-Fi and "d" for the default route's interface.
    void choice_data()
    {
        QTest::addColumn<QStringList>("candidates");
        QTest::addColumn<QString>("chosen");
        QTest::newRow("nothing") << QStringList{} << "";
        QTest::newRow("only unusable") << QStringList{"127.0.0.1", "0.0.0.0"} << "";
        QTest::newRow("CGNAT alone") << QStringList{"100.64.3.7"} << "100.64.3.7";
        QTest::newRow("public alone") << QStringList{"203.0.113.9"} << "203.0.113.9";
        QTest::newRow("link-local alone") << QStringList{"169.254.10.2"} << "169.254.10.2";
        QTest::newRow("private before shared before public") << QStringList{"203.0.113.9", "100.64.3.7", "10.0.0.2"} << "10.0.0.2";
        // The route outranks the kind of address here, while the next row shows that it does not
        // lift a link-local one.
        QTest::newRow("the default route's public address before a bridge's private one")
            << QStringList{"172.17.0.1", "203.0.113.9 d"} << "203.0.113.9";
        QTest::newRow("link-local last, even on the default route") << QStringList{"169.254.1.1 d", "100.64.3.7"} << "100.64.3.7";
        QTest::newRow("Wi-Fi before wired among equals") << QStringList{"192.168.1.5", "192.168.2.5 w"} << "192.168.2.5";
        QTest::newRow("first of equals") << QStringList{"192.168.1.5", "192.168.2.5"} << "192.168.1.5";
    }
    void choice()
    {
        QFETCH(QStringList, candidates);
        QFETCH(QString, chosen);
        QList<LanCandidate> list;
        for (const QString& c : candidates) {
            const QStringList parts = c.split(' ');
            list.append({QHostAddress(parts[0]), parts.value(1).contains('w'), parts.value(1).contains('d')});
        }
        const std::optional<QHostAddress> got = chooseLanAddress(list);
        // No choice becomes a null QString, which compares equal to the "" in the rows.
        QCOMPARE(got ? got->toString() : QString(), chosen);
    }

    // The program's own look at the interfaces, in a namespace with just these addresses.
    void inANamespace_data()
    {
        QTest::addColumn<QStringList>("interfaces");
        QTest::addColumn<QString>("found");
        QTest::newRow("CGNAT only") << QStringList{"+100.64.3.7/10"} << "100.64.3.7";
        QTest::newRow("a public LAN address") << QStringList{"+203.0.113.9/24"} << "203.0.113.9";
        QTest::newRow("link-local only") << QStringList{"169.254.10.2/16"} << "169.254.10.2";
        QTest::newRow("loopback only") << QStringList{} << "none";
        QTest::newRow("the default route's interface") << QStringList{"192.168.5.2/24", "+100.64.0.9/10"} << "100.64.0.9";
        // The public address is listed first, so taking the first interface would fail this row.
        QTest::newRow("no default route: private first") << QStringList{"203.0.113.9/24", "192.168.5.2/24"} << "192.168.5.2";
    }
    void inANamespace()
    {
        QFETCH(QStringList, interfaces);
        QFETCH(QString, found);
        if (QStandardPaths::findExecutable(QStringLiteral("ip")).isEmpty())
            QSKIP("the ip command is missing");
        // The local object keeps the namespace alive through the probe and removes it on every way
        // out, including a skip or a failed comparison.
        const Namespace ns(interfaces);
        if (!ns.ok())
            QSKIP("network namespaces cannot be made here");
        QCOMPARE(ns.probe(), found);
    }
};

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // This must come before qExec: otherwise the child would run the tests itself, making
    // namespaces and children of its own.
    if (qEnvironmentVariableIsSet(kProbe)) {
        const std::optional<QHostAddress> found = lanIPv4Address();
        std::printf("%s\n", found ? qPrintable(found->toString()) : "none");
        return 0;
    }
    TestLanAddress test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_lan_address.moc"
