/*
 * Turns a song list and a chosen row into a play queue and hands it to the player. playListFrom
 * settles the mobile network question, buildPlayQueue picks the songs and the starting index, and
 * the startQueue hook passes the result on. The controller is watched through a QPointer because
 * it can be destroyed while a task waits; after a wait the pointer is tested before the controller
 * or its source is used again. Settings, the overlay, shuffling and storing go through
 * PlayListHooks, whose functions may each be left empty.
 */
#include "pages/lists/play_list.h"

#include "base/logging.h"
#include "base/network_state.h"
#include "base/task.h"
#include "cache/audio_cache.h"
#include "components/dialogs/mobile_network_prompt.h"
#include "components/toast/toasts.h"
#include "database/local_song_store.h"
#include "model/app_localizations.h"
#include "pages/lists/list_rules.h"
#include "player/player_service.h"
#include "player/queue/play_queue_controller.h"
#include "player/throttler.h"
#include "player/to_queue_item.h"
#include "settings/global_settings.h"

#include <QPointer>
#include <QRandomGenerator>

#include <algorithm>

namespace velorin {

// needsMobilePrompt stays unset here, so playListFrom falls back to needsMobileNetworkPrompt. The
// lambdas read the settings when called, so a later change counts without building new hooks.
PlayListHooks PlayListHooks::programDefaults()
{
    PlayListHooks hooks;
    hooks.excludeLongAudio = [] { return GlobalSettings::instance().player.excludeLongAudio; };
    hooks.longAudioMinutes = [] { return GlobalSettings::instance().player.longAudioMinDuration; };
    hooks.trimAudioCache = []() -> QCoro::Task<> {
        co_await enforceAudioCacheLimit(GlobalSettings::instance().transform.downloadLimit);
    };
    hooks.askMobilePlayback = [] { return askMobileNetworkPlayback(); };
    hooks.loadingOverlay = [](bool shown) {
        if (shown)
            showLoading();
        else
            hideLoading();
    };
    // The list comes by value, so attachLocalSong works on this task's own copies across the
    // waits. Songs whose local is still empty afterwards are left out.
    hooks.storeLocalSongs = [](QList<SongRow> songs) -> QCoro::Task<> {
        QList<LocalSongRow> rows;
        for (SongRow& song : songs) {
            if (!song.local)
                co_await song.attachLocalSong();
            if (song.local)
                rows << *song.local;
        }
        if (!rows.isEmpty())
            co_await saveLocalSongs(rows);
    };
    // The qualified name is needed: inside this member function a bare startQueue would mean the
    // hook of that name.
    hooks.startQueue = [](PlayQueue queue) { velorin::startQueue(std::move(queue)); };
    hooks.shuffle = [](QList<SongRow>& songs) {
        std::shuffle(songs.begin(), songs.end(), *QRandomGenerator::global());
    };
    return hooks;
}

namespace {

// Positions in the result count songs only: for the rows folder, folder, A, B the song A is row 2
// but position 0.
QList<SongRow> songsIn(const QList<SongListItem>& rows)
{
    QList<SongRow> out;
    for (const SongListItem& item : rows)
        if (const auto* song = std::get_if<SongRow>(&item))
            out << *song;
    return out;
}

// The first of the window of at most 500 songs around position i of n.
int windowStart(int i, int n)
{
    // With n = 1200, i = 100 gives 0, i = 700 gives 450 (songs 450 to 949) and i = 1100 gives 700,
    // so a window at either end still holds 500 songs.
    if (n <= kMaxQueueSongs || i - kMaxQueueSongs / 2 < 0)
        return 0;
    if (i + kMaxQueueSongs / 2 < n)
        return i - kMaxQueueSongs / 2;
    return n - kMaxQueueSongs;
}

int positionOf(const QList<SongRow>& songs, const QString& itemId)
{
    for (int i = 0; i < songs.size(); ++i)
        if (songs[i].id == itemId)
            return i;
    return -1;
}

// Hides the overlay on every way out.
struct OverlayScope {
    // Held by reference, so the hooks must outlive the scope.
    const PlayListHooks& hooks;
    explicit OverlayScope(const PlayListHooks& h) : hooks(h)
    {
        if (hooks.loadingOverlay)
            hooks.loadingOverlay(true);
    }
    ~OverlayScope()
    {
        if (hooks.loadingOverlay)
            hooks.loadingOverlay(false);
    }
};

} // namespace

QCoro::Task<std::optional<PlayQueue>> buildPlayQueue(SongListController& controller, bool allPages,
    std::optional<int> rowIndex, PageInfo pageInfo, PlayMode playMode, QString queueId, const PlayListHooks& hooks)
{
    QPointer<SongListController> guard(&controller);
    if (hooks.trimAudioCache)
        co_await hooks.trimAudioCache();
    if (!guard)
        co_return std::nullopt;
    SongListSource& source = *controller.source();

    // A list can have rows but no songs, as a folder of sub-folders does. That ends here unless
    // further pages may still bring songs.
    const int loadedSongs = source.songCount();
    if (loadedSongs == 0 && !allPages)
        co_return std::nullopt;
    // The chosen song: the tapped row's own song (a folder row starts nothing of its own).
    std::optional<int> startPosition = loadedSongs > 0 ? std::optional<int>(0) : std::nullopt;
    if (rowIndex) {
        startPosition = source.songPosition(*rowIndex);
        if (!startPosition)
            co_return std::nullopt;
    }
    std::optional<SongRow> start;
    if (startPosition) {
        // rowOfSong turns the song position back into a row index, which rowsInRange needs because
        // folders take up rows too.
        const QList<SongListItem> row = co_await source.rowsInRange(source.rowOfSong(*startPosition), 1);
        if (!guard)
            co_return std::nullopt;
        if (!row.isEmpty() && std::holds_alternative<SongRow>(row.first()))
            start = std::get<SongRow>(row.first());
    }

    // Either the whole list in memory, or (the usual case) only the window of the loaded rows.
    std::optional<QList<SongRow>> list;
    // From 500 loaded songs on, the loaded rows can fill a window, so nothing more is fetched.
    // When the fetch yields nothing, list stays empty and the window also comes from the loaded
    // rows.
    if (allPages && playMode != PlayMode::shuffle && loadedSongs < kMaxQueueSongs) {
        std::optional<SongPage> all;
        {
            OverlayScope overlay(hooks);
            all = co_await source.fetchAll(kMaxQueueSongs, false);
        }
        if (!guard)
            co_return std::nullopt;
        if (all) {
            source.replaceRows(all->result.items);
            list = songsIn(all->result.items);
        }
    } else if (allPages && playMode == PlayMode::shuffle) {
        // The random songs serve the queue alone and do not replace the source's rows. A chosen
        // song missing among them goes to the front: 500 random songs then become 501, and the
        // window from position 0 drops the last.
        std::optional<SongPage> random;
        {
            OverlayScope overlay(hooks);
            random = co_await source.fetchAll(kMaxQueueSongs, true);
        }
        if (!guard)
            co_return std::nullopt;
        if (random) {
            list = songsIn(random->result.items);
            if (start && positionOf(*list, start->id) < 0)
                list->prepend(*start);
        }
    } else if (playMode == PlayMode::shuffle) {
        // Without further pages to read, the loaded songs are shuffled here. The start is found
        // again by its id below, since its position has changed.
        list = songsIn(co_await source.rowsInRange(0, source.count()));
        if (!guard)
            co_return std::nullopt;
        if (hooks.shuffle)
            hooks.shuffle(*list);
    }

    // Minutes become seconds, 7 giving 420. The filter applies only when the start itself has a
    // known length under the limit: starting from a song of 200 s drops one of 600 s, while
    // starting from that long one drops nothing. A song of exactly 420 s stays, and so does one
    // with duration 0.
    const int longLimit = (hooks.longAudioMinutes ? hooks.longAudioMinutes() : 7) * 60;
    const bool dropLong = start && hooks.excludeLongAudio && hooks.excludeLongAudio() && start->duration > 0
        && start->duration < longLimit;
    // The filter has to see all loaded songs: cutting the window first would leave the queue short
    // by the songs dropped from it.
    if (dropLong && !list) {
        list = songsIn(co_await source.rowsInRange(0, source.count()));
        if (!guard)
            co_return std::nullopt;
    }
    if (dropLong) {
        QList<SongRow> kept;
        for (const SongRow& song : *list)
            if (song.duration <= longLimit)
                kept << song;
        if (!kept.isEmpty())
            list = std::move(kept);
    }

    QList<SongRow> window;
    if (list) {
        const int i = start ? std::max(0, positionOf(*list, start->id)) : 0;
        window = list->mid(windowStart(i, int(list->size())), kMaxQueueSongs);
    } else {
        // With no list built, the window is read straight from the source, so at most 500 rows are
        // fetched however long the list is.
        const int n = source.songCount();
        const int first = windowStart(startPosition.value_or(0), n);
        window = songsIn(co_await source.rowsInRange(source.rowOfSong(first), std::min(n, kMaxQueueSongs)));
        if (!guard)
            co_return std::nullopt;
    }
    if (window.isEmpty())
        co_return std::nullopt;

    // A song that toQueueItem rejects is logged and skipped instead of costing the whole queue.
    // queued grows only after items has, so an index into one fits the other.
    QList<QueueItem> items;
    QList<SongRow> queued;
    items.reserve(window.size());
    for (const SongRow& song : window) {
        try {
            items << toQueueItem(song);
            queued << song;
        } catch (const std::invalid_argument& e) {
            logWarning(QStringLiteral("无法播放的歌曲: ") + QString::fromUtf8(e.what()));
        }
    }
    if (items.isEmpty())
        co_return std::nullopt;
    // The controller is not touched after this wait, so guard needs no further test.
    if (hooks.storeLocalSongs)
        co_await hooks.storeLocalSongs(queued);

    // The search runs over queued, not window: when the song at 2 was skipped, a start at 5
    // becomes 4. A start that was itself skipped gives 0, and without a row index current stays
    // empty.
    std::optional<int> current;
    if (rowIndex && start)
        current = std::max(0, positionOf(queued, start->id));
    else if (rowIndex)
        current = 0;
    co_return PlayQueue(items, current, queueId, playMode, {}, pageInfo);
}

// The hooks are taken by value, so this task keeps them alive while buildPlayQueue uses them by
// reference.
QCoro::Task<> playListFrom(SongListController& controller, std::optional<int> rowIndex, PlayListHooks hooks)
{
    QPointer<SongListController> guard(&controller);
    if (controller.source()->count() == 0)
        co_return;
    const PageInfo pageInfo = controller.pageInfo();
    const bool ask = hooks.needsMobilePrompt
        ? hooks.needsMobilePrompt()
        : needsMobileNetworkPrompt(pageInfo.type, NetworkState::instance().lastConnectivity(),
                                   GlobalSettings::instance().transform.allowMobileStream);
    if (ask) {
        // Without a way to ask, the answer counts as no and nothing plays.
        const bool go = hooks.askMobilePlayback ? co_await hooks.askMobilePlayback() : false;
        if (!go || !guard)
            co_return;
    }
    // Audio needs no permission on this platform.
    std::optional<PlayQueue> queue = co_await buildPlayQueue(controller, controller.source()->hasMore(), rowIndex,
        pageInfo, controller.playMode, controller.sourceKey(), hooks);
    if (queue && !queue->items.isEmpty() && hooks.startQueue)
        hooks.startQueue(std::move(*queue));
}

void startQueue(PlayQueue queue)
{
    // One throttle serves all calls. The return for a player that is not ready comes before it is
    // used, so such an attempt does not hold back the next one.
    static Throttler throttle(std::chrono::milliseconds(500));
    PlayerService& service = PlayerService::instance();
    auto* controller = qobject_cast<PlayQueueController*>(service.queueController());
    if (!service.ready() || !controller) {
        showPlainToast(appLocalizations().pick(QStringLiteral("Connecting to the server"),
                                               QStringLiteral("正在连接服务器")));
        return;
    }
    throttle.throttle([controller, queue = std::move(queue)]() mutable {
        spawn(controller->playPlayQueue(std::move(queue)), QStringLiteral("play list"));
    });
}

} // namespace velorin
