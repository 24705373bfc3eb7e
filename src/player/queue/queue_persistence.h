#pragma once

#include "player/player_backend.h"
#include "player/queue_item.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>

class QCoreApplication;

namespace velorin {

class PlayQueueController;

// Saves the controller's queue between runs: the record under "last_playlist", the songs'
// order in local_song.last_queue_order, and the progress of long songs.
class QueuePersistence : public QObject {
    Q_OBJECT
public:
    QueuePersistence(PlayQueueController& controller, std::function<PlayerBackend*()> activePlayer);

    // Saves the current queue with the back-end's position; nothing without a queue. Saves run
    // one after the other, so a later save never lands before an earlier one.
    QCoro::Task<> savePlayQueue();
    // Keeps or drops the current song's long-audio progress at the back-end's position.
    QCoro::Task<> saveLongAudioProgress();
    // The exit step: saves now and puts the preference store on disk before it completes.
    QCoro::Task<> saveQueueNow();
    // saveQueueNow on a local event loop, for exit paths that cannot await (aboutToQuit);
    // answers whether it finished within `bound`.
    bool saveQueueBlocking(std::chrono::milliseconds bound = std::chrono::seconds(5));
    // Saves on QCoreApplication::aboutToQuit.
    void saveOnQuit(QCoreApplication& app);

    // The back-end's position, or none without a back-end or before it has loaded anything.
    std::optional<std::chrono::milliseconds> backendPosition() const;

signals:
    void saveFinished();

private:
    QCoro::Task<> saveOnce();

    PlayQueueController& m_controller;
    std::function<PlayerBackend*()> m_activePlayer;
    bool m_saving = false;
};

// Rewrites last_queue_order in one batch: NULL everywhere, then i for the song at index i.
// Only existing local_song rows are updated.
QCoro::Task<> writeQueueOrder(QStringList songIds);

// The long-audio rule for an item at a position: with `saveLongAudioProgress` on, a song above
// `longAudioMinDuration` minutes left past 10 s keeps its position in whole seconds, or drops it
// within its last minute; lists are told with SongListChangedEvent.
QCoro::Task<> applyLongAudioRule(std::optional<QueueItem> item, std::optional<std::chrono::milliseconds> position);

// Forgets the saved queue, in the store and in memory.
void clearSavedPlayQueue();

} // namespace velorin
