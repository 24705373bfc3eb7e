#pragma once

#include "database/schema.h"
#include "database/song_row.h"
#include "player/player_backend.h"
#include "player/player_service.h"
#include "player/queue/play_queue_controller.h"

#include "support/run_task.h"
#include "support/temp_app_folder.h"

#include <QList>
#include <QStringList>

#include <memory>

namespace velorin::test {

class QueueSettings : public PlaybackSettings {
public:
    double volume() const override { return 1.0; }
    ReplayGainChoice replayGain() const override { return {}; }
    bool stopWhenSongFinished() const override { return false; }
};

// Records what the controller asks of it, in order; the test sets its position and state.
class FakeBackend : public PlayerBackend {
public:
    FakeBackend(QueueControl& controller, const PlaybackSettings& settings) : PlayerBackend(controller, settings) {}

    QCoro::Task<> play() override;
    QCoro::Task<> pause() override;
    QCoro::Task<> togglePlayPause() override;
    QCoro::Task<> seek(std::chrono::milliseconds position) override;
    QCoro::Task<> fadeOut(bool fadeWhenPlaying) override;
    QCoro::Task<> stop() override;
    QCoro::Task<> syncToQueue() override;
    void setRate(double) override {}
    void setVolume(double) override {}
    void setAudioDevice(const AudioDevice&) override {}
    QList<OutputDevice> playableDevices() const override { return {}; }
    std::chrono::milliseconds position() const override { return positionValue; }
    std::chrono::milliseconds duration() const override { return durationValue; }
    bool isPlaying() const override { return playing; }

    // Posts a playing-state change as libmpv would.
    void report(const PlayerEvent& e) { post(e); }

    QStringList calls;
    std::chrono::milliseconds positionValue{0};
    std::chrono::milliseconds durationValue{0};
    bool playing = false;
};

// A song of server "S1" with a 200 s duration; its row key is "subsonic_S1_default_<itemId>".
SongRow songRow(const QString& itemId, qint64 durationSeconds = 200);
// Stores the rows with an empty local_song row each, as the pages do before they queue songs.
void storeSongs(const QList<SongRow>& rows);
QList<QueueItem> itemsOf(const QList<SongRow>& rows);
QStringList idsOf(const QList<QueueItem>& items);
// The queue a page builds: identity order, the given current position, id "album=al1".
PlayQueue pageQueue(const QList<QueueItem>& items, int current, PlayMode mode = PlayMode::all);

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
