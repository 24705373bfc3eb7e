/*
 * Finds, queues and plays a suggested song in the play queue. Playing queues the song first when
 * it is missing, then looks it up by its row key and starts the player.
 */
#include "pages/now_playing/suggestion_actions.h"

#include "base/task.h"
#include "database/local_song_store.h"
#include "player/player_backend.h"
#include "player/queue/play_next.h"
#include "player/queue/play_queue_controller.h"
#include "player/to_queue_item.h"

#include <QPointer>

namespace velorin {

bool isQueued(const PlayQueueController* queue, const SongRow& song)
{
    const PlayQueue* q = queue ? queue->queue() : nullptr;
    if (!q)
        return false;
    for (const QueueItem& item : q->items)
        if (sameSongAsRow(item, song))
            return true;
    return false;
}

void queueSongAfterCurrent(PlayQueueController* queue, SongRow song)
{
    if (!song.local) {
        LocalSongRow local;
        local.id = song.rowKey;
        song.local = local;
        // The row is passed as a parameter so the coroutine keeps its own copy; a capture would be
        // gone with the temporary lambda.
        spawn([](LocalSongRow row) -> QCoro::Task<> { co_await saveLocalSong(row); }(local),
              QStringLiteral("保存本地歌曲记录"));
    }
    if (!queue)
        return;
    const PlayQueue* q = queue->queue();
    // With current index 4 the song goes in at 5; with no index the current one counts as 0.
    const int current = q && q->currentIndex ? *q->currentIndex : 0;
    queue->insertIntoQueue(current + 1, toQueueItem(song));
}

QCoro::Task<> playSongFromList(PlayQueueController* queue, SongRow song)
{
    // The queue may be destroyed during a wait, so the guard is tested again after it.
    QPointer<PlayQueueController> guard(queue);
    if (!isQueued(queue, song))
        queueSongAfterCurrent(queue, song);
    if (!guard)
        co_return;
    co_await guard->playSongById(song.rowKey);
    if (!guard)
        co_return;
    if (PlayerBackend* player = guard->activePlayer())
        co_await player->play();
}

} // namespace velorin
