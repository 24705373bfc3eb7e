/*
 * Turns playback state into properties for the views and their commands into player and queue
 * calls. The constructor takes a snapshot of the song, play state and progress, then player
 * signals and bus events keep the held copies current. Progress goes through setProgress(), which
 * drops updates too small to show; queue facts, volume and settings are read live on each ask.
 * Commands run as spawned coroutines, and their effects mostly come back through the same signals.
 * The time line joins position, duration and status text, so setProgress() and refreshStatus()
 * share m_lastTimeLine to announce it when its text differs.
 */
#include "pages/player_bar/player_bar_state.h"

#include "app/artist_navigation/artist_openers.h"
#include "app/covers/cover_accent.h"
#include "app/song_actions/song_star_actions.h"
#include "base/app_events.h"
#include "base/clock.h"
#include "base/logging.h"
#include "base/task.h"
#include "model/app_localizations.h"
#include "pages/now_playing/song_panel_openers.h"
#include "pages/player_bar/active_player.h"
#include "pages/player_bar/player_rules.h"
#include "pages/player_bar/player_texts.h"
#include "player/page_info.h"
#include "player/player_service.h"
#include "player/queue/library_item_changed_event.h"
#include "player/queue/play_queue_controller.h"
#include "player/transcoding_state_event.h"
#include "settings/global_settings.h"

#include <QPointer>
#include <QUrl>

