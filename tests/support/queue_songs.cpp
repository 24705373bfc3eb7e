/*
 * Makes the songs and queues that the queue tests share, going from song rows to queue items to a
 * PlayQueue, with storeSongs putting the rows in the application database, which must be open by
 * then.
 */
#include "support/queue_songs.h"

#include "database/song_store.h"
#include "player/to_queue_item.h"
#include "support/database_fixture.h"
#include "support/run_task.h"

namespace velorin::test {

SongRow songRow(const QString& itemId, qint64 durationSeconds)
{
    return SongRow(fixtureSong(itemId, QStringLiteral("subsonic"), QStringLiteral("S1"), QStringLiteral("default"),
                               durationSeconds));
}

void storeSongs(const QList<SongRow>& rows)
{
    // The local rows are added to a copy, so the caller's rows stay as they were.
    QList<SongRow> withLocal = rows;
    for (SongRow& row : withLocal) {
        row.local = LocalSongRow();
        // The local row takes the song's row key as its id, which is the key
        // QueueFixture::queueOrder looks up.
        row.local->id = row.rowKey;
    }
    runTask(saveSongs(withLocal));
}

QList<QueueItem> itemsOf(const QList<SongRow>& rows)
{
    QList<QueueItem> items;
    for (const SongRow& row : rows)
        items << toQueueItem(row);
    return items;
}

// Keeps order and duplicates, so tests can compare the result directly with an expected play
// order.
QStringList idsOf(const QList<QueueItem>& items)
{
    QStringList ids;
    for (const QueueItem& item : items)
        ids << item.itemId;
    return ids;
}

PlayQueue pageQueue(const QList<QueueItem>& items, int current, PlayMode mode)
{
    PageInfo page;
    page.type = QStringLiteral("album");
    page.id = QStringLiteral("al1");
    page.pageTitle = QStringLiteral("Album");
    return PlayQueue(items, current, page.queueId(), mode, {}, page);
}

} // namespace velorin::test
