/*
 * Decides whether a row and a queue item are the same song, and uses this to place a song behind
 * the current one by moving its entry or adding a new one.
 */
#include "player/queue/play_next.h"

#include "base/logging.h"
#include "player/queue/play_queue_controller.h"
#include "player/to_queue_item.h"

namespace velorin {

bool sameSongAsRow(const QueueItem& item, const SongRow& row)
{
    // Without the first test, an empty key would match an item whose id is empty too.
    return !row.rowKey.isEmpty() && item.id == row.rowKey;
}

bool isPlayingSong(const std::optional<QueueItem>& current, const SongRow& row)
{
    return current && sameSongAsRow(*current, row);
}

bool queueSongAfterCurrent(PlayQueueController& controller, const SongRow& row)
{
    const PlayQueue* queue = controller.queue();
    if (!queue || !queue->currentIndex) {
        logInfo(QStringLiteral("没有播放队列，无法下一首播放"));
        return false;
    }
    if (isPlayingSong(queue->currentItem(), row))
        return false;
    const int current = *queue->currentIndex;
    const QList<QueueItem> ordered = queue->orderedItems();
    for (int p = 0; p < ordered.size(); ++p) {
        if (sameSongAsRow(ordered[p], row)) {
            // moveInQueue takes the entry out before inserting. With the current song at 5, an
            // entry from 2 goes to 5, as the current song slides to 4; one from 8 goes to 6.
            controller.moveInQueue(p, p < current ? current : current + 1);
            return true;
        }
    }
    controller.insertIntoQueue(current + 1, toQueueItem(row));
    return true;
}

} // namespace velorin
