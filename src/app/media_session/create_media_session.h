#pragma once

#include "player/repeating_timer.h"

#include <QCoro/QCoroTask>
#include <QDBusConnection>

namespace velorin {

class MediaSessionBridge;
class PlayerService;

// Builds the one bridge (owned by the player service) and publishes it to the desktop's media
// controls on the session bus. A missing bus or a name held by another instance leaves the
// bridge working without the desktop; both are logged. `timers` time the wait before a volume
// the desktop set is logged.
QCoro::Task<MediaSessionBridge*> createMediaSession(PlayerService& player,
                                                    QDBusConnection bus = QDBusConnection::sessionBus(),
                                                    RepeatingTimerFactory timers = qtRepeatingTimers());

} // namespace velorin
