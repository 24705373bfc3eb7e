#pragma once

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace velorin::test {

// The screen saver of a desktop session, on its own connection to the test's session bus.
class FakeScreenSaver : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public:
    explicit FakeScreenSaver(QDBusConnection bus = connection(QStringLiteral("fake-screensaver")));
    ~FakeScreenSaver() override;
    bool start();
    // A connection of its own, so the service's answers are not calls of the program's connection.
    static QDBusConnection connection(const QString& name);

    QSet<uint> active;
    int inhibitCalls = 0;
    int uninhibitCalls = 0;
    QString lastApplication;

public slots:
    uint Inhibit(const QString& application, const QString& reason);
    void UnInhibit(uint cookie);

private:
    QDBusConnection m_bus;
    uint m_next = 40;
};

// The desktop portal's idle inhibition (what GNOME and sandboxes offer): each grant is a request
// object, given back by calling Close on it.
class FakePortalInhibit : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Inhibit")
public:
    explicit FakePortalInhibit(QDBusConnection bus = FakeScreenSaver::connection(QStringLiteral("fake-portal")));
    ~FakePortalInhibit() override;
    bool start();

    QStringList active;   // the request paths not closed yet
    uint lastFlags = 0;
    QVariantMap lastOptions;

public slots:
    QDBusObjectPath Inhibit(const QString& window, uint flags, const QVariantMap& options);

private:
    friend class FakePortalRequest;
    QDBusConnection m_bus;
    int m_next = 0;
};

// One granted inhibition of the portal, at its own path.
class FakePortalRequest : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Request")
public:
    FakePortalRequest(FakePortalInhibit& portal, QString path);

public slots:
    void Close();

private:
    FakePortalInhibit& m_portal;
    QString m_path;
};

} // namespace velorin::test
