#pragma once

#include "database/song_row.h"
#include "player/queue_item.h"

namespace velorin {

// The queue item of a song row with its attached local state. Throws std::invalid_argument when
// the row has no key or an unknown server kind.
QueueItem toQueueItem(const SongRow& row);

} // namespace velorin
