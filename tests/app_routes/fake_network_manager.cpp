/*
 * Serves a small NetworkManager on a private D-Bus daemon. start() launches the daemon, reads its
 * address, connects, exports a manager, two connections, two devices and a control object, and
 * claims the service name last. A client reads the manager's primary connection, follows it to a
 * device and learns the type there. One flag, m_modem, decides which connection is primary: a
 * SetMobile call from another process reaches setPrimary, which flips it and sends the change
 * signal. The owning process must keep its event loop running for calls to be answered.
 */
#include "fake_network_manager.h"

#include "support/run_task.h"

#include <QDBusAbstractAdaptor>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>

#include <functional>

namespace velorin::test {

namespace {

// Connection 1 leads to device 1 (Ethernet) and connection 2 to device 2 (modem). All of them stay
// exported throughout; a switch changes just which connection the manager names.
const QString kManagerPath = QStringLiteral("/org/freedesktop/NetworkManager");
const QString kEthernetConnection = QStringLiteral("/org/freedesktop/NetworkManager/ActiveConnection/1");
const QString kModemConnection = QStringLiteral("/org/freedesktop/NetworkManager/ActiveConnection/2");
const QString kEthernetDevice = QStringLiteral("/org/freedesktop/NetworkManager/Devices/1");
const QString kModemDevice = QStringLiteral("/org/freedesktop/NetworkManager/Devices/2");

// NetworkManager's numbers: NM_STATE_CONNECTED_GLOBAL, NM_CONNECTIVITY_FULL, NM_DEVICE_TYPE_*,
// NM_METERED_*.
constexpr uint kConnectedGlobal = 70;
constexpr uint kFullConnectivity = 4;
constexpr uint kEthernetType = 1;
constexpr uint kModemType = 8;
constexpr uint kMeteredNo = 2;
constexpr uint kMeteredYes = 1;

} // namespace

// Answers property reads from the fake's current state. It holds a reference to the flag and not a
// copy, so a read after setPrimary gives the new values with no update here; the flag must outlive
// the adaptor.
class ManagerAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.NetworkManager")
    Q_PROPERTY(uint State READ state)
    Q_PROPERTY(uint Connectivity READ connectivity)
    Q_PROPERTY(QDBusObjectPath PrimaryConnection READ primaryConnection)
    Q_PROPERTY(uint Metered READ metered)

public:
    ManagerAdaptor(QObject* parent, const bool& modem) : QDBusAbstractAdaptor(parent), m_modem(modem) {}
    uint state() const { return kConnectedGlobal; }
    uint connectivity() const { return kFullConnectivity; }
    QDBusObjectPath primaryConnection() const { return QDBusObjectPath(m_modem ? kModemConnection : kEthernetConnection); }
    uint metered() const { return m_modem ? kMeteredYes : kMeteredNo; }

private:
    const bool& m_modem;
};

// Ties a connection to its single device, the middle step of a client's lookup: with the modem
// primary, ActiveConnection/2 gives Devices/2, whose DeviceType is 8.
class ConnectionAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.NetworkManager.Connection.Active")
    Q_PROPERTY(QList<QDBusObjectPath> Devices READ devices)

public:
    ConnectionAdaptor(QObject* parent, QString device) : QDBusAbstractAdaptor(parent), m_device(std::move(device)) {}
    QList<QDBusObjectPath> devices() const { return {QDBusObjectPath(m_device)}; }

private:
    QString m_device;
};

class DeviceAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.NetworkManager.Device")
    Q_PROPERTY(uint DeviceType READ deviceType)
    Q_PROPERTY(uint Metered READ metered)

public:
    DeviceAdaptor(QObject* parent, uint type) : QDBusAbstractAdaptor(parent), m_type(type) {}
    uint deviceType() const { return m_type; }
    // Derived from the type, so that the device agrees with what the manager reports while this
    // device is primary.
    uint metered() const { return m_type == kModemType ? kMeteredYes : kMeteredNo; }

private:
    uint m_type;
};

// Lets another process switch the connection. It stands outside the unnamed namespace because the
// friend declaration in the header names velorin::test::NetworkControlAdaptor, and setPrimary is
// private.
class NetworkControlAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.velorin.test.Network")

public:
    NetworkControlAdaptor(QObject* parent, FakeNetworkManager& fake) : QDBusAbstractAdaptor(parent), m_fake(fake) {}

public slots:
    // QtDBus sends the empty reply after the slot returns, when setPrimary has already sent its
    // signal; this order lets a caller take the reply as proof of the announcement.
    void SetMobile(bool mobile) { m_fake.setPrimary(mobile); }

private:
    FakeNetworkManager& m_fake;
};

FakeNetworkManager::FakeNetworkManager() = default;

