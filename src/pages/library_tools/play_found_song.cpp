/*
 * Looks the song up by row key, then starts a one-song queue or reworks the existing one. In the
 * second case an earlier entry is removed before the new one is inserted, so the key is not queued
 * twice. The queue controller is held in a QPointer and tested again because it may be destroyed
 * while the coroutine waits.
 */
#include "pages/library_tools/play_found_song.h"

#include "database/local_song_store.h"
#include "database/song_store.h"
#include "pages/lists/play_list.h"
#include "player/player_backend.h"
#include "player/player_service.h"
#include "player/queue/play_queue_controller.h"
#include "player/to_queue_item.h"
#include "server/auth/crypto_text.h"

#include <QPointer>

namespace velorin {

QCoro::Task<> playFoundSong(QString rowKey)
{
    std::optional<SongRow> row = co_await songById(rowKey);
    if (!row)
        co_return;
    QPointer<PlayQueueController> queue = qobject_cast<PlayQueueController*>(PlayerService::instance().queueController());
    if (!queue || !queue->queue()) {
        startQueue(PlayQueue({toQueueItem(*row)}, 0, randomAlnum(10), PlayMode::all, {}));
        co_return;
    }
    const PlayQueue* q = queue->queue();
    for (int position = 0; position < q->effectiveIndices.size(); ++position) {
        const int song = q->effectiveIndices[position];
        if (song >= 0 && song < q->items.size() && q->items[song].id == rowKey) {
            // The search stops here, since the removal changes the queue that q and position
            // describe.
            co_await queue->removeFromQueue(position);
            break;
        }
    }
    if (!row->local) {
        LocalSongRow local;
        local.id = row->rowKey;
        co_await saveLocalSong(local);
        row->local = local;
    }
    if (!queue || !queue->queue())
        co_return;
    // Read only after the removal, which can shift the current index: with 4 current, the song
    // goes in at 5.
    const std::optional<int> current = queue->queue()->currentIndex;
    queue->insertIntoQueue(current ? *current + 1 : 1, toQueueItem(*row));
    co_await queue->playSongById(rowKey);
    if (!queue)
        co_return;
    if (PlayerBackend* player = queue->activePlayer())
        co_await player->play();
}

} // namespace velorin
