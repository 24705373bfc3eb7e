/*
 * Follows the player's signals and a one-second tick to do two jobs. Item and playing changes set
 * the tracked song; the tick compares the position with the song's quarters and launches the play
 * report, which tells the server, updates the local row and fires a change event. A completed
 * stream, or an item change while the current song is already on disk, launches a copy of the next
 * song into a .temp file that is renamed once complete. The coroutines check a QPointer after
 * suspending, before they touch members again.
 */
#include "player/tracking/playback_tracker.h"

#include "base/logging.h"
#include "base/secret_mask.h"
#include "base/task.h"
#include "cache/audio_cache.h"
#include "cache/audio_tags.h"
#include "cache/cache_events.h"
#include "cache/caching_proxy_control.h"
#include "database/song_store.h"
#include "player/player_service.h"
#include "player/queue/library_item_changed_event.h"
#include "server/music_service.h"
#include "server/music_service_manager.h"
#include "settings/global_settings.h"

#include <QCoro/QCoroNetworkReply>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>

namespace velorin {

using std::chrono::milliseconds;
using namespace std::chrono_literals;

namespace {

// Fills in just the hooks left empty, so a caller can replace one source and keep the rest. After
// this no hook, clock or bus is null, and the tracker uses them unchecked.
PlaybackTrackerEnvironment withDefaults(PlaybackTrackerEnvironment env)
{
    if (!env.scrobble) {
        env.scrobble = [](QString itemId, qint64 startedAtMs) -> std::optional<QCoro::Task<>> {
            std::shared_ptr<MusicService> server = musicServiceManager().currentMusicServer();
            if (!server)
                return std::nullopt;
            // The task keeps the client alive while it reports.
            auto report = [](std::shared_ptr<MusicService> s, QString id, qint64 ms) -> QCoro::Task<> {
                // Client, id and time are coroutine parameters rather than captures: parameters
                // live in the coroutine frame, while captures would die with the lambda object
                // before a suspended task resumes.
                co_await s->scrobble(id, true, ms);
            };
            return report(std::move(server), std::move(itemId), startedAtMs);
        };
    }
    if (!env.songById)
        env.songById = [](QString key) { return velorin::songById(std::move(key)); };
    if (!env.updateSongRow)
        env.updateSongRow = [](SongRow row) { return velorin::updateSongRow(std::move(row)); };
    if (!env.streamUrl)
        env.streamUrl = queueItemStreamUrl;
    if (!env.requestHeaders)
        env.requestHeaders = queueItemRequestHeaders;
    if (!env.cachedAudioPath)
        env.cachedAudioPath = [](const QueueItem& item) { return item.cachedAudioPath(); };
    if (!env.loopMode)
        env.loopMode = [] { return GlobalSettings::instance().playMode.loopMode; };
    if (!env.saveWhenStreaming)
        env.saveWhenStreaming = [] { return GlobalSettings::instance().transform.saveWhenStreaming; };
    if (!env.songsFolder)
        env.songsFolder = [] { return audioCacheFolder(); };
    if (!env.readLyrics)
        env.readLyrics = readLyricsFromTags;
    if (!env.clock)
        env.clock = &Clock::system();
    if (!env.timers)
        env.timers = qtRepeatingTimers();
    if (!env.bus)
        env.bus = &appEventBus();
    return env;
}

bool fileExists(const QString& path) { return !path.isEmpty() && QFileInfo::exists(path); }

void removeIfExists(const QString& path)
{
    if (fileExists(path))
        QFile::remove(path);
}

QNetworkRequest requestFor(const QString& url, const HttpHeaders& headers)
{
    QNetworkRequest request{QUrl(url)};
    for (const auto& [name, value] : headers)
        request.setRawHeader(name, value);
    return request;
}

// The reply's failure as a log text, with the URL's secrets masked.
QString failureText(QNetworkReply& reply)
{
    // Without a network error the failure lies in the status alone, so the text names it, such as
    // "HTTP 304".
    const int status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    QString text = reply.error() != QNetworkReply::NoError ? reply.errorString()
                                                          : QStringLiteral("HTTP ") + QString::number(status);
    return maskSecrets(text);
}

} // namespace

// m_env must stay declared before m_itemChangeThrottle, because the throttle's initializer reads
// the clock that withDefaults() has filled in.
PlaybackTracker::PlaybackTracker(PlayerService& player, PlaybackTrackerEnvironment env, QObject* parent)
    : QObject(parent), m_player(player), m_env(withDefaults(std::move(env))), m_itemChangeThrottle(500ms, *m_env.clock),
      m_http(std::make_unique<QNetworkAccessManager>())
{
    // Redirects are followed, except from https down to http.
    m_http->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    // Remembers that the song ran to its end, so that the same id starting again counts as a new
    // play and not as a resume.
    connect(&player, &PlayerService::trackCompleted, this, [this](bool completed) {
        if (completed)
            m_completedSeen = true;
    });
    connect(&player, &PlayerService::playingChanged, this, &PlaybackTracker::onPlaying);
    connect(&player, &PlayerService::currentItemChanged, this, &PlaybackTracker::onItemChanged);
    m_timer = m_env.timers(1s, [this] { tick(); });
    m_streamCompleted = m_env.bus->on<SongStreamCompletedEvent>(this, [this](const SongStreamCompletedEvent& e) {
        spawn(copyNextSong(e.songId), QStringLiteral("next-song copy"));
    });
    deleteLeftovers();
}

PlaybackTracker::~PlaybackTracker()
{
    for (auto& entry : m_preCaches) {
        // A finished copy has its token marked cancelled too, so its file stays; only a copy still
        // open is aborted and its file removed.
        if (!entry.token->cancelled) {
            entry.token->cancel();
            removeIfExists(entry.file);
        }
    }
}

void PlaybackTracker::deleteLeftovers()
{
    const QDir folder(m_env.songsFolder());
    if (!folder.exists())
        return;
    const QFileInfoList files = folder.entryInfoList(QDir::Files | QDir::Hidden);
    for (const QFileInfo& file : files) {
        if (file.fileName().endsWith(QLatin1String(".temp")))
            QFile::remove(file.absoluteFilePath());
    }
}

void PlaybackTracker::startTracking(const std::optional<QString>& id, const char* mark)
{
    m_songId = id;
    m_startTime = m_env.clock->now();
    // Back to the first quarter, which arms the play report again for this song.
    m_quarterCount = 1;
    m_completedSeen = false;
    logDebug(QString::fromUtf8(mark) + m_startTime->toString(Qt::ISODateWithMs));
}

void PlaybackTracker::onPlaying(bool playing)
{
    if (!playing)
        return;
    const QueueControl* controller = m_player.queueController();
    const std::optional<QueueItem> item = controller ? controller->currentItem() : std::nullopt;
    const std::optional<QString> id = item ? std::optional<QString>(item->id) : std::nullopt;
    // After a completed run the same id falls through and is tracked afresh, as when one song
    // repeats.
    if (id == m_songId && !m_completedSeen)
        return;   // the same song resumed
    startTracking(id, "开始播放时间p：");
}

void PlaybackTracker::onItemChanged(const std::optional<QueueItem>& item)
{
    const std::optional<QString> id = item ? std::optional<QString>(item->id) : std::nullopt;
    if (id == m_songId && !m_completedSeen)
        return;
    // Calls within 500 ms of the last accepted one are dropped, not postponed, so quick skipping
    // does not run a clean-up for each song passed.
    m_itemChangeThrottle.throttle([this] { cleanUp(); });
    PlayerBackend* backend = nullptr;
    try {
        backend = m_player.activePlayer();
    } catch (const std::exception&) {
    }
    // While nothing plays, m_songId and m_completedSeen stay as they are, so onPlaying() still
    // sees a difference and starts the tracking once playback begins.
    if (!backend || !backend->isPlaying())
        return;
    startTracking(id, "开始播放时间a：");
}

void PlaybackTracker::tick()
{
    if (!m_startTime || !m_songId)
        return;
    PlayerBackend* backend = nullptr;
    try {
        backend = m_player.activePlayer();
    } catch (const std::exception&) {
    }
    const milliseconds position = backend ? backend->position() : 0ms;
    const milliseconds duration = backend ? backend->duration() : 0ms;
    // Also covers a missing backend and a duration of 0, where a quarter would be 0 ms long and
    // any position above 0 would count as a play.
    if (duration < 4s)
        return;
    // For a 200 s song a quarter is 50000 ms: position 50001 moves the count from 1 to 2 and sends
    // the report, and passing 100 s and 150 s moves it to 3 and 4 without another. The count rises
    // by one per tick, so a jump to 160 s takes three ticks and still reports once.
    if (position.count() > (duration.count() / 4) * m_quarterCount) {
        m_quarterCount += 1;
        if (m_quarterCount == 2)
            spawn(playReport(), QStringLiteral("play report"));
    }
    m_startTime = m_startTime->addSecs(1);
}

QCoro::Task<> PlaybackTracker::playReport()
{
    QPointer<PlaybackTracker> guard(this);
    // Both values are copied before the first await, since the members may belong to another song
    // by the time this resumes. tick() has checked that both are set.
    const QString key = *m_songId;
    const QDateTime started = *m_startTime;
    std::optional<SongRow> row = co_await m_env.songById(key);
    if (!guard || !row)
        co_return;
    std::optional<QCoro::Task<>> report = m_env.scrobble(row->id, started.toMSecsSinceEpoch());
    // With no current server the play is not counted locally either, unlike a report that fails.
    if (!report)
        co_return;
    try {
        co_await std::move(*report);
    } catch (const std::exception& e) {
        // The server missing a play must not cost the local count.
        logError(QStringLiteral("上报播放失败：") + maskSecrets(QString::fromUtf8(e.what())));
    }
    if (!guard)
        co_return;
    row->lastPlayTime = started;
    row->playCount += 1;
    co_await m_env.updateSongRow(*row);
    if (!guard)
        co_return;
    LibraryItemChangedEvent changed;
    changed.song = *row;
    m_env.bus->fire(changed);
}

QCoro::Task<> PlaybackTracker::copyNextSong(QString songId)
{
    QPointer<PlaybackTracker> guard(this);
    const QueueControl* controller = m_player.queueController();
    const PlayQueue* queue = controller ? controller->queue() : nullptr;
    const std::optional<QueueItem> current = queue ? queue->currentItem() : std::nullopt;
    // Only the current song's completion matters; by the time an event arrives the player may have
    // moved on.
    if (!current || current->id != songId)
        co_return;
    const std::optional<QueueItem> next = queue->nextItem(m_env.loopMode());
    if (!next)
        co_return;
    const QString path = m_env.cachedAudioPath(*next);
    const QString temp = path + QStringLiteral(".temp");
    // An existing .temp file is taken as a copy already under way, and a file at the final path
    // means there is nothing left to fetch.
    if (path.isEmpty() || fileExists(path) || fileExists(temp))
        co_return;
    logDebug(QStringLiteral("[server_notify]开始缓存：") + next->title);
    if (auto it = m_preCaches.find(next->id); it != m_preCaches.end())
        it->token->cancel();
    // Each attempt gets its own token, shared by the map entry and this coroutine, so an attempt
    // can later tell whether the entry is still its own.
    auto token = std::make_shared<PreCacheToken>();
    m_preCaches.insert(next->id, {temp, token});

    QDir().mkpath(QFileInfo(temp).absolutePath());
    QFile file(temp);
    QString failure;
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        failure = file.errorString();
    } else {
        // deleteLater() is needed because this coroutine may resume from within the reply's own
        // finished signal, where deleting it directly is not allowed.
        std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> reply(
            m_http->get(requestFor(m_env.streamUrl(*next), m_env.requestHeaders(*next))),
            [](QNetworkReply* r) { r->deleteLater(); });
        QNetworkReply* raw = reply.get();
        token->abort = [raw] { raw->abort(); };
        // Data goes to disk as it arrives instead of piling up in memory. With the file as
        // context, the connection ends when the file is destroyed.
        connect(raw, &QNetworkReply::readyRead, &file, [raw, &file] { file.write(raw->readAll()); });
        co_await qCoro(raw).waitForFinished();
        // The reply goes away at the end of this block, so a later cancel() must not reach it
        // through the stored pointer.
        token->abort = {};
        const int status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // An aborted transfer ends up here as well, since abort() sets an error on the reply; its
        // partial file is then removed below.
        if (raw->error() != QNetworkReply::NoError || status < 200 || status >= 300)
            failure = failureText(*raw);
        else
            file.write(raw->readAll());
        file.close();
    }
    if (!failure.isEmpty()) {
        logError(QStringLiteral("下载歌曲失败：") + failure);
        removeIfExists(temp);
        co_return;
    }
    // From here the destructor and the cancelling step in cleanUp() leave this copy alone.
    token->cancelled = true;   // finished
    if (!guard) {
        removeIfExists(temp);
        co_return;
    }
    logDebug(QStringLiteral("[server_notify]缓存完成：") + next->title);
    // QFile::rename() does not overwrite, so a file that appeared at the path during the download
    // has to go first.
    removeIfExists(path);
    if (!QFile::rename(temp, path)) {
        logError(QStringLiteral("下载歌曲失败：") + QStringLiteral("rename"));
        removeIfExists(temp);
        co_return;
    }
    // During the download cleanUp() may have erased the entry or a newer attempt replaced it; only
    // this attempt's own entry is pointed at the final file.
    if (auto it = m_preCaches.find(next->id); it != m_preCaches.end() && it->token == token)
        it->file = path;
    QString lyric;
    try {
        lyric = m_env.readLyrics(path);
    } catch (const std::exception& e) {
        // Unreadable tags cost only the lyric; the copied song stays in the cache.
        logError(QStringLiteral("标签解析失败：") + QString::fromUtf8(e.what()));
    }
    if (!lyric.isEmpty())
        m_env.bus->fire(SongCachedEvent{next->id, lyric});
}

