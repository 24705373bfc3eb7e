/*
 * Resumes long songs by following three signals of the player service. A new current item starts a
 * database read, whose result waits as the pending progress until a duration report allows the
 * seek. Progress reports run beside this and only trigger queue saves. The read is asynchronous,
 * so its result counts only if the same song is still remembered when it arrives.
 */
#include "player/queue/long_audio_progress_watcher.h"

#include "base/logging.h"
#include "base/task.h"
#include "database/local_song_store.h"
#include "player/player_service.h"
#include "settings/global_settings.h"

#include <QPointer>

namespace velorin {

using std::chrono::milliseconds;
using std::chrono::seconds;

LongAudioProgressWatcher::LongAudioProgressWatcher(PlayerService& service, std::function<void()> saveSoon,
                                                   QObject* parent)
    : QObject(parent), m_service(service), m_saveSoon(std::move(saveSoon))
{
    if (!m_saveSoon)
        m_saveSoon = [] { GlobalSettings::instance().savePlayQueueSoon(); };
    connect(&service, &PlayerService::currentItemChanged, this, &LongAudioProgressWatcher::onItem);
    connect(&service, &PlayerService::durationChanged, this, [this](milliseconds) { onDuration(); });
    connect(&service, &PlayerService::progressChanged, this, &LongAudioProgressWatcher::onProgress);
}

void LongAudioProgressWatcher::onItem(const std::optional<QueueItem>& item)
{
    const PlayerSettings& settings = GlobalSettings::instance().player;
    if (!settings.saveLongAudioProgress || !item)
        return;
    // The same song can be announced several times, so its pending progress is dropped only when
    // the id changes.
    if (item->id != m_songId) {
        m_songId = item->id;
        m_pendingProgress.reset();
    }
    const qint64 durationSeconds = item->duration.count();
    // The setting counts in minutes and the division rounds down: 1199 s is 19 minutes and misses
    // a minimum of 20.
    if (!m_pendingProgress && durationSeconds / 60 >= settings.longAudioMinDuration)
        spawn(readProgress(item->id, durationSeconds), QStringLiteral("读取长音频播放进度"));
}

QCoro::Task<> LongAudioProgressWatcher::readProgress(QString id, qint64 durationSeconds)
{
    QPointer<LongAudioProgressWatcher> self(this);
    const std::optional<LocalSongRow> row = co_await localSongById(id);
    // another song may have become current while the row was read
    if (!self || m_songId != id || m_pendingProgress)
        co_return;
    const qint64 progress = row ? row->lastPlayProgress.value_or(0) : 0;
    // Progress at or past the end is ignored: for a song of 3600 s, 3599 is kept and 3600 is not.
    if (progress > 0 && progress < durationSeconds) {
        m_pendingProgress = progress;
        logDebug(QStringLiteral("设置长音频播放进度：") + QString::number(progress));
    }
}

void LongAudioProgressWatcher::onDuration()
{
    const QueueControl* controller = m_service.queueController();
    if (!m_pendingProgress || !controller || !controller->currentItem())
        return;
    PlayerBackend* player = m_service.activePlayer();
    if (!player)
        return;
    const qint64 position = player->position().count() / 1000;
    // With the player at 0 s and 754 s pending, it seeks to 754 s. A pending value of 10 s or less
    // is not sought.
    if (position < 10 && *m_pendingProgress > 10) {
        const qint64 target = *m_pendingProgress;
        logDebug(QStringLiteral("恢复长音频播放进度：") + QString::number(target));
        // Emptied before the seek starts, so a further duration report cannot seek a second time;
        // the target was copied out for this reason.
        m_pendingProgress.reset();
        spawn(player->seek(seconds(target)), QStringLiteral("恢复长音频播放进度"));
    }
}

void LongAudioProgressWatcher::onProgress(const PlaybackProgress& progress)
{
    const qint64 position = progress.position.count() / 1000;
    // Reports at 30.1 s and 30.6 s both pass, so the callback must cope with several calls for one
    // mark.
    if (position > 0 && position % 30 == 0)
        m_saveSoon();
}

} // namespace velorin
