#pragma once

#include <QDBusConnection>
#include <QList>
#include <QObject>
#include <QProcess>
#include <QString>

#include <memory>

namespace velorin::test {

// A system bus of this test's own (a private dbus-daemon) on which a fake NetworkManager
// reports the machine online, over Ethernet or, when asked, over a mobile modem: the platform's
// connectivity report that the program reads through QNetworkInformation. The programs this
// test starts find it through DBUS_SYSTEM_BUS_ADDRESS.
class FakeNetworkManager {
public:
    FakeNetworkManager();
    ~FakeNetworkManager();
    FakeNetworkManager(const FakeNetworkManager&) = delete;
    FakeNetworkManager& operator=(const FakeNetworkManager&) = delete;

    // Starts the bus and registers the service; empty on success, else why not.
    QString start();
    QString busAddress() const { return m_address; }

    // What a program on the bus calls to move the primary connection (test side).
    static constexpr const char* kService = "org.freedesktop.NetworkManager";
    static constexpr const char* kControlPath = "/org/velorin/test/Network";
    static constexpr const char* kControlInterface = "org.velorin.test.Network";

    // Called from a program on the fake's bus: the primary connection becomes the modem (true)
    // or the Ethernet line (false); answers once the change is announced.
    static bool useMobileNetwork(bool mobile);

private:
    friend class NetworkControlAdaptor;
    void setPrimary(bool modem);

    QProcess m_daemon;
    QString m_address;
    std::unique_ptr<QDBusConnection> m_bus;
    std::unique_ptr<QObject> m_manager;
    QList<QObject*> m_objects;
    bool m_modem = false;
};

} // namespace velorin::test
