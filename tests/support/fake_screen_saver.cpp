/*
 * Plays the two D-Bus services that can keep a desktop from going idle, and records who asked for
 * what. The screen saver hands out number cookies, while the portal registers one request object
 * per grant and lists its path in `active`. In both, `active` holds what has not been given back
 * yet, and start() must succeed before a client can reach the service.
 */
#include "support/fake_screen_saver.h"

namespace velorin::test {

namespace {

const QString kSaverService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kSaverPath = QStringLiteral("/org/freedesktop/ScreenSaver");
const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");

} // namespace

FakePortalRequest::FakePortalRequest(FakePortalInhibit& portal, QString path)
    : QObject(&portal), m_portal(portal), m_path(std::move(path))
{
}

void FakePortalRequest::Close()
{
    m_portal.active.removeAll(m_path);
    m_portal.m_bus.unregisterObject(m_path);
    // Deletion is deferred because this slot is still running on the object, called through the
    // bus.
    deleteLater();
}

QDBusConnection FakeScreenSaver::connection(const QString& name)
{
    // Qt keeps connections by name: asking again for a name still in use gives the same
    // connection, not a new one.
    return QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
}

FakeScreenSaver::FakeScreenSaver(QDBusConnection bus) : m_bus(std::move(bus)) {}

bool FakeScreenSaver::start()
{
    return m_bus.registerService(kSaverService) && m_bus.registerObject(kSaverPath, this, QDBusConnection::ExportAllSlots);
}

FakeScreenSaver::~FakeScreenSaver()
{
    m_bus.unregisterObject(kSaverPath);
    m_bus.unregisterService(kSaverService);
}

uint FakeScreenSaver::Inhibit(const QString& application, const QString&)
{
    ++inhibitCalls;
    lastApplication = application;
    // The counter is raised first, so with its start value of 40 the first cookie is 41.
    active.insert(++m_next);
    return m_next;
}

void FakeScreenSaver::UnInhibit(uint cookie)
{
    ++uninhibitCalls;
    active.remove(cookie);
}

FakePortalInhibit::FakePortalInhibit(QDBusConnection bus) : m_bus(std::move(bus)) {}

bool FakePortalInhibit::start()
{
    return m_bus.registerService(kPortalService) && m_bus.registerObject(kPortalPath, this, QDBusConnection::ExportAllSlots);
}

FakePortalInhibit::~FakePortalInhibit()
{
    // Close() takes its path out of `active`, so only requests still open are left here. Their
    // objects are children of the portal and are deleted later, by the QObject destructor.
    for (const QString& path : std::as_const(active))
        m_bus.unregisterObject(path);
    m_bus.unregisterObject(kPortalPath);
    m_bus.unregisterService(kPortalService);
}

QDBusObjectPath FakePortalInhibit::Inhibit(const QString&, uint flags, const QVariantMap& options)
{
    lastFlags = flags;
    lastOptions = options;
    const QString path = QStringLiteral("/org/freedesktop/portal/desktop/request/test/%1").arg(++m_next);
    m_bus.registerObject(path, new FakePortalRequest(*this, path), QDBusConnection::ExportAllSlots);
    active << path;
    return QDBusObjectPath(path);
}

} // namespace velorin::test
