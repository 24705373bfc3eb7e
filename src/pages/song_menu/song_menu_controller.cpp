/*
 * Backs the menu of one song: it holds a copy of the song's row, derives the header, stars and
 * visible actions from it, and runs the actions as coroutines. The row is set directly or loaded
 * by item id, and library change events for the same id then replace it. Server, queue, clock and
 * navigation are reached through the environment's functions, while popups and toasts are called
 * directly. The controller can be destroyed while a run waits, so runs that use it afterwards hold
 * a QPointer and test it first.
 */
#include "pages/song_menu/song_menu_controller.h"

#include "app/artist_navigation/artist_openers.h"
#include "app/router/app_router.h"
#include "app/shell/full_screen_player_flag.h"
#include "app/shell/shell_context.h"
#include "app/song_actions/song_star_actions.h"
#include "base/network_state.h"
#include "base/task.h"
#include "components/popup/popup_layer_controller.h"
#include "components/texts/app_texts.h"
#include "components/toast/toasts.h"
#include "database/local_song_store.h"
#include "database/song_store.h"
#include "model/app_localizations.h"
#include "pages/albums/album_navigation.h"
#include "pages/delete_local_files/delete_local_files_controller.h"
#include "pages/downloads/download_settings_controller.h"
#include "player/page_info.h"
#include "player/player_service.h"
#include "player/queue/library_item_changed_event.h"
#include "player/queue/play_queue_controller.h"
#include "player/sleep_timer.h"
#include "player/to_queue_item.h"
#include "server/data/song_data.h"
#include "server/music_service.h"
#include "server/music_service_manager.h"

#include <QPointer>
#include <algorithm>
#include <cmath>

