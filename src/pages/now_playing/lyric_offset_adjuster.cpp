/*
 * Holds the lyric offset being tuned for the playing song. Each step changes the value here and in
 * the playing queue item, while the database is written only when the panel is finished. Copying
 * reads the song's stored lyric and shifts it by the present offset. The object does not follow
 * song changes itself, so its owner must call resetFrom() for each new item.
 */
#include "pages/now_playing/lyric_offset_adjuster.h"

#include "base/task.h"
#include "components/toast/toasts.h"
#include "database/local_song_store.h"
#include "database/song_store.h"
#include "lyrics/lrc_shift.h"
#include "model/app_localizations.h"
#include "pages/player_bar/player_rules.h"
#include "player/player_service.h"
#include "player/queue/play_queue_controller.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>

namespace velorin {
namespace {

QCoro::Task<> storeInDatabase(QString songKey, int offsetMs)
{
    co_await updateLyricOffset(songKey, offsetMs);
}

} // namespace

// The toast appears whether or not a clipboard was available.
void copyToClipboard(const QString& text)
{
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
    showSuccessToast(appLocalizations().pick(QStringLiteral("Copy Success"), QStringLiteral("复制成功")));
}

// Empty functions are replaced here because store() and copy() call both without testing them.
LyricOffsetAdjuster::LyricOffsetAdjuster(PlayerService& player, StoreOffset store, CopyText copy, QObject* parent)
    : QObject(parent)
    , m_player(player)
    , m_store(store ? std::move(store) : StoreOffset(storeInDatabase))
    , m_copy(copy ? std::move(copy) : CopyText(copyToClipboard))
{
    // Starts from the playing item's offset; without a queue or an item it stays 0.
    if (QueueControl* c = player.queueController())
        if (const auto item = c->currentItem())
            m_offsetMs = item->lyricOffset;
}

QString LyricOffsetAdjuster::label() const { return lyricOffsetLabel(m_offsetMs); }

void LyricOffsetAdjuster::setAdjusting(bool adjusting)
{
    if (adjusting == m_adjusting)
        return;
    m_adjusting = adjusting;
    emit adjustingChanged();
}

// Changes the panel's value alone and leaves the queue item untouched, which suits a value that
// came from that item.
void LyricOffsetAdjuster::resetFrom(int offsetMs)
{
    if (offsetMs == m_offsetMs)
        return;
    m_offsetMs = offsetMs;
    emit offsetChanged();
}

void LyricOffsetAdjuster::setOffset(int offsetMs)
{
    // The panel is updated first, so the new offset shows even when there is no queue to write to.
    resetFrom(offsetMs);
    // the playing item keeps the new offset for as long as it plays
    auto* controller = qobject_cast<PlayQueueController*>(m_player.queueController());
    PlayQueue* queue = controller ? controller->mutableQueue() : nullptr;
    if (!queue)
        return;
    // The edited item has to go back through replaceCurrentItem() for the queue to take the new
    // offset.
    if (auto item = queue->currentItem()) {
        item->lyricOffset = offsetMs;
        queue->replaceCurrentItem(*item);
    }
}

// Steps are counted from the present offset with no limit here: two calls of later() from 0 give
// 1000.
void LyricOffsetAdjuster::earlier() { setOffset(m_offsetMs - 500); }
void LyricOffsetAdjuster::later() { setOffset(m_offsetMs + 500); }
void LyricOffsetAdjuster::reset() { setOffset(0); }

void LyricOffsetAdjuster::done() { spawn(store(), QStringLiteral("保存歌词偏移")); }
void LyricOffsetAdjuster::copyLyrics() { spawn(copy(), QStringLiteral("复制歌词")); }

QCoro::Task<> LyricOffsetAdjuster::store()
{
    // The panel closes before the checks, so it closes even when nothing is playing and nothing
    // gets stored.
    setAdjusting(false);
    QueueControl* c = m_player.queueController();
    const auto item = c ? c->currentItem() : std::nullopt;
    if (!item || item->id.isEmpty())
        co_return;
    // Item and offset are both read before the wait, so a song change during the write cannot mix
    // one song's key with another's offset.
    co_await m_store(item->id, m_offsetMs);
}

QCoro::Task<> LyricOffsetAdjuster::copy()
{
    setAdjusting(false);
    QueueControl* c = m_player.queueController();
    const auto item = c ? c->currentItem() : std::nullopt;
    if (!item || item->id.isEmpty())
        co_return;
    QPointer<LyricOffsetAdjuster> self(this);
    // The song's lyric as stored: the saved one, else the server's.
    std::optional<QString> lyric = item->lyric;
    // The queue item's lyric is only the fallback, for a song with no database row or a row
    // without any lyric.
    if (const auto row = co_await songById(item->id)) {
        if (row->local && row->local->savedLyrics)
            lyric = row->local->savedLyrics;
        else if (row->lyric)
            lyric = row->lyric;
    }
    // After the read the adjuster may be gone, and both the copy function and the offset are its
    // members. A blank lyric is not copied, so the clipboard keeps its content.
    if (!self || !lyric || lyric->trimmed().isEmpty())
        co_return;
    m_copy(shiftLrcTimestamps(*lyric, m_offsetMs));
}

double LyricOffsetAdjuster::seekTarget(double lineMs) const { return double(lyricSeekTarget(qint64(lineMs), m_offsetMs)); }

// Uses the same calculation as seekTarget(), so the time shown is the time jumped to.
QString LyricOffsetAdjuster::seekTargetText(double lineMs) const
{
    return formatPlayTime(std::chrono::milliseconds(lyricSeekTarget(qint64(lineMs), m_offsetMs)));
}

double LyricOffsetAdjuster::readerPosition(double positionMs) const
{
    return double(lyricReaderPosition(qint64(positionMs), m_offsetMs));
}

} // namespace velorin
