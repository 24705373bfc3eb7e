#pragma once

#include "database/song_row.h"
#include "player/queue_item.h"

#include <optional>

namespace velorin {

class PlayQueueController;

// A queue item and a song row are the same song when the item's id is the row's `_id`
// (never the server's item id: that is another key). A row without a key matches no item.
bool sameSongAsRow(const QueueItem& item, const SongRow& row);
// The playing song's marks and the disabled "Play Next" of its menu.
bool isPlayingSong(const std::optional<QueueItem>& current, const SongRow& row);

// "Play Next": the song moves (or, when not queued, is added) right after the current one, so
// it is never queued twice. Nothing for the playing song itself or without a queue; answers
// whether the queue changed.
bool queueSongAfterCurrent(PlayQueueController& controller, const SongRow& row);

} // namespace velorin
