#pragma once

#include <QDBusConnection>
#include <QObject>

#include <optional>

namespace velorin {

// Keeps the screen from blanking while at least one view asks for it, through
// org.freedesktop.ScreenSaver Inhibit / UnInhibit on the session bus, or, where no screen saver
// takes that call (GNOME, sandboxes), the desktop portal's idle inhibition. Each view holds its own
// request (KeepScreenAwake), so one view switching off does not undo another's. Calls are
// asynchronous; without a bus or either service every request is a logged no-op.
class ScreenAwakeInhibitor : public QObject {
    Q_OBJECT
public:
    explicit ScreenAwakeInhibitor(QDBusConnection bus, QObject* parent = nullptr);
    // The program's one inhibitor, on the session bus.
    static ScreenAwakeInhibitor& instance();

    void acquire();
    void release();
    int holders() const { return m_holders; }
    // A service granted an inhibition that is still held.
    bool inhibited() const { return m_held.has_value(); }

signals:
    // After each answer of the service (granted, released or refused).
    void settled();

private:
    // What a service handed out: the screen saver's cookie, or the portal's request handle.
    struct Held {
        std::optional<uint> cookie;
        QString portalHandle;
    };
    void inhibit();
    void inhibitThroughPortal(const QString& screenSaverError);
    void granted(Held held);
    void refused(const QString& error);
    void uninhibit();

    QDBusConnection m_bus;
    int m_holders = 0;
    bool m_pending = false;
    bool m_unavailable = false;
    std::optional<Held> m_held;
};

// One view's request: switching on twice counts once; the request ends with the object.
class KeepScreenAwake {
public:
    explicit KeepScreenAwake(ScreenAwakeInhibitor* inhibitor = nullptr);
    ~KeepScreenAwake() { set(false); }
    KeepScreenAwake(const KeepScreenAwake&) = delete;
    KeepScreenAwake& operator=(const KeepScreenAwake&) = delete;

    void set(bool on);
    bool isOn() const { return m_on; }

private:
    ScreenAwakeInhibitor* m_inhibitor;
    bool m_on = false;
};

} // namespace velorin
