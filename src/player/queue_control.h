#pragma once

#include "player/play_queue.h"
#include "player/player_event.h"

#include <QCoro/QCoroTask>
#include <QObject>

#include <optional>

namespace velorin {

// What the player service and the back-ends need of the play-queue controller. The controller
// derives from it and posts its `queue` and `audioInfo` events through `post`.
class QueueControl : public QObject {
    Q_OBJECT
public:
    explicit QueueControl(QObject* parent = nullptr) : QObject(parent) {}

    // The one queue, or none.
    virtual const PlayQueue* queue() const = 0;
    // Moves to the next song for the play mode; answers whether there was one.
    virtual QCoro::Task<bool> skipToNext() = 0;

    std::optional<QueueItem> currentItem() const
    {
        const PlayQueue* q = queue();
        return q ? q->currentItem() : std::nullopt;
    }

    // Emits the event and the matching derived signal.
    void post(const PlayerEvent& event);

signals:
    void controllerEvent(const PlayerEvent& event);
    // queueStream: a queue event's list, or an empty list when it carries none.
    void queueChanged(const QList<QueueItem>& items);
    // controllerItemStream: the item an audioInfo event carries, or none.
    void currentItemChanged(const std::optional<QueueItem>& item);
};

} // namespace velorin
