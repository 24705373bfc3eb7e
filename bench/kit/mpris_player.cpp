/*
 * Drives and reads the program's player over D-Bus. Every request makes its own interface object
 * on the shared connection, so no state is kept here between calls and each answer is the player's
 * at that moment.
 */
#include "kit/mpris_player.h"

#include "kit/window_session.h"

#include <QDBusArgument>
#include <QDBusInterface>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QElapsedTimer>
#include <QVariantMap>

namespace velorin::bench {

namespace {

const QString kPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString kInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");

} // namespace

void MprisPlayer::call(const QString& method)
{
    // Blocks until the reply; an error in it is dropped.
    QDBusInterface(kService, kPath, kInterface, m_bus).call(method);
}

QString MprisPlayer::status() const
{
    return QDBusInterface(kService, kPath, kInterface, m_bus).property("PlaybackStatus").toString();
}

double MprisPlayer::position() const
{
    // MPRIS gives microseconds: 2500000 becomes 2.5.
    return QDBusInterface(kService, kPath, kInterface, m_bus).property("Position").toLongLong() / 1e6;
}

QString MprisPlayer::trackId() const
{
    const QVariant value = QDBusInterface(kService, kPath, kInterface, m_bus).property("Metadata");
    // The map can arrive still marshalled or already unpacked.
    const QVariantMap metadata = value.canConvert<QDBusArgument>() ? qdbus_cast<QVariantMap>(value) : value.toMap();
    // The id is a D-Bus object path, not a string; without one the result is empty.
    return metadata.value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>().path();
}

bool MprisPlayer::waitForStatus(const QString& status, int timeoutMs) const
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        if (this->status() == status)
            return true;
        wait(200);
    }
    return false;
}

} // namespace velorin::bench
