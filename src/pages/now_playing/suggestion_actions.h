#pragma once

#include "database/song_row.h"
#include "player/queue_item.h"

#include <QCoro/QCoroTask>

namespace velorin {

class PlayQueueController;

// Whether the queue holds the song anywhere.
bool isQueued(const PlayQueueController* queue, const SongRow& song);
// Puts the song right after the current one; its local row is made in the background when it has none.
void queueSongAfterCurrent(PlayQueueController* queue, SongRow song);
// Plays the song where it stands in the queue, queuing it after the current one first when it is not there.
QCoro::Task<> playSongFromList(PlayQueueController* queue, SongRow song);

} // namespace velorin