namespace velorin {

using namespace std::chrono;

PlayerBarState::PlayerBarState(QObject* parent)
    : PlayerBarState(PlayerService::instance(), appEventBus(), parent)
{
}

PlayerBarState::PlayerBarState(PlayerService& player, EventBus& bus, QObject* parent)
    : QObject(parent)
    , m_player(player)
    , m_bus(bus)
{
    // The signals report changes only, so what already holds must be read once here.
    if (QueueControl* c = player.queueController()) {
        m_item = c->currentItem();
        connect(c, &QueueControl::queueChanged, this, [this] { emit queueChanged(); });
    }
    if (PlayerBackend* p = activePlayer()) {
        m_playing = p->isPlaying();
        // the player keeps the last song's place after its queue is emptied
        if (m_item)
            m_progress = {p->position(), 0ms, p->duration()};
    }
    connect(&player, &PlayerService::currentItemChanged, this, [this](const std::optional<QueueItem>& item) {
        m_item = item;
        emit itemChanged();
        // The current index and the previous and next flags move with the song, and they notify
        // through this signal.
        emit queueChanged();
        // An emptied queue (a server switch, say) takes its song's lyric line and time with it:
        // no position event follows to clear them.
        if (!m_item) {
            if (m_line) {
                m_line.reset();
                emit lyricLineChanged();
            }
            // Called directly, because the progress handlers below ignore reports once there is no
            // song.
            setProgress({});
        }
    });
    connect(&player, &PlayerService::playingChanged, this, [this](bool playing) {
        if (playing == m_playing)
            return;
        m_playing = playing;
        emit playingChanged();
    });
    // without a song the player's place is the last one's, not a time to show
    connect(&player, &PlayerService::progressChanged, this, [this](const PlaybackProgress& p) {
        if (m_item)
            setProgress(p);
    });
    connect(&player, &PlayerService::durationChanged, this, [this](milliseconds d) {
        // Keeps the known position and replaces the duration; setProgress() lets a changed
        // duration through even within the same second.
        if (m_item)
            setProgress(m_progress.withPosition(m_progress.position, d));
    });
    connect(&player, &PlayerService::lyricLineChanged, this, [this](const std::optional<CurrentLyricLine>& line) {
        if (line == m_line)
            return;
        m_line = line;
        emit lyricLineChanged();
    });
    m_sleepTick = bus.on<SleepTimerTickEvent>(this, [this](const SleepTimerTickEvent&) { refreshStatus(); });
    m_transcodingEvent = bus.on<TranscodingStateEvent>(this, [this](const TranscodingStateEvent& e) {
        m_transcoding = e.transcoding;
        refreshStatus();
    });
    m_settings = bus.on<SettingsChangedEvent>(this, [this](const SettingsChangedEvent&) {
        emit settingsChanged();
        // Some item and lyric properties read settings too: longAudio its minimum duration, and
        // lyricSecond whether to show the title. They have no change signal of their own for that.
        emit itemChanged();
        emit lyricLineChanged();
    });
    m_volume = bus.on<VolumeChangedEvent>(this, [this](const VolumeChangedEvent&) { emit volumeChanged(); });
    // a star set here or in any list reaches the playing item's mark
    m_libraryChanged = bus.on<LibraryItemChangedEvent>(this, [this](const LibraryItemChangedEvent& e) {
        if (!m_item)
            return;
        // An event may carry a list, a single song or both, so they are joined and checked in one
        // loop.
        QList<SongRow> rows = e.songs.value_or(QList<SongRow>());
        if (e.song)
            rows << *e.song;
        for (const SongRow& row : rows) {
            // Both ids must match, since an item id is tied to its server.
            if (row.id != m_item->itemId || row.serverId != m_item->serverId)
                continue;
            // In a row, starred is an optional value whose presence means starred; the queue item
            // keeps a plain flag.
            const bool starred = row.starred.has_value();
            if (starred != m_item->starred) {
                m_item->starred = starred;
                emit itemChanged();
            }
        }
    });
    // The baseline for later comparisons. Without it, the first update would announce a time line
    // that may be the same as the one shown.
    m_lastTimeLine = timeLine();
}

PlayerBackend* PlayerBarState::activePlayer() const
{
    return activePlayerOrNone(m_player);
}

PlayQueueController* PlayerBarState::controller() const
{
    return qobject_cast<PlayQueueController*>(m_player.queueController());
}

void PlayerBarState::setProgress(const PlaybackProgress& p)
{
    // whole seconds are all the views show while playing; a seek, a new duration or a report
    // while paused (the exact place the queue is saved at) always passes. The buffered part moves
    // with the next second: its own seconds fall between the position's and would redraw the
    // window twice a second.
    if (p == m_progress)
        return;
    // While playing with an unchanged duration, 12.3 s followed by 12.9 s stays in second 12 and
    // is held back; 13.0 s passes. While paused this is false, so any difference passes.
    const bool sameSecond = m_playing && duration_cast<seconds>(p.position) == duration_cast<seconds>(m_progress.position);
    if (sameSecond && p.duration == m_progress.duration) {
        // The stored position stays at the last announced one, so positionMs and positionText
        // agree with what the views were told.
        m_progress.buffered = p.buffered;
        return;
    }
    m_progress = p;
    emit progressChanged();
    // Checked apart from the progress signal: a change of a few milliseconds while paused can
    // leave the text the same.
    const QString line = timeLine();
    if (line != m_lastTimeLine) {
        m_lastTimeLine = line;
        emit timeLineChanged();
    }
}

QString PlayerBarState::title() const { return m_item ? m_item->title : QString(); }
QString PlayerBarState::artist() const { return m_item ? m_item->artist : QString(); }
QString PlayerBarState::album() const { return m_item ? m_item->album : QString(); }
QString PlayerBarState::itemId() const { return m_item ? m_item->itemId : QString(); }
bool PlayerBarState::starred() const { return m_item && m_item->starred; }
// The path may be absent or present but empty; both count as no file.
bool PlayerBarState::hasCachedFile() const { return m_item && m_item->cachedFilePath && !m_item->cachedFilePath->isEmpty(); }

QString PlayerBarState::coverSource() const
{
    if (m_item && m_item->coverFile && !m_item->coverFile->isEmpty())
        return QUrl::fromLocalFile(*m_item->coverFile).toString();
    return {};
}

namespace {

// The palette is a variant that may hold something else. A string, for one, can be converted to a
// colour and still give an invalid one, so both tests are needed before the callers skip their own
// fallback.
std::optional<QColor> paletteColour(const std::optional<QueueItem>& item)
{
    if (item && item->palette.canConvert<QColor>()) {
        const QColor colour = item->palette.value<QColor>();
        if (colour.isValid())
            return colour;
    }
    return std::nullopt;
}

} // namespace

QColor PlayerBarState::accent() const
{
    return paletteColour(m_item).value_or(coverAccentTarget(std::nullopt, std::nullopt));
}

QColor PlayerBarState::lyricAccent() const
{
    return paletteColour(m_item).value_or(QColor(Qt::white));
}

QString PlayerBarState::mainLyric() const
{
    return m_item && m_item->lyricLines && !m_item->lyricLines->isEmpty() ? m_item->lyricLines->at(0) : QString();
}

QString PlayerBarState::translationLyric() const
{
    // The translation is the second stored line, so a song with one line has none.
    return m_item && m_item->lyricLines && m_item->lyricLines->size() > 1 ? m_item->lyricLines->at(1) : QString();
}

bool PlayerBarState::longAudio() const
{
    return m_item && isLongAudio(m_item->duration, GlobalSettings::instance().player.longAudioMinDuration);
}

bool PlayerBarState::rewindTen() const { return GlobalSettings::instance().personalization.rewindSeconds == 10; }
QString PlayerBarState::positionText() const { return formatPlayTime(m_progress.position); }
QString PlayerBarState::durationText() const { return formatPlayTime(m_progress.duration); }
QString PlayerBarState::timeLine() const { return timeLineText(m_progress.position, m_progress.duration, statusText()); }

bool PlayerBarState::sleepTimerRunning() const { return m_player.sleepTimer().running(); }

// Transcoding takes precedence over the sleep timer. With neither, the text is empty.
QString PlayerBarState::statusText() const
{
    if (m_transcoding)
        return appLocalizations().pick(QStringLiteral("Transcoding..."), QStringLiteral("正在转码"));
    const SleepTimer& timer = m_player.sleepTimer();
    if (!timer.running() || !timer.endTime())
        return {};
    // Whole seconds, rounded towards zero: 90,999 ms left gives 90. An end time already past gives
    // zero or less, and the limit below shows it as 0.
    const qint64 remaining = Clock::system().now().msecsTo(*timer.endTime()) / 1000;
    return sleepTimerText(seconds(std::max<qint64>(remaining, 0)), true);
}

void PlayerBarState::refreshStatus()
{
    // Sent without comparison, since statusText depends on the clock and no earlier text is kept
    // for it; the time line has one and is compared.
    emit statusChanged();
    const QString line = timeLine();
    if (line != m_lastTimeLine) {
        m_lastTimeLine = line;
        emit timeLineChanged();
    }
}

int PlayerBarState::playMode() const
{
    const PlayQueue* q = m_player.queueController() ? m_player.queueController()->queue() : nullptr;
    // Without a queue the mode reads as all, so the views have a valid value to show.
    return int(q ? q->playMode : PlayMode::all);
}

int PlayerBarState::queueCount() const
{
    const PlayQueue* q = m_player.queueController() ? m_player.queueController()->queue() : nullptr;
    return q ? int(q->orderedItems().size()) : 0;
}

int PlayerBarState::currentIndex() const
{
    const PlayQueue* q = m_player.queueController() ? m_player.queueController()->queue() : nullptr;
    return q && q->currentIndex ? *q->currentIndex : -1;
}

bool PlayerBarState::hasPrevious() const
{
    const PlayQueue* q = m_player.queueController() ? m_player.queueController()->queue() : nullptr;
    return q && q->previousIndex().has_value();
}

bool PlayerBarState::hasNext() const
{
    const PlayQueue* q = m_player.queueController() ? m_player.queueController()->queue() : nullptr;
    // Unlike the previous index, the next one also takes the loop mode, read from the settings at
    // each call.
    return q && q->nextIndex(GlobalSettings::instance().playMode.loopMode).has_value();
}

QString PlayerBarState::lyricFirst() const
{
    if (!m_line)
        return {};
    // What goes below the current line: its translation, or else the next line. If both are empty,
    // the current text moves down to lyricSecond() and the previous line appears here. So text A
    // with next B shows A over B, and a last line C after B shows B over C.
    const QString following = m_line->translation.value_or(QString()).isEmpty() ? m_line->next.value_or(QString())
                                                                                 : *m_line->translation;
    return following.isEmpty() ? m_line->previous.value_or(QString()) : m_line->text.value_or(QString());
}

bool PlayerBarState::lyricFirstEmphasised() const
{
    if (!m_line)
        return false;
    // True exactly when lyricFirst() returns the current text and not the previous line.
    // lyricSecond() relies on this too, so the three must keep the same condition or a line could
    // show twice or not at all.
    return !m_line->translation.value_or(QString()).isEmpty() || !m_line->next.value_or(QString()).isEmpty();
}

QString PlayerBarState::lyricSecond() const
{
    if (!m_line)
        return {};
    // With this setting the lower line names the song instead of a lyric, while the upper line is
    // chosen as before. A missing title or artist drops the dash: "A - B" needs both.
    if (GlobalSettings::instance().personalization.showTitleInControlBar) {
        const QString t = title();
        const QString a = artist();
        if (t.isEmpty() && a.isEmpty())
            return appLocalizations().pick(QStringLiteral("Connect your music"), QStringLiteral("连接你的音乐"));
        return t.isEmpty() ? a : a.isEmpty() ? t : t + QStringLiteral(" - ") + a;
    }
    if (lyricFirstEmphasised())
        return m_line->translation.value_or(QString()).isEmpty() ? m_line->next.value_or(QString()) : *m_line->translation;
    return m_line->text.value_or(QString());
}

QString PlayerBarState::currentLyricText() const { return m_line ? m_line->text.value_or(QString()) : QString(); }
double PlayerBarState::volume() const { return GlobalSettings::instance().player.volume; }

QVariantMap albumPageQuery(const QueueItem& item)
{
    PageInfo info;
    info.type = QStringLiteral("album");
    info.pageTitle = item.album;
    info.pageSubTitle = PlayerTexts::yearSubtitle(item.year);
    info.id = item.albumId;
    info.isSmartPlaylist = false;
    return info.toJson();
}

QVariantMap PlayerBarState::currentAlbumQuery() const
{
    return m_item ? albumPageQuery(*m_item) : QVariantMap();
}

void PlayerBarState::toggleStarred()
{
    if (!m_item || m_item->itemId.isEmpty())
        return;
    // The wanted state and the id are copied as parameters when the command is given, so a song
    // change during the request cannot redirect it to another song. m_item is not touched here;
    // its mark follows the library event.
    spawn([](bool starred, QString itemId) -> QCoro::Task<> {
        co_await setSongsStarred(starred, {itemId});
    }(!m_item->starred, m_item->itemId), QStringLiteral("收藏当前歌曲"));
}

void PlayerBarState::openArtist()
{
    // The call is made without a song as well, with no id, so that the opener can answer for that
    // case.
    spawn(openArtistPage(m_item ? std::optional(m_item->itemId) : std::nullopt), QStringLiteral("打开歌手页面"));
}

bool PlayerBarState::songMenuAvailable() const { return !songPanelTypes().songMenu.isEmpty(); }
bool PlayerBarState::switchLyricsAvailable() const { return !songPanelTypes().switchLyrics.isEmpty(); }

void PlayerBarState::openSongMenu()
{
    spawn(openSongMenuById(m_item), QStringLiteral("打开歌曲菜单"));
}

void PlayerBarState::openSwitchLyrics()
{
    spawn(openSwitchLyricsDialog(m_item), QStringLiteral("打开切换歌词"));
}

void PlayerBarState::downloadCurrentSong()
{
    // The qualifier picks the free function; unqualified, the name would find this member, which
    // takes no argument.
    spawn(velorin::downloadCurrentSong(m_item), QStringLiteral("下载当前歌曲"));
}

void PlayerBarState::deleteCurrentSong()
{
    spawn(velorin::deleteCurrentSong(m_item), QStringLiteral("删除当前歌曲文件"));
}

void PlayerBarState::togglePlayPause()
{
    if (PlayerBackend* p = activePlayer())
        spawn(p->togglePlayPause(), QStringLiteral("播放/暂停"));
}

void PlayerBarState::previous()
{
    if (PlayQueueController* c = controller())
        spawn(c->skipToPreviousAndResume(), QStringLiteral("上一首"));
}

void PlayerBarState::next()
{
    PlayQueueController* c = controller();
    if (!c)
        return;
    QPointer<PlayerService> guard(&m_player);
    spawn([](PlayQueueController* c, QPointer<PlayerService> service) -> QCoro::Task<> {
        // Made before the first await, while the plain pointer is still valid, so that the
        // controller's destruction during the skip can be noticed.
        QPointer<PlayQueueController> self(c);
        co_await c->skipToNext();
        if (!self || !service || !service->ready())
            co_return;
        // Looked up after the skip and not before, so the command goes to whichever player is
        // active by then.
        PlayerBackend* p = activePlayerOrNone(*service);
        // Skipping may leave the player paused, and a player that is already running needs no
        // second start.
        if (p && !p->isPlaying())
            co_await p->play();
    }(c, guard), QStringLiteral("下一首"));
}

void PlayerBarState::seekBack()
{
    if (PlayerBackend* p = activePlayer())
        spawn(p->seek(seekBackTarget(p->position(), GlobalSettings::instance().personalization.rewindSeconds)),
              QStringLiteral("后退"));
}

void PlayerBarState::seekForward()
{
    if (PlayerBackend* p = activePlayer()) {
        // A player that reports no duration yet falls back on the one last shown, so the forward
        // target has an end to work with.
        const milliseconds total = p->duration() > 0ms ? p->duration() : m_progress.duration;
        spawn(p->seek(seekForwardTarget(p->position(), total)), QStringLiteral("快进"));
    }
}

void PlayerBarState::seekTo(double positionMs)
{
    // Fractions are cut and negative values become the start: 1234.9 seeks to 1234 ms, -250 to 0.
    if (PlayerBackend* p = activePlayer())
        spawn(p->seek(milliseconds(std::max<qint64>(qint64(positionMs), 0))), QStringLiteral("拖动进度"));
}

void PlayerBarState::changePlayMode()
{
    if (PlayQueueController* c = controller())
        c->changePlayMode();
    // The mode, and whether there is a next song, are read live from the queue, so the views must
    // be told to ask again.
    emit queueChanged();
}

void PlayerBarState::setVolume(double volume)
{
    // A value that is no number (D-Bus takes NaN) is refused: stored, it would be lost.
    const std::optional<double> accepted = PlayerSettings::acceptedVolume(volume);
    if (!accepted) {
        logWarning(QStringLiteral("拒绝无效音量：") + QString::number(volume));
        return;
    }
    GlobalSettings& settings = GlobalSettings::instance();
    // Stores the accepted value, which need not equal the argument.
    settings.player.volume = *accepted;
    logInfo(QStringLiteral("音量调整为：") + QString::number(settings.player.volume));
    settings.savePlayerSettings();
    // Fired after the setting is stored and saved, so a listener that reads the volume from the
    // settings gets the new one. This object listens to the event as well.
    m_bus.fire(VolumeChangedEvent{});
    emit volumeChanged();
}

void PlayerBarState::stepVolume(int page)
{
    // Page 1 is the pager's neutral page and changes nothing; returning here also avoids a
    // needless save and event. Other pages step from the stored volume, so repeated calls add up.
    if (page == 1)
        return;
    GlobalSettings& settings = GlobalSettings::instance();
    settings.player.volume = steppedVolume(settings.player.volume, page);
    settings.savePlayerSettings();
    m_bus.fire(VolumeChangedEvent{});
    emit volumeChanged();
}

} // namespace velorin
