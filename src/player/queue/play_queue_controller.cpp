/*
 * Keeps the play queue and turns each change of it into events. Methods that change the song set
 * the current position and then run an announcement, which reads the song's row from the database,
 * posts the item, adds cover and lyric, and posts it again. Much of this is asynchronous: after a
 * wait the controller may be gone, the queue replaced or another song current. So the coroutines
 * test a QPointer to the controller before using members again, and look the current item up by id
 * instead of keeping a pointer across the wait.
 */
#include "player/queue/play_queue_controller.h"

#include "base/app_events.h"
#include "base/exception_text.h"
#include "base/logging.h"
#include "base/network_state.h"
#include "base/task.h"
#include "cache/audio_cache.h"
#include "cache/cache_events.h"
#include "database/local_song_store.h"
#include "database/song_store.h"
#include "lyrics/lrc_parser.h"
#include "player/global_playback_settings.h"
#include "player/player_service.h"
#include "player/queue/library_item_changed_event.h"
#include "player/to_queue_item.h"
#include "server/config/music_server_settings.h"
#include "settings/global_settings.h"

#include <QCoreApplication>
#include <QPointer>
#include <QRandomGenerator>

#include <algorithm>
#include <exception>

namespace velorin {

using namespace std::chrono_literals;

namespace {

std::shared_ptr<ServerConfig> musicServerById(const QString& serverId)
{
    // Null also when there is no server configuration.
    const auto config = musicServerConfig();
    return config ? config->server(serverId) : nullptr;
}

bool hasText(const std::optional<QString>& text)
{
    return text && !text->isEmpty();
}

} // namespace

PlayQueueController::PlayQueueController(Hooks hooks, QObject* parent)
    : QueueControl(parent), m_hooks(std::move(hooks))
{
    // These four hooks are called without a test, so each needs a default. The others may stay
    // empty and are tested where they are used.
    if (!m_hooks.trimSongCache)
        m_hooks.trimSongCache = [] { return trimSongCache(); };
    if (!m_hooks.loopMode)
        m_hooks.loopMode = [] { return GlobalSettings::instance().playMode.loopMode; };
    if (!m_hooks.offline)
        m_hooks.offline = [] { return offlineAvailability(); };
    if (!m_hooks.networkUsable)
        m_hooks.networkUsable = [] { return isNetworkUsable(); };
    // Hands over a function rather than a pointer, so the back-end is looked up when it is needed.
    m_persistence = std::make_unique<QueuePersistence>(*this, [this] { return activePlayer(); });

    // Each start begins the second anew, so a run of quick skips leads to one trim after the last
    // of them.
    m_cacheTrimDebounce.setSingleShot(true);
    m_cacheTrimDebounce.setInterval(1s);
    connect(&m_cacheTrimDebounce, &QTimer::timeout, this,
            [this] { spawn(m_hooks.trimSongCache(), QStringLiteral("清理歌曲缓存")); });

    m_lifecycle = appEventBus().on<AppLifecycleEvent>(this, [this](const AppLifecycleEvent& e) {
        if (e.state == QLatin1String("AppLifecycleState.resumed"))
            onResumed();
    });
    m_itemChanged = appEventBus().on<LibraryItemChangedEvent>(this, [this](const LibraryItemChangedEvent& e) {
        if (e.song)
            onLibraryItemChanged(*e.song);
    });
    m_songCached = appEventBus().on<SongCachedEvent>(this, [this](const SongCachedEvent& e) {
        spawn(onSongCached(e.songId, e.lyric), QStringLiteral("歌曲缓存完成"));
    });
}

PlayQueueController::~PlayQueueController() = default;

PlayerBackend* PlayQueueController::activePlayer() const
{
    return m_hooks.activePlayer ? m_hooks.activePlayer() : nullptr;
}

std::optional<int> PlayQueueController::nextPosition() const
{
    // Both hooks are asked at each call, so a changed loop setting or a lost network counts from
    // the next skip.
    return m_queue ? m_queue->nextIndex(m_hooks.loopMode(), m_hooks.offline()) : std::nullopt;
}

std::optional<int> PlayQueueController::previousPosition() const
{
    return m_queue ? m_queue->previousIndex(m_hooks.offline()) : std::nullopt;
}

void PlayQueueController::postQueue()
{
    post(PlayerEvent::ofQueue(m_queue ? std::optional(m_queue->orderedItems()) : std::nullopt));
}

void PlayQueueController::postCurrent()
{
    post(PlayerEvent::ofAudioInfo(currentItem()));
}

// The pointer leads into the queue's list and holds only until the list changes or the caller
// waits; after a co_await, ask again. Null means that the song with this id is no longer current.
QueueItem* PlayQueueController::currentWithId(const QString& id)
{
    if (!m_queue)
        return nullptr;
    const auto index = m_queue->currentSongIndex();
    if (!index || *index < 0 || *index >= m_queue->items.size())
        return nullptr;
    QueueItem& item = m_queue->items[*index];
    return item.id == id ? &item : nullptr;
}

// Returns without waiting for the announcement to end, so callers must have the queue in its final
// state before calling it.
void PlayQueueController::startPlayCurrent(std::optional<QueueItem> overrideItem)
{
    spawn(playCurrent(std::move(overrideItem)), QStringLiteral("播放当前歌曲"));
}

bool PlayQueueController::isSameQueueAndSong(const PlayQueue& queue) const
{
    // The queue id has to match too: the same song chosen from another page's queue starts that
    // queue instead of toggling playback.
    if (!m_queue || m_queue->id != queue.id || !queue.currentIndex)
        return false;
    const auto mine = m_queue->currentItem();
    const auto theirs = queue.currentItem();
    return mine && theirs && mine->id == theirs->id;
}

QCoro::Task<> PlayQueueController::playPlayQueue(PlayQueue queue)
{
    QPointer<PlayQueueController> self(this);
    // The back-end can be destroyed while the coroutine waits, hence the weak pointer and the test
    // before each use.
    QPointer<PlayerBackend> player(activePlayer());
    if (isSameQueueAndSong(queue)) {
        logInfo("相同的媒体资源，切换播放状态");
        if (player)
            co_await player->togglePlayPause();
        co_return;
    }
    if (!co_await leaveCurrentSong(player))
        co_return;

    const int chosen = queue.currentIndex.value_or(0);
    // Brings the chosen song to the front: A B C D with 2 chosen becomes C D A B, and playback
    // starts at position 0. An index outside the list leaves the songs as they are.
    if (chosen > 0 && chosen < queue.items.size()) {
        std::rotate(queue.items.begin(), queue.items.begin() + chosen, queue.items.end());
        queue.currentIndex = 0;
        // the old order named the songs before the rotation
        queue.effectiveIndices.clear();
        for (int i = 0; i < queue.items.size(); ++i)
            queue.effectiveIndices << i;
    }
    queue.position = 0;
    m_queue = std::move(queue);
    // With neither a mode nor a cycle this keeps the queue's own mode, but builds the play order
    // for it, posts the queue and starts the announcement. It needs the new queue in place, and
    // comes before play so that the back-end finds the final order.
    changePlayMode(std::nullopt, false);

    if (player)
        co_await player->play();
    if (!self)
        co_return;
    if (GlobalSettings::instance().personalization.autoOpenPlayingPage && m_hooks.openPlayingPage)
        m_hooks.openPlayingPage();
}

void PlayQueueController::changePlayMode(std::optional<PlayMode> mode, bool cycle)
{
    const PlayMode before = m_queue ? m_queue->playMode : PlayMode::all;
    std::optional<PlayMode> chosen;
    if (mode) {
        // Choosing the mode that is already set does nothing; in shuffle mode it would otherwise
        // deal a new order.
        if (m_queue && *mode == before)
            return;
        chosen = mode;
    } else if (cycle) {
        chosen = nextPlayMode(before);
    }
    if (chosen) {
        logInfo(QStringLiteral("切换播放模式：") + enumText(*chosen));
        if (m_queue)
            m_queue->playMode = *chosen;
    }
    if (!m_queue || m_queue->items.isEmpty())
        return;

    const int n = int(m_queue->items.size());
    // Read before the order is replaced, because the current position has a meaning only in the
    // old order.
    const std::optional<int> currentSong = m_queue->currentSongIndex();
    QList<int> order;
    order.reserve(n);
    for (int i = 0; i < n; ++i)
        order << i;
    if (m_queue->playMode == PlayMode::shuffle) {
        QRandomGenerator random(QRandomGenerator::system()->generate());
        // Fisher-Yates shuffle: the last open place swaps with a random one at or before it.
        // bounded(k) gives 0 to k - 1, so a song can also stay where it is.
        for (int k = n; k >= 2; --k)
            order.swapItemsAt(k - 1, int(random.bounded(k)));
        // The current song goes first so that all the others still lie ahead. With song 2 current,
        // 3 0 2 1 becomes 2 3 0 1.
        if (currentSong) {
            order.removeOne(*currentSong);
            order.prepend(*currentSong);
        }
        m_queue->currentIndex = 0;
    } else {
        // Outside shuffle the order is the identity, so song index and position are the same
        // number. Leaving 2 3 0 1 at position 1 means song 3, which becomes position 3.
        m_queue->currentIndex = currentSong.value_or(0);
    }
    m_queue->effectiveIndices = order;
    postQueue();
    startPlayCurrent();
}

QCoro::Task<> PlayQueueController::playCurrent(std::optional<QueueItem> overrideItem)
{
    ++m_runningAnnouncements;
    QPointer<PlayQueueController> self(this);
    // The exception is held back so that the counter goes down on failure as well. The counter is
    // a member, so it is left alone if the controller is gone.
    std::exception_ptr error;
    try {
        co_await announce(std::move(overrideItem));
    } catch (...) {
        error = std::current_exception();
    }
    if (self)
        --m_runningAnnouncements;
    if (error)
        std::rethrow_exception(error);
}

QCoro::Task<> PlayQueueController::announce(std::optional<QueueItem> overrideItem)
{
    QPointer<PlayQueueController> self(this);
    const std::optional<QueueItem> current = currentItem();
    // An override replaces the data of the same song, so cover, colours and lyric are carried over
    // and nothing is looked up again. One post is enough here.
    if (current && overrideItem) {
        QueueItem item = std::move(*overrideItem);
        item.palette = current->palette;
        item.coverImage = current->coverImage;
        item.coverFile = current->coverFile;
        item.coverAddress = current->coverAddress;
        item.lyric = current->lyric;
        item.lyricLines = current->lyricLines;
        m_queue->replaceCurrentItem(item);
        m_lastAnnouncedItem = currentItem();
        postCurrent();
        co_return;
    }

    if (current) {
        const QString id = current->id;
        const auto server = musicServerById(current->serverId);
        // Spawned and not awaited: the next song's cover must not hold up the current one.
        if (const auto next = m_queue->nextItem(m_hooks.loopMode(), m_hooks.offline())) {
            spawn(prefetchCover(CoverLookup{next->albumId, next->coverArtId, next->album, next->artist, server}),
                  QStringLiteral("预取下一首封面"));
        }
        std::exception_ptr error;
        try {
            const std::optional<SongRow> row = co_await songById(id);
            if (!self)
                co_return;
            if (!row) {
                logError(QStringLiteral("数据库不存在此歌曲！id：") + id + QStringLiteral("， title：") + current->title);
                co_return;
            }
            // The earlier copy cannot be written to, and the queue may have changed during the
            // read, so the item is looked up anew.
            QueueItem* now = currentWithId(id);
            if (!now)
                co_return;   // another song became current meanwhile; its own run announces it
            QueueItem fresh = toQueueItem(*row);
            // Until decorate has finished, the item wears the look of the item announced last.
            // decorate then replaces or clears it.
            if (m_lastAnnouncedItem) {
                fresh.palette = m_lastAnnouncedItem->palette;
                fresh.coverImage = m_lastAnnouncedItem->coverImage;
                fresh.coverFile = m_lastAnnouncedItem->coverFile;
            }
            *now = fresh;
            // A first post with the row's data, so listeners need not wait for the cover and
            // lyric.
            postCurrent();
            co_await decorate(*row, id);
            if (!self)
                co_return;
        } catch (...) {
            error = std::current_exception();
        }
        // Asked again because a caught exception skips the tests inside the try block.
        if (!self)
            co_return;
        // A failure is logged and not passed on, so the item is still posted below with what it
        // has.
        if (error)
            logError(QStringLiteral("获取歌曲信息失败：") + exceptionText(error));
    }

    // The finished item is remembered as the source of the next song's temporary look. Without a
    // current item, both the memory and the event are empty.
    m_lastAnnouncedItem = currentItem();
    post(PlayerEvent::ofAudioInfo(m_lastAnnouncedItem));
    if (!GlobalSettings::instance().transform.saveWhenStreaming)
        m_cacheTrimDebounce.start();
}

QCoro::Task<std::optional<CoverResult>> PlayQueueController::findCover(CoverLookup lookup)
{
    if (!m_hooks.resolveCover)
        co_return std::nullopt;
    co_return co_await m_hooks.resolveCover(std::move(lookup));
}

QCoro::Task<> PlayQueueController::prefetchCover(CoverLookup lookup)
{
    // The result is dropped; what remains is what the resolver itself keeps, such as a cached
    // file.
    co_await findCover(std::move(lookup));
}

// Row and id are taken by value because they must outlive the waits, during which the caller's
// objects may change.
QCoro::Task<> PlayQueueController::decorate(SongRow row, QString id)
{
    QPointer<PlayQueueController> self(this);
    // Album artists come first and the song's artists stand in when there are none: A and B give
    // "A/B".
    const QString artist = row.albumArtists.isEmpty() ? row.artists.join(u'/') : row.albumArtists.join(u'/');
    // Both start at once; the cover and the lyric are looked for side by side.
    QCoro::Task<std::optional<CoverResult>> cover =
        findCover(CoverLookup{row.albumId, row.coverArtId.value_or(QString()), row.album, artist, musicServerById(row.serverId)});
    QCoro::Task<> lyric = lyricStep(row, id);
    std::exception_ptr lyricError;
    // A failed lyric must not end the coroutine here, since the cover task is still to be awaited.
    try {
        co_await std::move(lyric);
    } catch (...) {
        lyricError = std::current_exception();
    }
    const std::optional<CoverResult> found = co_await std::move(cover);
    if (!self)
        co_return;
    // A lyric that failed to load still leaves the song its cover; the failure is said after.
    bool covered = false;
    if (currentWithId(id) && found && found->file) {
        CoverLook look;
        if (m_hooks.lookOfCover) {
            look = co_await m_hooks.lookOfCover(*found->file);
            if (!self)
                co_return;
        }
        // Loading the picture was another wait, so the song has to be current still for the look
        // to be written to it.
        if (QueueItem* item = currentWithId(id)) {
            item->coverImage = look.image;
            item->coverFile = found->file;
            if (found->address)
                item->coverAddress = found->address;
            item->palette = look.palette;
            covered = true;
        }
    }
    // Without this, a song that has no cover would keep the look lent to it by the previous one.
    if (!covered && m_queue) {
        if (const auto index = m_queue->currentSongIndex(); index && *index >= 0 && *index < m_queue->items.size()) {
            QueueItem& item = m_queue->items[*index];
            item.coverImage = QVariant();
            item.coverFile.reset();
            item.coverAddress.reset();
            item.palette = QVariant();
        }
    }
    if (lyricError)
        std::rethrow_exception(lyricError);
}

QCoro::Task<> PlayQueueController::lyricStep(SongRow row, QString id)
{
    QPointer<PlayQueueController> self(this);
    QueueItem* item = currentWithId(id);
    // The search runs only for a song without lyric text, with a search hook installed and a
    // usable network.
    if (item && !hasText(item->lyric) && m_hooks.searchLyrics && m_hooks.networkUsable()) {
        const QList<LyricsInfo> hits = co_await m_hooks.searchLyrics(row);
        if (!self)
            co_return;
        // The lyric is tested a second time because one may have arrived during the search; such a
        // text is not overwritten. Only the first hit is considered.
        item = currentWithId(id);
        if (!hits.isEmpty() && !hits.first().lyric.isEmpty() && item && !hasText(item->lyric)) {
            const QString text = hits.first().lyric;
            // Only the lyric is written: the row read before the search may be stale by now.
            co_await saveLyricOf(row.rowKey, text);
            if (!self)
                co_return;
            if (QueueItem* still = currentWithId(id))
                still->lyric = text;
        }
    }
    // Runs for stored and newly found lyrics alike. Clearing the lines when there is no text keeps
    // them in step with it.
    if (QueueItem* now = currentWithId(id)) {
        if (hasText(now->lyric))
            now->lyricLines = parseLyricLines(*now->lyric);
        else
            now->lyricLines.reset();
    }
}

QCoro::Task<bool> PlayQueueController::leaveCurrentSong(QPointer<PlayerBackend> player)
{
    QPointer<PlayQueueController> self(this);
    // Comes before the fade and before any change of position, while the song being left is still
    // the current one. The answer false means the controller is gone, and the caller must return
    // without touching members.
    co_await m_persistence->saveLongAudioProgress();
    if (!self)
        co_return false;
    if (player)
        co_await player->fadeOut(true);
    co_return bool(self);
}

// Answers whether there was a song to go to. Without one, playback is rewound and paused.
QCoro::Task<bool> PlayQueueController::skip(bool forward)
{
    QPointer<PlayQueueController> self(this);
    logInfo(forward ? QStringLiteral("切换到下一首歌曲") : QStringLiteral("切换到上一首歌曲"));
    QPointer<PlayerBackend> player(activePlayer());
    const std::optional<int> target = forward ? nextPosition() : previousPosition();
    if (m_queue && target) {
        // The target can be the current position itself, for example when a single song loops. It
        // then restarts from 0 without a fade or a new announcement.
        if (target == m_queue->currentIndex) {
            if (player)
                co_await player->seek(0ms);
            if (player)
                co_await player->play();
            co_return true;
        }
        if (!co_await leaveCurrentSong(player))
            co_return false;
        // the queue may have changed while the old song faded out
        if (const std::optional<int> now = forward ? nextPosition() : previousPosition())
            m_queue->currentIndex = now;
        co_await playCurrent();
        co_return true;
    }
    if (player)
        co_await player->seek(0ms);
    if (player) {
        // Going forward, the caller gets its answer after the pause has finished; going back, the
        // pause runs on by itself.
        if (forward)
            co_await player->pause();
        else
            spawn(player->pause(), QStringLiteral("[player]暂停播放"));
    }
    co_return false;
}

QCoro::Task<bool> PlayQueueController::skipToNext()
{
    return skip(true);
}

QCoro::Task<> PlayQueueController::skipToPrevious()
{
    co_await skip(false);
}

QCoro::Task<> PlayQueueController::skipToPreviousAndResume()
{
    QPointer<PlayQueueController> self(this);
    co_await skipToPrevious();
    if (!self)
        co_return;
    // The back-end is asked for after the skip, so a change during the wait is respected. One that
    // is already playing is left alone.
    PlayerBackend* player = activePlayer();
    if (player && !player->isPlaying())
        co_await player->play();
}

QCoro::Task<> PlayQueueController::playAt(int index)
{
    QPointer<PlayQueueController> self(this);
    logInfo(QStringLiteral("切换到指定索引：") + QString::number(index));
    if (index < 0 || !m_queue || index >= m_queue->items.size())
        co_return;
    co_await m_persistence->saveLongAudioProgress();
    // The queue can shrink or vanish while the progress is saved, so the index is tested again,
    // now against the play order it counts in.
    if (!self || !m_queue || index >= m_queue->effectiveIndices.size())
        co_return;
    m_queue->currentIndex = index;
    startPlayCurrent();
}

QCoro::Task<> PlayQueueController::playSongById(QString id)
{
    logInfo(QStringLiteral("播放歌曲：") + id);
    int found = -1;
    if (m_queue) {
        const QList<QueueItem> ordered = m_queue->orderedItems();
        for (int i = 0; i < ordered.size(); ++i) {
            // Takes the first match in play order, so the index fits playAt, which expects a
            // position and not an index into the songs.
            if (ordered[i].id == id) {
                found = i;
                break;
            }
        }
    }
    if (found < 0) {
        logWarning("歌曲不在播放队列中");
        co_return;
    }
    co_await playAt(found);
}

QCoro::Task<> PlayQueueController::removeFromQueue(int index)
{
    if (!m_queue || index < 0 || index >= m_queue->effectiveIndices.size()) {
        logWarning(QStringLiteral("从播放队列移除歌曲失败，索引无效: ") + QString::number(index));
        co_return;
    }
    const int s = m_queue->effectiveIndices[index];
    const QString title = s >= 0 && s < m_queue->items.size() ? m_queue->items[s].title : QString();
    logInfo(QStringLiteral("从播放队列移除歌曲: ") + title);

    m_queue->effectiveIndices.removeAt(index);
    // Later songs move down by one when the song is removed. Songs A B C D in order 2 0 3 1
    // without position 0 give songs A B D in order 0 2 1, which still plays A, D, B.
    for (int& entry : m_queue->effectiveIndices) {
        if (entry > s)
            --entry;
    }
    if (s >= 0 && s < m_queue->items.size())
        m_queue->items.removeAt(s);
    postQueue();

    // Removing an entry before the current one shifts the position so that it keeps its song.
    // Removing the current entry leaves the number, which now names the following song, or goes to
    // 0 if it was the last.
    const int c = m_queue->currentIndex.value_or(0);
    if (index < c)
        m_queue->currentIndex = c - 1;
    else if (index == c && c >= m_queue->effectiveIndices.size())
        m_queue->currentIndex = 0;
    startPlayCurrent();
}

void PlayQueueController::insertIntoQueue(int position, const QueueItem& item)
{
    logInfo(QStringLiteral("插入歌曲「") + item.title + QStringLiteral("」到播放队列: ") + QString::number(position));
    if (!m_queue)
        return;
    // The song goes to the end of the list so that existing entries keep their meaning; only the
    // order decides when it plays. Inserting at 1 into 0 1 2 gives 0 3 1 2.
    m_queue->items.append(item);
    // A position out of range goes to the nearer end.
    const int at = std::clamp(position, 0, int(m_queue->effectiveIndices.size()));
    m_queue->effectiveIndices.insert(at, int(m_queue->items.size()) - 1);
    postQueue();
}

void PlayQueueController::moveInQueue(int from, int to)
{
    if (!m_queue || from < 0 || from >= m_queue->effectiveIndices.size())
        return;
    QList<int>& order = m_queue->effectiveIndices;
    // Remembers the current song rather than its position, since the move can shift it on either
    // side.
    const std::optional<int> currentSong = m_queue->currentIndex && *m_queue->currentIndex < order.size()
        ? std::optional<int>(order[*m_queue->currentIndex]) : std::nullopt;
    const int entry = order.takeAt(from);
    // The target counts in the order after the entry was taken out: moving 0 to 2 in 0 1 2 3 gives
    // 1 2 0 3.
    order.insert(std::clamp(to, 0, int(order.size())), entry);
    if (currentSong)
        m_queue->currentIndex = int(order.indexOf(*currentSong));
    postQueue();
}

void PlayQueueController::clearQueue()
{
    logInfo("清空播放队列");
    m_queue.reset();
    // Two events, because listeners of the queue and of the current item are told separately.
    post(PlayerEvent::ofQueue(std::nullopt));
    post(PlayerEvent::ofAudioInfo(std::nullopt));
}

QCoro::Task<bool> PlayQueueController::restoreSavedQueue()
{
    QPointer<PlayQueueController> self(this);
    const std::optional<QJsonObject>& saved = GlobalSettings::instance().lastPlaylist;
    if (!saved)
        co_return false;
    PlayQueue restored;
    try {
        restored = PlayQueue::fromJson(*saved);
    } catch (const std::exception& e) {
        logError(QStringLiteral("读取上次播放队列失败：") + QString::fromUtf8(e.what()));
        co_return false;
    }
    // The order and the position are all the stored form can offer for playback, so without them
    // there is nothing to restore.
    if (restored.effectiveIndices.isEmpty() || !restored.currentIndex || *restored.currentIndex < 0)
        co_return false;
    const QList<SongRow> rows = co_await queueSongs();
    if (!self)
        co_return false;
    for (const SongRow& row : rows)
        restored.items << toQueueItem(row);
    logInfo(QStringLiteral("上次播放队列歌曲数量：") + QString::number(rows.size()));
    // The order's entries are indices into these rows, so a different count would make them name
    // other songs: 50 entries with 49 rows are refused.
    if (rows.isEmpty() || rows.size() != restored.effectiveIndices.size())
        co_return false;
    // Replaced only after the checks, so a failed restore leaves the present queue as it was.
    m_queue = std::move(restored);
    startPlayCurrent();
    logInfo("播放列表恢复完成");
    co_return true;
}

void PlayQueueController::onResumed()
{
    const auto current = currentItem();
    // A valid palette shows that the cover was already worked out. Otherwise the announcement runs
    // again and gets another try at it.
    if (current && current->palette.isValid())
        return;
    startPlayCurrent();
}

void PlayQueueController::onLibraryItemChanged(const SongRow& row)
{
    if (!m_queue)
        return;
    // Compares the item id here, not the row key that announcements use, and stops at the first
    // match.
    const auto found = std::find_if(m_queue->items.begin(), m_queue->items.end(),
                                    [&](const QueueItem& item) { return item.itemId == row.id; });
    if (found == m_queue->items.end())
        return;
    QueueItem changed;
    try {
        changed = toQueueItem(row);
    } catch (const std::exception& e) {
        logError(QStringLiteral("更新播放队列歌曲失败：") + QString::fromUtf8(e.what()));
        return;
    }
    const auto current = currentItem();
    // The current song goes through the announcement as an override, so listeners hear of it and
    // it keeps its cover and lyric. Other songs are simply replaced in place.
    if (current && current->itemId == row.id)
        startPlayCurrent(changed);
    else
        *found = changed;
}

QCoro::Task<> PlayQueueController::onSongCached(QString songId, QString lyric)
{
    QPointer<PlayQueueController> self(this);
    std::optional<SongRow> row = co_await songById(songId);
    if (!self || !row)
        co_return;
    co_await row->attachLocalSong();
    if (!self)
        co_return;
    // The row's own lyric takes precedence over the one saved locally, even if it is empty.
    const std::optional<QString> known = row->lyric ? row->lyric : row->local->savedLyrics;
    // A known lyric with timed lines is kept; plain text without times gives way to the lyric that
    // came with the cached song.
    if (hasText(known) && !parseLrcByTime(*known).times.isEmpty())
        co_return;
    // Ties the local record to this song by the row's key before it is saved.
    row->local->id = row->rowKey;
    row->local->savedLyrics = lyric;
    co_await saveLocalSong(*row->local);
    if (!self)
        co_return;
    const auto current = currentItem();
    // The new lyric is in the store now, so the current song is announced again from a fresh read.
    if (current && current->id == songId)
        startPlayCurrent();
}

PlayQueueController& installPlayQueueController(PlayerService& service, PlayQueueController::Hooks hooks)
{
    // Asks the service at each call, so the controller can be installed before any back-end
    // exists.
    if (!hooks.activePlayer)
        hooks.activePlayer = [&service] { return service.activePlayer(); };
    auto owned = std::make_unique<PlayQueueController>(std::move(hooks));
    PlayQueueController& controller = *owned;
    // The service takes ownership, and the reference taken above stays valid. This also drops the
    // service's item forwarder, so that one has to be installed afterwards.
    service.setQueueController(std::move(owned));

    // The settings holder keeps this callback and may outlive the controller, hence the weak
    // pointer.
    QPointer<PlayQueueController> guard(&controller);
    GlobalSettings::instance().savePlayQueue = [guard] {
        if (guard)
            spawn(guard->persistence().savePlayQueue(), QStringLiteral("保存播放队列"));
    };
    service.setSaveQueueSoon([] { GlobalSettings::instance().savePlayQueueSoon(); });
    if (QCoreApplication* app = QCoreApplication::instance())
        controller.persistence().saveOnQuit(*app);
    return controller;
}

} // namespace velorin
