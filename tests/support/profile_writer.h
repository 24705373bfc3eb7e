#pragma once

#include "database/song_row.h"
#include "player/player_service.h"
#include "player/queue/play_queue_controller.h"
#include "server/config/music_service_config.h"
#include "support/fake_player_backend.h"

#include <QList>
#include <QString>

#include <chrono>
#include <memory>

namespace velorin::test {

// Points the per-user folders (XDG data, config, cache and state, and HOME) at `home`, for this
// process and every program it starts.
void usePerUserFolders(const QString& home);

// The Subsonic server "S1" at `url`, user "ann", stored as the current and only server in the
// open preference store; the secret box is opened for its password. Returns that configuration,
// for a process that serves it itself.
std::unique_ptr<MusicServiceConfig> storeCurrentSubsonicServer(const QString& url, const QString& password, const QString& deviceName);

// The songs "0" … "4" of server S1 (200 s each) that the saved-queue profiles hold.
QList<SongRow> fiveQueueSongs();

// The rows played as a page queues them, from `current` on, on a fake back-end that has reached
// `position` of `duration` without telling anyone: only a save on the way out records that position.
// Needs the database open; the rows are stored.
class PlayingQueue {
public:
    PlayingQueue(const QList<SongRow>& rows, int current, std::chrono::seconds position,
                 std::chrono::seconds duration);
    PlayingQueue(const PlayingQueue&) = delete;
    PlayingQueue& operator=(const PlayingQueue&) = delete;

    QueueSettings settings;
    PlayerService service;
    PlayQueueController& controller;
    FakeBackend* backend = nullptr;
};

// What a user has after a first session, written into the profile the per-user folders point
// at: server S1 at `url`, the five queue songs, and the queue saved on song 2 at 95 s of 200 s.
// The store and the database are closed again.
void writeProfileWithSavedQueue(const QString& url, const QString& password);

} // namespace velorin::test
