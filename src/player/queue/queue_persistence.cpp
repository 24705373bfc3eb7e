/*
 * Stores the play queue in up to three places from one snapshot taken before the first wait: the
 * song order and long-song progress in the database, and the queue record in the global settings.
 * Every save goes through savePlayQueue, which runs one at a time; saveQueueNow adds a flush of
 * the preference store, and saveQueueBlocking drives that on a nested event loop at exit.
 */
#include "player/queue/queue_persistence.h"

#include "base/app_events.h"
#include "base/event_bus.h"
#include "base/logging.h"
#include "database/batch.h"
#include "database/local_song_store.h"
#include "database/schema.h"
#include "player/queue/duration_log_text.h"
#include "player/queue/play_queue_controller.h"
#include "settings/global_settings.h"
#include "settings/preference_store.h"

#include <QCoreApplication>
#include <QCoro/QCoroSignal>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>

#include <memory>

namespace velorin {

using std::chrono::milliseconds;

namespace {

// Larger queues keep no order: neither the batch nor the restore grows without bound.
constexpr qsizetype kMaxOrderedSongs = 2000;

// Shared by the waiting caller and the coroutine, because after a timeout the coroutine can still
// finish and write here when the caller has returned.
struct BlockingSave {
    bool done = false;
    QPointer<QEventLoop> loop;
};

QCoro::Task<> runBlockingSave(QPointer<QueuePersistence> persistence, std::shared_ptr<BlockingSave> state)
{
    try {
        if (persistence)
            co_await persistence->saveQueueNow();
    } catch (const std::exception& e) {
        logError(QStringLiteral("保存播放队列失败：") + QString::fromUtf8(e.what()));
    }
    // Set after a failed save too, so the caller stops waiting: `done` means ended, not succeeded.
    state->done = true;
    if (state->loop)
        state->loop->quit();
}

} // namespace

QueuePersistence::QueuePersistence(PlayQueueController& controller, std::function<PlayerBackend*()> activePlayer)
    : m_controller(controller), m_activePlayer(std::move(activePlayer))
{
}

std::optional<milliseconds> QueuePersistence::backendPosition() const
{
    PlayerBackend* player = m_activePlayer ? m_activePlayer() : nullptr;
    if (!player)
        return std::nullopt;
    const milliseconds position = player->position();
    // Nothing loaded yet: a restored queue must keep the position it is about to seek to.
    if (position <= milliseconds(0) && player->duration() <= milliseconds(0))
        return std::nullopt;
    return position;
}

QCoro::Task<> QueuePersistence::savePlayQueue()
{
    QPointer<QueuePersistence> self(this);
    // A loop, because several waiters can wake on one signal: the first to resume sets m_saving
    // again and the rest must wait once more.
    while (m_saving) {
        co_await qCoro(this, &QueuePersistence::saveFinished);
        if (!self)
            co_return;
    }
    m_saving = true;
    std::exception_ptr error;
    try {
        co_await saveOnce();
    } catch (...) {
        error = std::current_exception();
    }
    // The flag is cleared before the signal and before a stored exception is rethrown; otherwise
    // one failed save would keep later ones waiting forever.
    if (self) {
        m_saving = false;
        emit saveFinished();
    }
    if (error)
        std::rethrow_exception(error);
}

QCoro::Task<> QueuePersistence::saveOnce()
{
    PlayQueue* queue = m_controller.mutableQueue();
    if (!queue)
        co_return;

    // One moment's state: the order, the position and the record all describe the same queue.
    QStringList ids;
    // Above 2000 items `ids` stays empty, so the write below only clears the old order; the record
    // is still stored.
    if (queue->items.size() <= kMaxOrderedSongs) {
        ids.reserve(queue->items.size());
        for (const QueueItem& item : queue->items)
            ids << item.id;
    }
    const std::optional<milliseconds> position = backendPosition();
    if (position) {
        queue->position = position->count();
        logDebug(QStringLiteral("保存播放进度") + durationLogText(*position));
    }
    const std::optional<QueueItem> current = queue->currentItem();
    const QJsonObject record = queue->toJson();

    // From here on only locals and singletons are used, so the queue may change during the waits.
    co_await writeQueueOrder(ids);
    if (position)
        co_await applyLongAudioRule(current, position);
    GlobalSettings::instance().storeLastPlaylist(record);
}

QCoro::Task<> QueuePersistence::saveLongAudioProgress()
{
    // Not a coroutine: position and item are both read during the call, so they belong together
    // even if the song changes while the rule is waiting.
    const std::optional<milliseconds> position = backendPosition();
    return applyLongAudioRule(m_controller.currentItem(), position);
}

QCoro::Task<> QueuePersistence::saveQueueNow()
{
    QPointer<QueuePersistence> self(this);
    co_await savePlayQueue();
    if (!self)
        co_return;
    PreferenceStore::instance().flush();
}

bool QueuePersistence::saveQueueBlocking(milliseconds bound)
{
    auto state = std::make_shared<BlockingSave>();
    QEventLoop loop;
    state->loop = &loop;
    runBlockingSave(this, state);
    // A save that ended without suspending has already called quit() on a loop that was not
    // running, which has no effect; exec() would then sit until the timeout.
    if (!state->done) {
        QTimer::singleShot(bound, &loop, &QEventLoop::quit);
        loop.exec();
    }
    state->loop = nullptr;
    if (!state->done)
        logError(QStringLiteral("退出前保存播放队列超时"));
    return state->done;
}

void QueuePersistence::saveOnQuit(QCoreApplication& app)
{
    connect(&app, &QCoreApplication::aboutToQuit, this, [this] { saveQueueBlocking(); });
}

QCoro::Task<> writeQueueOrder(QStringList songIds)
{
    auto db = requireAppDatabase();
    const QString column = QStringLiteral("last_queue_order");
    Batch batch;
    batch.update(QStringLiteral("local_song"), {{column, QVariant()}});
    for (qsizetype i = 0; i < songIds.size(); ++i)
        batch.update(QStringLiteral("local_song"), {{column, qint64(i)}}, QStringLiteral("_id = ?"), {songIds[i]});
    co_await db->commit(std::move(batch), false);
}

QCoro::Task<> applyLongAudioRule(std::optional<QueueItem> item, std::optional<milliseconds> position)
{
    const PlayerSettings& settings = GlobalSettings::instance().player;
    if (!settings.saveLongAudioProgress || !position || !item)
        co_return;
    const qint64 duration = item->duration.count();
    const qint64 seconds = position->count() / 1000;
    // With longAudioMinDuration at 10, a 600 s song is skipped and a 601 s one passes; 10,999 ms
    // truncates to 10 and is skipped, 11,000 ms passes.
    if (duration <= qint64(settings.longAudioMinDuration) * 60 || seconds <= 10)
        co_return;
    std::optional<LocalSongRow> row = co_await localSongById(item->id);
    if (!row)
        co_return;
    // In a 1800 s song, 1740 s is kept (60 s left) and 1741 s clears the stored progress.
    if (duration - seconds >= 60) {
        row->lastPlayProgress = seconds;
        logInfo(QStringLiteral("保存长音频播放进度：") + QString::number(seconds));
    } else {
        row->lastPlayProgress.reset();
        logInfo(QStringLiteral("丢弃长音频播放进度"));
    }
    co_await saveLocalSong(*row);
    appEventBus().fire(SongListChangedEvent{});
}

void clearSavedPlayQueue()
{
    GlobalSettings::instance().clearSavedPlayQueue();
}

} // namespace velorin
