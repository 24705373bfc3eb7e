#pragma once

#include <QDBusContext>
#include <QObject>
#include <QStringList>

namespace velorin::test {

// A StatusNotifier watcher on the session bus, as a desktop's tray host runs one: it says a
// host is there and records the items that register.
class FakeTrayWatcher : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ items)
public:
    // Registers the watcher's name and object; false when the bus refuses.
    bool start();
    ~FakeTrayWatcher() override;

    bool hostRegistered() const { return true; }
    int protocolVersion() const { return 0; }
    QStringList items() const { return m_items; }
    // The bus name of the first item that registered.
    QString itemService() const { return m_services.value(0); }
    QString itemPath() const { return m_paths.value(0); }

public slots:
    void RegisterStatusNotifierItem(const QString& service);
    void RegisterStatusNotifierHost(const QString& service);

signals:
    void StatusNotifierItemRegistered(const QString& service);
    void StatusNotifierItemUnregistered(const QString& service);
    void StatusNotifierHostRegistered();

private:
    bool m_started = false;
    QStringList m_items;
    QStringList m_services;
    QStringList m_paths;
};

} // namespace velorin::test
