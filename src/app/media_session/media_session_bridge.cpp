/*
 * Turns the player's signals into two published snapshots, the playback state and the media item,
 * and passes desktop commands the other way. State changes run through refreshPlaybackState(),
 * which rebuilds the whole state and the window title. Item changes run through publish(), be it a
 * new song, a corrected duration or a lyric line shown in place of the title. Both store first and
 * signal afterwards, because listeners read the stored copy back. Commands do nothing when the
 * player or queue they need is absent.
 */
#include "app/media_session/media_session_bridge.h"

#include "app/window/main_window.h"
#include "base/app_events.h"
#include "base/logging.h"
#include "base/task.h"
#include "model/app_localizations.h"
#include "player/mpv/local_player.h"
#include "player/player_service.h"
#include "player/queue/play_queue_controller.h"
#include "settings/global_settings.h"

#include <QPointer>
#include <QWindow>

namespace velorin {

using std::chrono::milliseconds;

QString joinTitleArtist(const QString& a, const QString& b)
{
    if (!a.isEmpty() && !b.isEmpty())
        return a + QStringLiteral(" - ") + b;
    return a + b;
}

namespace {

LocalPlayer* localPlayerOf(PlayerService& player)
{
    // Until the player is ready there is no local player to ask for; the constructor then leaves
    // out the rate connection.
    if (!player.ready())
        return nullptr;
    try {
        return qobject_cast<LocalPlayer*>(player.activePlayer(PlayerType::local));
    } catch (const std::invalid_argument&) {
        return nullptr;
    }
}

} // namespace

// Starts from the queue's own texts, without "current_lyrics"; applyLyricRule() adds that key and
// relies on getting the plain title and artist from here.
MediaSessionItem MediaSessionBridge::itemFrom(const QueueItem& item)
{
    MediaSessionItem out;
    out.id = item.id;
    out.title = item.title;
    out.album = item.album;
    out.artist = item.artist;
    out.duration = item.duration;
    out.coverAddress = item.coverAddress;
    out.coverFile = item.coverFile;
    out.extras.insert(QStringLiteral("itemId"), item.itemId);
    out.extras.insert(QStringLiteral("starred"), item.starred);
    return out;
}

MediaSessionBridge::MediaSessionBridge(PlayerService& player, Hooks hooks, QObject* parent)
    : QObject(parent), m_player(player), m_hooks(std::move(hooks))
{
    // Each hook left empty gets its default separately, so a caller may replace just one. After
    // this block none is empty, which is why the other methods call them without a test.
    if (!m_hooks.setWindowTitle) {
        m_hooks.setWindowTitle = [](const QString& title) {
            if (QWindow* window = programMainWindow())
                window->setTitle(title);
        };
    }
    if (!m_hooks.chineseTexts)
        m_hooks.chineseTexts = [] { return appLocalizations().isChinese(); };
    if (!m_hooks.playerSettings)
        m_hooks.playerSettings = []() -> const PlayerSettings& { return GlobalSettings::instance().player; };

    // The duration has two listeners: this one refreshes the state, the one further down corrects
    // the item. Direct connections run in the order they were made, so the state goes out first.
    connect(&player, &PlayerService::durationChanged, this, [this](milliseconds) { refreshPlaybackState(); });
    connect(&player, &PlayerService::playingChanged, this, [this](bool) { refreshPlaybackState(); });
    connect(&player, &PlayerService::durationChanged, this, [this](milliseconds duration) {
        if (!m_item)
            return;
        // Changing a copy of the published item, rather than rebuilding it from the queue, keeps a
        // lyric line that is on show.
        MediaSessionItem copy = *m_item;
        copy.duration = duration;
        publish(std::move(copy));
    });
    connect(&player, &PlayerService::lyricLineChanged, this,
            [this](const std::optional<CurrentLyricLine>& line) { applyLyricRule(line); });
    // When the current item goes away only the state is refreshed; the last published item stays
    // in place.
    connect(&player, &PlayerService::currentItemChanged, this, [this](const std::optional<QueueItem>& item) {
        refreshPlaybackState();
        if (item)
            publish(itemFrom(*item));
    });
    // The previous and next buttons and the play mode follow the queue.
    if (QueueControl* controller = player.queueController())
        connect(controller, &QueueControl::queueChanged, this, [this] { refreshPlaybackState(); });
    // The rate follows the player, whoever changed it (the speed dialog or the desktop).
    if (LocalPlayer* local = localPlayerOf(player))
        connect(&local->engine(), &MpvEngine::rateChanged, this, [this](double) { refreshPlaybackState(); });
}

QCoro::Task<> MediaSessionBridge::play()
{
    logInfo("系统指令：播放");
    if (PlayerBackend* p = m_player.activePlayer())
        co_await p->play();
}

QCoro::Task<> MediaSessionBridge::pause()
{
    logInfo("系统指令：暂停");
    if (PlayerBackend* p = m_player.activePlayer())
        co_await p->pause();
}

QCoro::Task<> MediaSessionBridge::skipToNext()
{
    logInfo("切换到下一首歌曲");
    if (m_player.ready() && m_player.queueController())
        co_await m_player.queueController()->skipToNext();
}

QCoro::Task<> MediaSessionBridge::skipToPrevious()
{
    logInfo("切换到上一首歌曲");
    // The cast is needed because going back is asked of PlayQueueController, not of the general
    // QueueControl. A player that is not ready gives a null pointer, the cast passes null on, and
    // the command ends there.
    if (auto* controller = qobject_cast<PlayQueueController*>(m_player.ready() ? m_player.queueController() : nullptr))
        co_await controller->skipToPrevious();
}

QCoro::Task<> MediaSessionBridge::seek(milliseconds position)
{
    PlayerBackend* p = m_player.activePlayer();
    if (!p)
        co_return;
    // The bridge may be destroyed while the coroutine waits for the player. The QPointer then
    // turns null and keeps the code below from emitting on a dead object.
    QPointer<MediaSessionBridge> guard(this);
    // A negative target is raised to zero, and the signal below reports the same value: -500 ms
    // seeks to 0 and announces 0.
    co_await p->seek(std::max(position, milliseconds(0)));
    if (guard)
        emit seeked(std::max(position, milliseconds(0)));
}

void MediaSessionBridge::setRate(double rate)
{
    logInfo(QStringLiteral("系统指令：设置播放速度"));
    if (PlayerBackend* p = m_player.activePlayer())
        p->setRate(rate);
}

void MediaSessionBridge::setPlayMode(PlayMode mode)
{
    if (auto* controller = qobject_cast<PlayQueueController*>(m_player.queueController())) {
        controller->changePlayMode(mode, false);
        // Publishes the new mode at once, without relying on a queue signal to follow the change.
        refreshPlaybackState();
    }
}

PlayMode MediaSessionBridge::playMode() const
{
    const QueueControl* controller = m_player.queueController();
    const PlayQueue* queue = controller ? controller->queue() : nullptr;
    // Without a queue the mode reads as `all`, which agrees with the default repeat mode of an
    // unpublished state.
    return queue ? queue->playMode : PlayMode::all;
}

bool MediaSessionBridge::playing() const
{
    const PlayerBackend* p = m_player.activePlayer();
    return p && p->isPlaying();
}

// Asked of the player on each call, whereas the position in playbackState() is as old as the last
// refresh. Zero without an active player.
milliseconds MediaSessionBridge::position() const
{
    const PlayerBackend* p = m_player.activePlayer();
    return p ? p->position() : milliseconds(0);
}

double MediaSessionBridge::speed() const
{
    // A renderer plays at its own pace: 1.0.
    if (auto* local = qobject_cast<LocalPlayer*>(m_player.activePlayer()))
        return local->engine().rate();
    return 1.0;
}

// Lists the buttons that make sense now, in the order previous, play or pause, next. An empty
// queue gives no buttons. The MPRIS service derives CanGoNext and CanGoPrevious from this list, so
// leaving out an entry also switches off the desktop's button.
QList<MediaControl> MediaSessionBridge::mediaControls() const
{
    const QueueControl* controller = m_player.queueController();
    const PlayQueue* queue = controller ? controller->queue() : nullptr;
    if (!queue || queue->items.isEmpty())
        return {};
    const bool loopMode = GlobalSettings::instance().playMode.loopMode;
    QList<MediaControl> controls;
    if (queue->previousIndex())
        controls.append({QStringLiteral("drawable/ic_stat_skip_to_previous"), QStringLiteral("Previous"), MediaAction::skipToPrevious});
    if (playing())
        controls.append({QStringLiteral("drawable/ic_stat_pause"), QStringLiteral("Pause"), MediaAction::pause});
    else
        controls.append({QStringLiteral("drawable/ic_stat_play"), QStringLiteral("Play"), MediaAction::play});
    // Loop mode takes part in the question of whether a next song exists, so it is read afresh
    // from the settings each time.
    if (queue->nextIndex(loopMode))
        controls.append({QStringLiteral("drawable/ic_stat_skip_to_next"), QStringLiteral("Next"), MediaAction::skipToNext});
    return controls;
}

// Returns positions in `controls`, not actions. A rewind entry is taken only while fewer than
// three indices are collected; other entries are taken regardless. Previous, pause, next, rewind
// gives {0, 1, 2}, while rewind, previous, pause, next gives {0, 1, 2, 3}.
QList<int> MediaSessionBridge::compactActionIndices(const QList<MediaControl>& controls) const
{
    QList<int> indices;
    for (int i = 0; i < controls.size(); ++i) {
        const MediaAction a = controls[i].action;
        if (a == MediaAction::rewind) {
            if (indices.size() < 3)
                indices.append(i);
        } else {
            indices.append(i);
        }
    }
    return indices;
}

void MediaSessionBridge::refreshPlaybackState()
{
    const PlayMode mode = playMode();
    // The next state is put together in a local copy, so m_state never holds a half-updated mix.
    MediaPlaybackState next = m_state;
    next.ready = true;
    next.controls = mediaControls();
    next.compactActionIndices = compactActionIndices(next.controls);
    next.playing = playing();
    next.position = position();
    next.speed = speed();
    const QueueControl* controller = m_player.queueController();
    const PlayQueue* queue = controller ? controller->queue() : nullptr;
    next.queueIndex = queue ? queue->currentIndex : std::nullopt;
    // One play mode feeds two published fields: `all` gives repeat all and no shuffle, `one` gives
    // repeat one and no shuffle, `shuffle` gives no repeat and shuffle all.
    next.repeatMode = mode == PlayMode::all ? MediaRepeatMode::all
                    : mode == PlayMode::one ? MediaRepeatMode::one : MediaRepeatMode::none;
    next.shuffleMode = mode == PlayMode::shuffle ? MediaShuffleMode::all : MediaShuffleMode::none;
    // Must come before the signal: the MPRIS service looks up the buttons through playbackState()
    // while handling it.
    m_state = std::move(next);
    emit playbackStateChanged();
    updateWindowTitle();
}

void MediaSessionBridge::updateWindowTitle()
{
    const bool chinese = m_hooks.chineseTexts();
    const QString state = playing() ? (chinese ? QStringLiteral("正在播放") : QStringLiteral("Playing"))
                                    : (chinese ? QStringLiteral("已暂停") : QStringLiteral("Paused"));
    const QueueControl* controller = m_player.queueController();
    const std::optional<QueueItem> item = controller ? controller->currentItem() : std::nullopt;
    // A missing song or an empty title falls back to the program's name, giving "Paused -
    // Velorin".
    const QString song = item && !item->title.isEmpty() ? item->title : QStringLiteral("Velorin");
    m_hooks.setWindowTitle(state + QStringLiteral(" - ") + song);
}

// Recomputes title, artist and "current_lyrics" for the sung line and leaves the other fields of
// the published item alone. It needs both a current queue item and an item already published,
// since it edits a copy of the latter.
void MediaSessionBridge::applyLyricRule(const std::optional<CurrentLyricLine>& line)
{
    const QueueControl* controller = m_player.queueController();
    const std::optional<QueueItem> current = controller ? controller->currentItem() : std::nullopt;
    if (!current || !m_item)
        return;
    MediaSessionItem item = *m_item;
    // The published copy may already carry a line: the song's own texts come from the queue.
    const MediaSessionItem song = itemFrom(*current);
    const QString defaultText = joinTitleArtist(song.title, song.artist);
    // No line and a line without text both become an empty string, which the rules below treat as
    // "show the song itself".
    const QString lineText = line && line->text ? *line->text : QString();
    const PlayerSettings& settings = m_hooks.playerSettings();
    // For the song "A" by "B", the line "la la" gives the title "la la" and the artist "A - B".
    // Between lines the title is "A" and the artist "B" again.
    if (settings.enableLockLyric) {
        item.title = lineText.isEmpty() ? song.title : lineText;
        item.artist = lineText.isEmpty() ? song.artist : joinTitleArtist(song.title, song.artist);
    } else {
        item.title = song.title;
        item.artist = song.artist;
    }
    // Without a line the entry holds "A - B". With the setting off an invalid QVariant overwrites
    // it, so a line from before the switch does not linger in the copied extras.
    if (settings.enableSystemStatusBarLyric)
        item.extras.insert(QStringLiteral("current_lyrics"), lineText.isEmpty() ? defaultText : lineText);
    else
        item.extras.insert(QStringLiteral("current_lyrics"), QVariant());
    publish(std::move(item));
}

void MediaSessionBridge::publish(std::optional<MediaSessionItem> item)
{
    m_item = std::move(item);
    emit mediaItemChanged();
}

} // namespace velorin