namespace velorin {

namespace {

QString pick(const char* en, const char* zh)
{
    return appLocalizations().pick(QString::fromUtf8(en), QString::fromUtf8(zh));
}

} // namespace

// The functions look up their service when they are called, so a change of server or queue is seen
// without building a new environment.
SongMenuEnvironment SongMenuEnvironment::programDefaults()
{
    SongMenuEnvironment env;
    env.server = [] { return musicServiceManager().currentMusicServer(); };
    env.serverKind = []() -> std::optional<MusicServerType> {
        const std::shared_ptr<MusicService> server = musicServiceManager().currentMusicServer();
        return server ? std::optional(server->kind()) : std::nullopt;
    };
    env.networkUsable = [] { return NetworkState::instance().isNetworkUsable(); };
    // The cast gives null when the player's controller is of another type; playNextEnabled and
    // playNextRun both check for that.
    env.queue = [] { return qobject_cast<PlayQueueController*>(PlayerService::instance().queueController()); };
    env.loadSong = [](QString itemId) -> QCoro::Task<std::optional<SongRow>> {
        // the menu can be open while the last server goes away
        std::shared_ptr<MusicService> server = musicServiceManager().currentMusicServer();
        if (!server)
            co_return std::nullopt;
        co_return co_await songDetailExt(std::move(server), itemId);
    };
    env.rate = [](QString itemId, int rating) { return rateSongOnServer(itemId, rating); };
    env.star = [](bool starred, QStringList ids) { return setSongsStarred(starred, ids); };
    env.sleepTimerEnd = [] { return PlayerService::instance().sleepTimer().endTime(); };
    env.now = [] { return QDateTime::currentDateTime(); };
    env.push = [](const QString& location) { ShellContext::instance().router().push(location); };
    return env;
}

// Built on first use and handed out by reference. A controller copies it when it is made, so a
// later change here reaches new menus and not the open one.
SongMenuEnvironment& songMenuEnvironment()
{
    static SongMenuEnvironment env = SongMenuEnvironment::programDefaults();
    return env;
}

int ratingScaleOf(MusicServerType kind)
{
    // halfStars, stars and rateRun all depend on this choice. A kind that is not listed here rates
    // on 5.
    switch (kind) {
    case MusicServerType::jellyfin:
    case MusicServerType::emby:
    case MusicServerType::plex:
        return 10;
    default:
        return 5;
    }
}

QString sleepTimerLabel(const QDateTime& end, const QDateTime& now)
{
    // Integer division drops the seconds: 5430 seconds left are 90 minutes and give "01:30", while
    // 59 seconds give "00:00".
    const qint64 minutes = std::max<qint64>(0, now.secsTo(end) / 60);
    return QStringLiteral("%1:%2").arg(minutes / 60, 2, 10, QChar(u'0')).arg(minutes % 60, 2, 10, QChar(u'0'));
}

SongMenuController::SongMenuController(QObject* parent) : SongMenuController(songMenuEnvironment(), parent) {}

SongMenuController::SongMenuController(SongMenuEnvironment env, QObject* parent) : QObject(parent), m_env(std::move(env))
{
    // The handler captures this, so the subscription is kept in a member and goes away together
    // with the controller.
    m_changed = appEventBus().on<LibraryItemChangedEvent>(this, [this](const LibraryItemChangedEvent& e) {
        onLibraryItemChanged(e);
    });
}

QVariant SongMenuController::songVariant() const { return m_song ? QVariant::fromValue(*m_song) : QVariant(); }

void SongMenuController::setSongVariant(const QVariant& song)
{
    // A value that is not a song row, such as undefined from QML, leaves the current song in place
    // and does not clear the menu.
    if (song.canConvert<SongRow>())
        setSong(song.value<SongRow>());
}

// Every property but the constant texts is announced by songChanged, so replacing the row and
// emitting once refreshes the whole menu.
void SongMenuController::setSong(const SongRow& song)
{
    m_song = song;
    emit songChanged();
}

void SongMenuController::setSongId(const QString& itemId)
{
    // songId() answers with the id being loaded until a song is there, so binding the same id
    // again starts no second load.
    if (itemId.isEmpty() || itemId == songId())
        return;
    // Must be set before the run starts, because loadRun compares its own id with this one.
    m_loadingId = itemId;
    spawn(loadRun(itemId), QStringLiteral("读取歌曲菜单的歌曲"));
}

// The id is taken by value so that the coroutine owns it across the wait.
QCoro::Task<> SongMenuController::loadRun(QString itemId)
{
    QPointer<SongMenuController> self(this);
    std::optional<SongRow> row = m_env.loadSong ? co_await m_env.loadSong(itemId) : std::nullopt;
    // The self test comes first, since m_loadingId may only be read while the controller lives.
    // When "b" was asked for during the load of "a", the answer for "a" no longer matches and is
    // dropped.
    if (!self || m_loadingId != itemId || !row)
        co_return;
    setSong(*row);
}

// An event can carry one row or a list of rows. Either way a row counts only if it has the id of
// the song shown, and it then replaces the whole copy.
void SongMenuController::onLibraryItemChanged(const LibraryItemChangedEvent& event)
{
    if (!m_song)
        return;
    if (event.song && event.song->id == m_song->id) {
        setSong(*event.song);
        return;
    }
    if (event.songs) {
        for (const SongRow& row : *event.songs) {
            if (row.id == m_song->id) {
                setSong(row);
                return;
            }
        }
    }
}

std::optional<MusicServerType> SongMenuController::serverKind() const
{
    return m_env.serverKind ? m_env.serverKind() : std::nullopt;
}

QString SongMenuController::title() const { return m_song ? m_song->title : QString(); }

QString SongMenuController::artistLine() const
{
    if (!m_song)
        return {};
    const QString artists = m_song->artists.join(u'/');
    // With one part empty the sum is simply the other part, without a dash. Artists A and B with
    // album C give "A/B - C".
    if (artists.isEmpty() || m_song->album.isEmpty())
        return artists + m_song->album;
    return artists + QStringLiteral(" - ") + m_song->album;
}

QVariantMap SongMenuController::cover() const
{
    return m_song ? songAlbumCoverRequest(*m_song) : QVariantMap{};
}

// A song is a favourite when the optional holds anything at all; its content does not matter here.
bool SongMenuController::starred() const { return m_song && m_song->starred.has_value(); }

// Hidden for Jellyfin and Emby although ratingScaleOf knows them, which leaves Plex as the one
// kind whose rating shows with half stars. No server also means no rating.
bool SongMenuController::showRating() const
{
    const std::optional<MusicServerType> kind = serverKind();
    return kind && *kind != MusicServerType::jellyfin && *kind != MusicServerType::emby;
}

bool SongMenuController::halfStars() const
{
    const std::optional<MusicServerType> kind = serverKind();
    return kind && ratingScaleOf(*kind) == 10;
}

double SongMenuController::stars() const
{
    if (!m_song)
        return 0;
    // A stored 7 on the scale of 10 shows as 3.5 stars; on the scale of 5 the stored number is the
    // star count.
    return halfStars() ? m_song->rating / 2.0 : double(m_song->rating);
}

bool SongMenuController::playNextEnabled() const
{
    if (!m_song)
        return false;
    PlayQueueController* queue = m_env.queue ? m_env.queue() : nullptr;
    const std::optional<QueueItem> current = queue ? queue->currentItem() : std::nullopt;
    // Disabled only for the song that is the queue's current item. Queue items carry the row key,
    // so the server's item id must not be compared here.
    return !current || current->id != m_song->rowKey;
}

// Offered while the play count is zero. The event markPlayedRun fires raises the count in this
// copy, and the entry disappears.
bool SongMenuController::playedVisible() const
{
    const std::optional<MusicServerType> kind = serverKind();
    return m_song && kind && *kind != MusicServerType::audioStation && m_song->playCount == 0;
}

bool SongMenuController::downloadVisible() const
{
    return m_song && (!m_song->local || !m_song->local->cachedFilePath || m_song->local->cachedFilePath->isEmpty());
}

bool SongMenuController::deleteFileVisible() const
{
    // Needed before the test below: downloadVisible() is also false without a song, which would
    // read as "there is a file to delete".
    if (!m_song)
        return false;
    const std::optional<MusicServerType> kind = serverKind();
    return !downloadVisible() || (kind && deletesOnServer(*kind));
}

QString SongMenuController::timerLabel() const
{
    // No end time means that no timer is set, and the entry shows its plain name in place of the
    // time left.
    const std::optional<QDateTime> end = m_env.sleepTimerEnd ? m_env.sleepTimerEnd() : std::nullopt;
    if (!end)
        return pick("Timer", "定时停止");
    return sleepTimerLabel(*end, m_env.now ? m_env.now() : QDateTime::currentDateTime());
}

QVariantMap SongMenuController::texts()
{
    return {{QStringLiteral("playNext"), pick("Play Next", "下一首播放")},
            {QStringLiteral("played"), pick("Played", "已播放")},
            {QStringLiteral("add"), AppTexts::addToPlaylist()},
            {QStringLiteral("remove"), pick("Remove", "移除")},
            {QStringLiteral("download"), pick("Download", "下载")},
            {QStringLiteral("deleteFile"), pick("Delete File", "删除文件")},
            {QStringLiteral("speed"), pick("Speed", "播放速度")},
            {QStringLiteral("artist"), pick("Artist", "歌手")},
            {QStringLiteral("album"), pick("Album", "专辑")},
            {QStringLiteral("info"), pick("Info", "歌曲信息")}};
}

void SongMenuController::playNext() { spawn(playNextRun(), QStringLiteral("下一首播放")); }

// Puts the song right behind the current one: the menu closes, an entry already queued is taken
// out so the song is not there twice, a local record is made if there is none, and the song goes
// in at the new position.
QCoro::Task<> SongMenuController::playNextRun()
{
    if (!m_song)
        co_return;
    QPointer<SongMenuController> self(this);
    // Copied because the menu's song can change, or the controller can go, while the removal is
    // awaited.
    SongRow song = *m_song;
    PopupLayer::instance().hide();
    // A guarded pointer, since the queue controller could be destroyed during the same wait.
    QPointer<PlayQueueController> queue = m_env.queue ? m_env.queue() : nullptr;
    // Queue and local_song are keyed by the row key, never by the server's item id.
    if (queue && queue->queue()) {
        const QList<QueueItem> ordered = queue->queue()->orderedItems();
        for (int i = 0; i < ordered.size(); ++i) {
            if (ordered.at(i).id == song.rowKey) {
                co_await queue->removeFromQueue(i);
                // The loop has to end here, because the indexes in `ordered` were taken before the
                // removal.
                break;
            }
        }
    }
    if (!song.local) {
        LocalSongRow local;
        local.id = song.rowKey;
        // The row gets the record too, so that the queue item built from it below already carries
        // it.
        song.local = local;
        // Saving runs on its own and the insertion does not wait for it. The record is passed as a
        // parameter because the coroutine keeps parameters, whereas captures would go with the
        // temporary lambda.
        spawn([](LocalSongRow row) -> QCoro::Task<> { co_await saveLocalSong(row); }(local),
              QStringLiteral("保存本地歌曲记录"));
    }
    if (!queue)
        co_return;
    // Read after the removal, which can have changed the current index. An index of 3 gives
    // position 4; without a queue or an index the position is 1.
    const PlayQueue* q = queue->queue();
    const int position = (q && q->currentIndex ? *q->currentIndex : 0) + 1;
    queue->insertIntoQueue(position, toQueueItem(song));
    showSuccessToast(AppTexts::operationSuccessful());
    if (self)
        emit self->songChanged();
}

void SongMenuController::markPlayed() { spawn(markPlayedRun(), QStringLiteral("标记为已播放")); }

// Works in a fixed order: the server is told, the database row is updated, the event is fired and
// the success toast appears. A failure on the server leaves the local count untouched.
QCoro::Task<> SongMenuController::markPlayedRun()
{
    const std::shared_ptr<MusicService> server = m_env.server ? m_env.server() : nullptr;
    if (!server || !m_song)
        co_return;
    if (m_env.networkUsable && !m_env.networkUsable()) {
        showPlainToast(AppTexts::offlineOperationRefused());
        co_return;
    }
    QPointer<SongMenuController> self(this);
    SongRow song = *m_song;
    const QDateTime now = m_env.now ? m_env.now() : QDateTime::currentDateTime();
    // The count goes up only once the server has the play.
    bool scrobbled = true;
    try {
        co_await server->scrobble(song.id, true, now.toMSecsSinceEpoch());
    } catch (...) {
        scrobbled = false;
    }
    // The menu stays open here, so the user can try again.
    if (!scrobbled) {
        showErrorToast(AppTexts::operationFailed());
        co_return;
    }
    // Only the copy changes here; m_song follows through onLibraryItemChanged when the event below
    // is fired.
    song.lastPlayTime = now;
    song.playCount += 1;
    co_await updateSongRow(song);
    LibraryItemChangedEvent changed;
    changed.song = song;
    appEventBus().fire(std::move(changed));
    showSuccessToast(AppTexts::operationSuccessful());
    // Without the controller the menu is gone, and hiding would hit whatever the popup layer shows
    // by then.
    if (self)
        PopupLayer::instance().hide();
}

void SongMenuController::toggleStarred()
{
    if (!m_song || !m_env.star)
        return;
    // The icon follows the library's announcement, not the tap.
    spawn([](auto star, bool starred, QString id) -> QCoro::Task<> { co_await star(starred, {id}); }(
              m_env.star, !m_song->starred.has_value(), m_song->id),
          QStringLiteral("收藏歌曲"));
}

void SongMenuController::rate(double value) { spawn(rateRun(value), QStringLiteral("歌曲评分")); }

// Shows the new rating at once, then takes over the server's answer or goes back to the old value.
// m_ratingInProgress lets one rating run at a time.
QCoro::Task<> SongMenuController::rateRun(double value)
{
    if (!m_song || m_ratingInProgress || !m_env.rate)
        co_return;
    QPointer<SongMenuController> self(this);
    const qint64 before = m_song->rating;
    const int factor = halfStars() ? 2 : 1;
    // 3.5 stars become 7 on the scale of 10; on the scale of 5 the fraction is cut off and 3 is
    // sent.
    const int rating = int(value * factor);
    m_ratingInProgress = true;
    m_song->rating = rating;
    emit songChanged();
    const QString id = m_song->id;
    std::optional<SongRow> answer = co_await m_env.rate(id, rating);
    if (!self)
        co_return;
    // Both branches check the id, so a song that was set in the meantime keeps its own rating. No
    // answer, or one for another id, restores the value from before the tap.
    if (answer && m_song && answer->id == m_song->id)
        m_song = *answer;
    else if (m_song && m_song->id == id)
        m_song->rating = before;
    m_ratingInProgress = false;
    emit songChanged();
}

void SongMenuController::download()
{
    if (m_song)
        showDownloadSettingsPanel({*m_song});
}

void SongMenuController::deleteFile()
{
    if (m_song)
        showDeleteLocalFilesDialog({*m_song});
}

void SongMenuController::openArtist()
{
    if (!m_song)
        return;
    PopupLayer::instance().hide();
    spawn(openArtistPage(m_song->id), QStringLiteral("打开歌手页"));
}

void SongMenuController::openAlbum()
{
    if (!m_song)
        return;
    PageInfo info;
    info.type = QStringLiteral("album");
    info.pageTitle = m_song->album;
    // An unknown year is shown as 1970.
    info.pageSubTitle = pick("year: ", "年代: ") + QString::number(m_song->year.value_or(1970));
    info.id = m_song->albumId;
    const QString location = AppRouter::locationOf(QStringLiteral("/songs"), info.toJson());
    // The player closes and the popup layer is awaited before the push, so the album page does not
    // open underneath them. Hiding the menu can destroy this controller, hence the parameters in
    // place of captures.
    spawn([](auto push, QString location) -> QCoro::Task<> {
        FullScreenPlayerFlag::instance().closeFullScreenPlayer();
        co_await hidePopupLayer(PopupLayer::instance());
        if (push)
            push(location);
    }(m_env.push, location), QStringLiteral("打开专辑"));
}

void SongMenuController::openInfo()
{
    if (!m_song)
        return;
    // The page looks its song up by the server's item id, not by the row key the queue uses.
    const QString location = AppRouter::locationOf(QStringLiteral("/song_info"), {{QStringLiteral("id"), m_song->id}});
    spawn([](auto push, QString location) -> QCoro::Task<> {
        FullScreenPlayerFlag::instance().closeFullScreenPlayer();
        co_await hidePopupLayer(PopupLayer::instance());
        if (push)
            push(location);
    }(m_env.push, location), QStringLiteral("打开歌曲信息"));
}

} // namespace velorin
