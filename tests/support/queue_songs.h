#pragma once

#include "database/song_row.h"
#include "player/play_queue.h"
#include "player/queue_item.h"

#include <QList>
#include <QStringList>

namespace velorin::test {

// A song of server "S1" with a 200 s duration; its row key is "subsonic_S1_default_<itemId>".
SongRow songRow(const QString& itemId, qint64 durationSeconds = 200);
// Stores the rows with an empty local_song row each, as the pages do before they queue songs.
void storeSongs(const QList<SongRow>& rows);
QList<QueueItem> itemsOf(const QList<SongRow>& rows);
QStringList idsOf(const QList<QueueItem>& items);
// The queue a page builds: identity order, the given current position, id "album=al1".
PlayQueue pageQueue(const QList<QueueItem>& items, int current, PlayMode mode = PlayMode::all);

} // namespace velorin::test