// Takes the objects off the bus before deleting them, and stops the daemon last. m_bus is null
// when start() was not called or failed before connecting. Deleting an object deletes its
// adaptors, which are its children.
FakeNetworkManager::~FakeNetworkManager()
{
    if (m_bus) {
        for (const QString& path : {kManagerPath, kEthernetConnection, kModemConnection, kEthernetDevice, kModemDevice,
                                    QString::fromLatin1(kControlPath)})
            m_bus->unregisterObject(path);
        QDBusConnection::disconnectFromBus(m_bus->name());
    }
    qDeleteAll(m_objects);
    if (m_daemon.state() != QProcess::NotRunning) {
        m_daemon.kill();
        m_daemon.waitForFinished(5000);
    }
}

QString FakeNetworkManager::start()
{
    // With --nofork the daemon stays the process that m_daemon holds, so its state can be watched
    // and it can be killed; --print-address=1 writes the address to standard output.
    m_daemon.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                    QStringLiteral("--print-address=1")});
    if (!m_daemon.waitForStarted(10000))
        return QStringLiteral("dbus-daemon did not start: ") + m_daemon.errorString();
    // Also ends when the daemon exits, so a failed launch is reported at once, with its error
    // output, instead of after 20 seconds.
    waitUntil([this] { return m_daemon.canReadLine() || m_daemon.state() == QProcess::NotRunning; }, 20000);
    m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    if (m_address.isEmpty())
        return QStringLiteral("dbus-daemon gave no address: ") + QString::fromUtf8(m_daemon.readAllStandardError());
    m_bus = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(m_address, QStringLiteral("fake-system-bus")));
    if (!m_bus->isConnected())
        return QStringLiteral("no connection to the private bus: ") + m_bus->lastError().message();

    // ExportAdaptors publishes the adaptors attached to the object, so `adapt` must run before the
    // registration. The object has no parent; m_objects keeps it for the destructor to delete.
    auto add = [this](const QString& path, const std::function<void(QObject*)>& adapt) {
        auto* object = new QObject;
        adapt(object);
        m_objects << object;
        return m_bus->registerObject(path, object, QDBusConnection::ExportAdaptors);
    };
    const bool registered = add(kManagerPath, [this](QObject* o) { new ManagerAdaptor(o, m_modem); })
        && add(kEthernetConnection, [](QObject* o) { new ConnectionAdaptor(o, kEthernetDevice); })
        && add(kModemConnection, [](QObject* o) { new ConnectionAdaptor(o, kModemDevice); })
        && add(kEthernetDevice, [](QObject* o) { new DeviceAdaptor(o, kEthernetType); })
        && add(kModemDevice, [](QObject* o) { new DeviceAdaptor(o, kModemType); })
        && add(QString::fromLatin1(kControlPath), [this](QObject* o) { new NetworkControlAdaptor(o, *this); });
    // The name is claimed after the objects are in place, so a client that sees the service appear
    // finds them all there.
    if (!registered || !m_bus->registerService(QString::fromLatin1(kService)))
        return QStringLiteral("the fake NetworkManager could not register: ") + m_bus->lastError().message();
    return {};
}

void FakeNetworkManager::setPrimary(bool modem)
{
    if (modem == m_modem)
        return;
    // Set before the signal goes out, so that a client which reads the properties again on hearing
    // it gets the new values.
    m_modem = modem;
    // what NetworkManager announces when its primary connection moves
    QDBusMessage changed = QDBusMessage::createSignal(kManagerPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("PropertiesChanged"));
    const QVariantMap properties{
        {QStringLiteral("PrimaryConnection"), QVariant::fromValue(QDBusObjectPath(modem ? kModemConnection : kEthernetConnection))},
        {QStringLiteral("Metered"), modem ? kMeteredYes : kMeteredNo}};
    // The signal carries the interface name, the changed values and the invalidated names (none
    // here). kService fits as the first because the manager's interface has the same name as the
    // service.
    changed << QString::fromLatin1(kService) << properties << QStringList();
    m_bus->send(changed);
}

bool FakeNetworkManager::useMobileNetwork(bool mobile)
{
    QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(kService), QString::fromLatin1(kControlPath),
                                                       QString::fromLatin1(kControlInterface), QStringLiteral("SetMobile"));
    call << mobile;
    // systemBus() reaches the fake only in a process started with DBUS_SYSTEM_BUS_ADDRESS set to
    // its address. The call blocks for up to 20 seconds; an error or a timeout gives a message of
    // another type, and so false.
    const QDBusMessage answer = QDBusConnection::systemBus().call(call, QDBus::Block, 20000);
    return answer.type() == QDBusMessage::ReplyMessage;
}

} // namespace velorin::test

#include "fake_network_manager.moc"
