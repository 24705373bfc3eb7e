#pragma once

#include "app/media_session/settled_volume_log.h"
#include "base/event_bus.h"

#include <QDBusConnection>
#include <QObject>
#include <QVariantMap>

#include <functional>

namespace velorin {

class MediaSessionBridge;

// The desktop's media-session service on Linux: MPRIS 2 on the session bus as
// "org.mpris.MediaPlayer2.velorin". The desktop's media keys, panel applets and lock screen
// read the bridge's state through it and send their commands to the bridge.
class MprisService : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kServiceName = "org.mpris.MediaPlayer2.velorin";
    static constexpr const char* kObjectPath = "/org/mpris/MediaPlayer2";

    // `raise` brings the main window forward; `timers` time the wait before a volume is logged.
    MprisService(MediaSessionBridge& bridge, QDBusConnection bus, std::function<void()> raise = {},
                 RepeatingTimerFactory timers = qtRepeatingTimers(), QObject* parent = nullptr);
    ~MprisService() override;

    // Takes the bus name; false when the bus is unreachable or another instance holds it.
    bool registerOnBus();
    bool registered() const { return m_registered; }

    MediaSessionBridge& bridge() const { return m_bridge; }
    void raise() const;
    SettledVolumeLog& volumeLog() { return m_volumeLog; }

    // The Player interface's properties as they stand now.
    QVariantMap playerProperties() const;
    QVariantMap metadata() const;

private:
    // Sends PropertiesChanged with what differs from the last values sent.
    void sendChanges();

    MediaSessionBridge& m_bridge;
    QDBusConnection m_bus;
    std::function<void()> m_raise;
    bool m_registered = false;
    QVariantMap m_sent;
    Subscription m_volume;
    SettledVolumeLog m_volumeLog;
};

} // namespace velorin