void PlaybackTracker::cleanUp()
{
    const QueueControl* controller = m_player.queueController();
    const PlayQueue* queue = controller ? controller->queue() : nullptr;
    const std::optional<QueueItem> current = queue ? queue->currentItem() : std::nullopt;
    if (current) {
        if (auto it = m_preCaches.find(current->id); it != m_preCaches.end() && !it->token->cancelled) {
            // The song now streams through the player instead.
            logDebug(QStringLiteral("[server_notify]取消缓存：") + current->title);
            // Only the copy ends here; the loop below keeps the entry because it belongs to the
            // current song.
            it->token->cancel();
            removeIfExists(it->file);
        }
    }
    const std::optional<QueueItem> next = queue ? queue->nextItem(m_env.loopMode()) : std::nullopt;
    int removed = 0;
    for (auto it = m_preCaches.begin(); it != m_preCaches.end();) {
        if ((current && it.key() == current->id) || (next && it.key() == next->id)) {
            ++it;
            continue;
        }
        // With saving on, the file stays in the cache and is merely forgotten here; with it off,
        // songs that are neither current nor next lose their file.
        if (!m_env.saveWhenStreaming())
            removeIfExists(it->file);
        it = m_preCaches.erase(it);
        ++removed;
    }
    logDebug(QStringLiteral("[server_notify]删除 ") + QString::number(removed) + QStringLiteral(" 个缓存"));
    // The current song is already on disk, so the next copy starts without waiting for a stream to
    // complete.
    if (current && fileExists(m_env.cachedAudioPath(*current)))
        spawn(copyNextSong(current->id), QStringLiteral("next-song copy"));
}

void createPlaybackTracker(PlayerService& player)
{
    // The player owns the tracker as its QObject parent. Children are deleted in the QObject base
    // destructor, so ~PlaybackTracker() must not use m_player.
    new PlaybackTracker(player, {}, &player);
}

} // namespace velorin
