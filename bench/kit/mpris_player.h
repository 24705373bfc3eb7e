#pragma once

#include <QDBusConnection>
#include <QString>

namespace velorin::bench {

// The program's player as the desktop's media controls see it.
class MprisPlayer {
public:
    static inline const QString kService = QStringLiteral("org.mpris.MediaPlayer2.velorin");

    explicit MprisPlayer(QDBusConnection& bus) : m_bus(bus) {}

    // "Play", "Pause", "Next", …
    void call(const QString& method);
    QString status() const;
    // In seconds.
    double position() const;
    QString trackId() const;
    // Asks every 200 ms until the status is `status` or `timeoutMs` has passed.
    bool waitForStatus(const QString& status, int timeoutMs) const;

private:
    QDBusConnection& m_bus;
};

} // namespace velorin::bench
