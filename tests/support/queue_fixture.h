#pragma once

#include "database/schema.h"
#include "database/song_row.h"
#include "player/player_backend.h"
#include "player/player_service.h"
#include "player/queue/play_queue_controller.h"

#include "support/fake_player_backend.h"
#include "support/queue_songs.h"
#include "support/run_task.h"
#include "support/temp_app_folder.h"

#include <QList>
#include <QStringList>

#include <memory>

namespace velorin::test {

// A real database and preference store in a temporary folder, settings at their defaults,
// and a player service whose only back-end is a FakeBackend, with the controller installed.
class QueueFixture {
public:
    explicit QueueFixture(PlayQueueController::Hooks hooks = {}, bool withBackend = true);
    ~QueueFixture();
    QueueFixture(const QueueFixture&) = delete;
    QueueFixture& operator=(const QueueFixture&) = delete;

    // Waits for every playCurrent run to end.
    void settle();
    // Events the controller posted since the last take.
    QList<PlayerEvent> takeEvents();
    int count(PlayerEventType type) const;
    QStringList currentIds() const;   // the ordered items' ids
    std::optional<qint64> queueOrder(const QString& songKey) const;

    TempAppFolder folder;
    std::shared_ptr<Database> db;
    QueueSettings settings;
    PlayerService service;
    PlayQueueController* controller = nullptr;
    FakeBackend* backend = nullptr;
    QList<PlayerEvent> events;
};

} // namespace velorin::test
