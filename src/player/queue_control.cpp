/*
 * Sends a posted event out whole first, then once more as the narrower signal if its type has one.
 */
#include "player/queue_control.h"

namespace velorin {

void QueueControl::post(const PlayerEvent& event)
{
    emit controllerEvent(event);
    if (event.type == PlayerEventType::queue)
        emit queueChanged(event.queue.value_or(QList<QueueItem>{}));
    else if (event.type == PlayerEventType::audioInfo)
        emit currentItemChanged(event.audioInfo);
}

} // namespace velorin
