/*
 * Acts as the tray's watcher on the session bus, so that a program under test finds somewhere to
 * register its icon. Each registration adds one entry to three parallel lists: the text as
 * received, the bus name and the object path.
 */
#include "support/fake_tray_watcher.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>

namespace velorin::test {

bool FakeTrayWatcher::start()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    // The object is exported before the name is claimed, so a client that reacts to the name
    // appearing already finds it.
    if (!bus.registerObject(QStringLiteral("/StatusNotifierWatcher"), this,
                            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals
                                | QDBusConnection::ExportAllProperties))
        return false;
    m_started = bus.registerService(QStringLiteral("org.kde.StatusNotifierWatcher"));
    return m_started;
}

FakeTrayWatcher::~FakeTrayWatcher()
{
    if (!m_started)
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.unregisterService(QStringLiteral("org.kde.StatusNotifierWatcher"));
    bus.unregisterObject(QStringLiteral("/StatusNotifierWatcher"));
}

void FakeTrayWatcher::RegisterStatusNotifierItem(const QString& service)
{
    // an item names either its bus name or its object path; the sender is the bus name
    const QString sender = calledFromDBus() ? message().service() : service;
    // From sender ":1.42", "/Item" is stored as service ":1.42" and path "/Item"; a plain bus name
    // is kept as the service, with the default path "/StatusNotifierItem".
    m_items << service;
    m_services << (service.startsWith(u'/') ? sender : service);
    m_paths << (service.startsWith(u'/') ? service : QStringLiteral("/StatusNotifierItem"));
    emit StatusNotifierItemRegistered(service);
}

void FakeTrayWatcher::RegisterStatusNotifierHost(const QString&)
{
    emit StatusNotifierHostRegistered();
}

} // namespace velorin::test
