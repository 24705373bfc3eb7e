#include "player/downloads/download_manager.h"

#include "base/app_events.h"
#include "base/event_bus.h"
#include "base/logging.h"
#include "base/secret_mask.h"
#include "base/network_state.h"
#include "base/steady_clock.h"
#include "base/task.h"
#include "database/cached_file_path.h"
#include "database/local_song_store.h"
#include "database/song_store.h"
#include "lyrics/lyric_search.h"
#include "model/background_task_event.h"
#include "player/downloads/download_names.h"
#include "player/downloads/song_key_downloads.h"
#include "player/player_service.h"
#include "player/queue/play_queue_controller.h"
#include "server/data/song_data.h"
#include "server/http/http_cancel_token.h"
#include "server/music_service.h"
#include "server/config/music_service_config.h"
#include "server/music_service_manager.h"
#include "server/urls/stream_urls.h"
#include "settings/global_settings.h"

#include <QHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QCoroTimer>
#include <QTimer>
#include <QUrl>

namespace velorin {

namespace {

// The auth headers of the server's usual request; none without credentials.
HeaderList authHeadersOf(MusicService& server)
{
    try {
        return server.buildRequest(QString()).headers;
    } catch (const std::exception&) {
        return {};
    }
}

// The stored form of a stream URL: without the query, where the kinds put their credentials.
QString storedUrlOf(const QUrl& url)
{
    return url.adjusted(QUrl::RemoveQuery | QUrl::RemoveUserInfo | QUrl::RemoveFragment).toString();
}

QCoro::Task<QList<SongRow>> programAutoDownloadSongs(QString rule, std::shared_ptr<MusicService> server)
{
    const SortTypeSettings& sorts = GlobalSettings::instance().sortType;
    if (rule == u"starred_music") {
        SongsOptions options;
        options.filters = QList<FilterItem>{FilterItem{FilterType::favorite, true}};
        options.sortTypes = sortList({sorts.starredSongSortType});
        co_return (co_await songs(server, 0, options)).items;
    }
    if (rule == u"frequently_song") {
        SongsOptions options;
        options.sortTypes = sortList({SortType::playCountDesc});
        co_return (co_await songs(server, 10, options)).items;
    }
    const qsizetype equals = rule.lastIndexOf(u'=');
    if (equals < 0 || !server)
        co_return {};
    co_return (co_await songsInPlaylist(server, rule.mid(equals + 1), QString(), 0, sorts.songListSongSortType)).items;
}

QCoro::Task<QString> programFindLyric(SongRow song)
{
    const LyricSearchResult found = co_await searchLyrics(std::move(song));
    if (found.second.isEmpty())
        co_return QString();
    co_return found.second.first().lyric;
}

void programSongDownloaded(QString songKey, QString path)
{
    auto* controller = dynamic_cast<PlayQueueController*>(PlayerService::instance().queueController());
    if (!controller)
        return;
    std::optional<QueueItem> current = controller->currentItem();
    if (!current || current->id != songKey)
        return;
    current->cachedFilePath = path;
    spawn(controller->playCurrent(std::move(*current)), QStringLiteral("播放已下载的歌曲"));
}

} // namespace

bool isSongDownloaded(const SongRow& song)
{
    if (!song.local || !song.local->cachedFilePath || song.local->cachedFilePath->isEmpty())
        return false;
    return QFileInfo::exists(resolveCachedFilePath(*song.local->cachedFilePath));
}

DownloadManager::DownloadManager(DownloadEnvironment environment, QObject* parent)
    : QObject(parent), m_env(std::move(environment)), m_cancelToken(new HttpCancelToken(this))
{
    if (!m_env.currentServer)
        m_env.currentServer = [] { return musicServiceManager().currentMusicServer(); };
    if (!m_env.serverOf)
        m_env.serverOf = [](const SongRow& song) { return musicServiceManager().musicServerOf(song.serverId); };
    if (!m_env.networkUsable)
        m_env.networkUsable = [] { return isNetworkUsable(); };
    if (!m_env.onMobileNetwork)
        m_env.onMobileNetwork = [] { return NetworkState::instance().lastConnectivity() == ConnectivityType::mobile; };
    if (!m_env.findLyric)
        m_env.findLyric = programFindLyric;
    if (!m_env.songDownloaded)
        m_env.songDownloaded = programSongDownloaded;
    if (!m_env.autoDownloadSongs)
        m_env.autoDownloadSongs = programAutoDownloadSongs;
}

DownloadManager::~DownloadManager() = default;

DownloadManager& DownloadManager::instance()
{
    static DownloadManager* manager = new DownloadManager();
    return *manager;
}

void DownloadManager::setTaskCount(qint64 count)
{
    if (m_taskCount == int(count))
        return;
    m_taskCount = int(count);
    emit taskCountChanged();
}

void DownloadManager::setRunning(bool running)
{
    if (m_running == running)
        return;
    m_running = running;
    emit runningChanged();
}

void DownloadManager::announce()
{
    BackgroundTaskEvent event;
    event.type = BackgroundTaskType::downloadAudio;
    event.running = m_taskCount > 0;
    event.active = m_running;
    event.count = m_taskCount;
    event.route = QStringLiteral("/downloads");
    event.showInPanel = true;
    appEventBus().fire(event);
}

void DownloadManager::postProgress(const DownloadTask& task, bool force)
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (!force && now - m_lastProgressMs < m_env.progressIntervalMs)
        return;
    m_lastProgressMs = now;
    appEventBus().fire(task);
    emit taskProgress(task);
}

QCoro::Task<int> DownloadManager::queueSongDownloads(QList<SongRow> songs, AudioQuality quality)
{
    QPointer<DownloadManager> self(this);
    QStringList missing;
    // std::as_const: a whole library's selection is shared with the caller, never copied
    for (const SongRow& song : std::as_const(songs)) {
        if (!song.local)
            missing.append(song.rowKey);
    }
    if (!missing.isEmpty()) {
        const QList<LocalSongRow> rows = co_await localSongsByIds(missing);
        // by id: a whole library's selection meets a whole library of local rows
        QHash<QString, qsizetype> byId;
        byId.reserve(rows.size());
        for (qsizetype i = 0; i < rows.size(); ++i)
            byId.insert(rows[i].id, i);
        for (SongRow& song : songs) {
            if (song.local)
                continue;
            if (const auto at = byId.constFind(song.rowKey); at != byId.constEnd()) {
                song.local = rows[*at];
            } else {
                song.local = LocalSongRow{};
                song.local->id = song.rowKey;
            }
        }
    }
    const AudioFormat format = GlobalSettings::instance().transform.transcodeFormats;
    const QDateTime now = QDateTime::currentDateTime();
    QList<DownloadTask> tasks;
    tasks.reserve(songs.size());
    for (const SongRow& song : std::as_const(songs)) {
        if (!isSongDownloaded(song))
            tasks.append(downloadTaskFromSong(song, quality, format, now));
    }
    const int handed = co_await insertDownloadTasks(std::move(tasks));
    if (self)
        refreshAfterQueueing();
    co_return handed;
}

QCoro::Task<int> DownloadManager::queueSongKeyDownloads(QStringList songKeys, AudioQuality quality)
{
    QPointer<DownloadManager> self(this);
    const int handed = co_await queueDownloadsOfSongKeys(std::move(songKeys), quality,
        GlobalSettings::instance().transform.transcodeFormats, QDateTime::currentDateTime());
    if (self)
        refreshAfterQueueing();
    co_return handed;
}

void DownloadManager::refreshAfterQueueing()
{
    spawn([](QPointer<DownloadManager> m) -> QCoro::Task<> {
        if (m)
            co_await m->refreshDownloadQueue();
    }(this), QStringLiteral("刷新下载队列"));
}

QCoro::Task<qint64> DownloadManager::refreshDownloadQueue()
{
    QPointer<DownloadManager> self(this);
    const qint64 count = co_await countDownloadTasks();
    if (!self)
        co_return count;
    setTaskCount(count);
    announce();
    // Marked running before it starts: a second refresh meanwhile starts no second runner.
    if (count > 0 && !m_running && m_env.networkUsable()) {
        setRunning(true);
        ++m_runner;
        spawn(runNextDownload(), QStringLiteral("下载歌曲"));
    }
    co_return count;
}

void DownloadManager::resetDownloadQueue()
{
    if (m_cancelToken) {
        m_cancelToken->cancel();
        m_cancelToken->deleteLater();
    }
    m_cancelToken = new HttpCancelToken(this);
    setRunning(false);
    // the runner at work finishes its task and then leaves the queue to the next one
    ++m_runner;
}

QCoro::Task<> DownloadManager::runNextDownload()
{
    QPointer<DownloadManager> self(this);
    const quint64 mine = m_runner;
    setRunning(true);
    bool announcedStart = false;
    // One task after the other, until a reset hands the queue to a new runner.
    while (self && mine == m_runner) {
        std::optional<DownloadTask> task;
        try {
            task = co_await nextDownloadTask();
        } catch (const std::exception& e) {
            logError(QStringLiteral("读取下载任务失败: ") + QString::fromUtf8(e.what()));
        }
        if (!self || mine != m_runner)
            co_return;
        if (!task) {
            logTrace(QStringLiteral("没有等待中的下载任务"));
            setRunning(false);
            announce();
            co_return;
        }
        if (!m_env.currentServer()) {
            logWarning(QStringLiteral("音乐服务未初始化，无法下载"));
            setRunning(false);
            co_return;
        }
        if (!announcedStart) {
            announce();
            announcedStart = true;
        }
        try {
            co_await runOne(std::move(*task));
        } catch (const std::exception& e) {
            logError(QStringLiteral("下载任务出错: ") + QString::fromUtf8(e.what()));
        }
    }
}

QCoro::Task<> DownloadManager::runOne(DownloadTask task)
{
    QPointer<DownloadManager> self(this);
    task.status = DownloadStatus::downloading;
    m_failures.remove(task.id);
    postProgress(task, true);

    const std::optional<SongRow> song = co_await songById(task.id);
    if (!self)
        co_return;
    if (!song) {
        logError(QStringLiteral("下载任务对应的歌曲不存在: ") + task.id);
        co_await removeDownloadTask(task.id);
        co_return;
    }
    // The song's own server: the current one may be another since the song was queued.
    std::shared_ptr<MusicService> server = m_env.serverOf(*song);
    if (!server) {
        co_await storeFailure(task, {DownloadFailureKind::noServer, song->serverId});
        co_return;
    }
    // A server not reached in this run (not the current one) is checked first: the check settles
    // how it takes the sign-in (Subsonic's token or password) and which of its hosts answers. A
    // failed check leaves the reason to the transfer.
    if (!server->isConnected()) {
        try {
            co_await server->pingHost();
        } catch (const std::exception& e) {
            logWarning(QStringLiteral("下载前连接服务器失败: ") + maskSecrets(QString::fromUtf8(e.what())));
        }
        if (!self)
            co_return;
    }
    const QString folder = currentDownloadFolder();
    QDir().mkpath(folder);
    if (const std::optional<QString> left = co_await fileLeftFor(*song, task, folder)) {
        if (!self)
            co_return;
        logInfo(QStringLiteral("沿用已下载的文件: ") + *left);
        co_await finishSong(task, *song, *left, server);
        co_return;
    }
    if (!self)
        co_return;
    const QString path = uniqueDownloadPath(folder, task.title, task.suffix);
    if (path.isEmpty()) {
        logError(QStringLiteral("下载路径无效: ") + task.title);
        co_await storeFailure(task, {DownloadFailureKind::storage, task.title});
        co_return;
    }
    logTrace(QStringLiteral("开始下载任务: ") + path);
    const QUrl url(songStreamUrl(*server, song->id, GlobalSettings::instance().transform.transcodeFormats,
                                 song->mediaSourceId, task.quality, song->suffix.value_or(QString())));
    task.downloadUrl = storedUrlOf(url);
    DownloadFetch fetch;
    fetch.task = &task;
    fetch.url = url;
    fetch.headers = authHeadersOf(*server);
    fetch.finalPath = path;
    fetch.cancelToken = m_cancelToken;
    fetch.probeFirst = server->kind() != MusicServerType::jellyfin;
    fetch.probeIntervalMs = m_env.probeIntervalMs;
    // An untranscoded file is as long as the server said it is.
    fetch.expectedBytes = task.quality == AudioQuality::origin ? song->size : 0;
    fetch.timeouts = m_env.timeouts;
    fetch.clock = m_env.clock;
    fetch.onProgress = [this, self, &task] {
        if (self)
            postProgress(task, false);
    };
    QPointer<HttpCancelToken> token = m_cancelToken;
    const DownloadFailure failure = co_await fetchWithRetries(std::move(fetch));
    if (!self)
        co_return;
    if (failure.failed()) {
        task.downloadUrl = storedUrlOf(QUrl(task.downloadUrl));
        // Stopped by a pause, a delete or a clear: the row keeps what that action wrote.
        if (!token || token->isCancelled() || failure.kind == DownloadFailureKind::cancelled)
            co_return;
        co_await storeFailure(task, failure);
        co_return;
    }
    // The record first: a stop before the file is in place leaves a record the next start completes.
    co_await recordDownloadedFile(task.id, path);
    if (!self)
        co_return;
    if (!moveDownloadIntoPlace(path)) {
        co_await recordDownloadedFile(task.id, QString());
        if (!self)
            co_return;
        QFile::remove(partialDownloadPath(path));
        co_await storeFailure(task, {DownloadFailureKind::storage, path});
        co_return;
    }
    co_await finishSong(task, *song, path, server);
}

QCoro::Task<DownloadFailure> DownloadManager::fetchWithRetries(DownloadFetch fetch)
{
    QPointer<DownloadManager> self(this);
    const QPointer<HttpCancelToken> token = fetch.cancelToken;
    const QList<int> delays = m_env.retryDelaysMs;
    for (int attempt = 0;; ++attempt) {
        const DownloadFailure failure = co_await fetchDownload(fetch);
        if (!self || !failure.failed() || !failure.transient() || attempt >= delays.size())
            co_return failure;
        logWarning(QStringLiteral("「%1」下载中断，%2 秒后第 %3 次重试")
                       .arg(fetch.task->title)
                       .arg(delays[attempt] / 1000.0)
                       .arg(attempt + 1));
        fetch.task->downloadedBytes = 0;
        postProgress(*fetch.task, true);
        if (!co_await waitOnClock(delays[attempt], token) || !self)
            co_return DownloadFailure{DownloadFailureKind::cancelled, {}};
    }
}

QCoro::Task<bool> DownloadManager::waitOnClock(int ms, QPointer<HttpCancelToken> token)
{
    QPointer<DownloadManager> self(this);
    const SteadyClock& clock = m_env.clock ? *m_env.clock : SteadyClock::system();
    const auto due = clock.now() + std::chrono::milliseconds(ms);
    const int tick = std::max(1, std::min(ms, m_env.timeouts.watchIntervalMs));
    while (self && token && !token->isCancelled() && clock.now() < due) {
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(tick);
        co_await timer;
    }
    co_return self && token && !token->isCancelled();
}

QCoro::Task<std::optional<QString>> DownloadManager::fileLeftFor(const SongRow& song, const DownloadTask& task,
                                                                 const QString& folder)
{
    if (isSongDownloaded(song))
        co_return resolveCachedFilePath(*song.local->cachedFilePath);
    // A file that an older run put in place without recording it: taken only when nothing else
    // claims it and it is exactly as long as the server's file.
    if (task.quality != AudioQuality::origin || song.size <= 0)
        co_return std::nullopt;
    for (int number = 1; number < 100; ++number) {
        const QString candidate = numberedDownloadPath(folder, task.title, task.suffix, number);
        const QFileInfo file(candidate);
        if (candidate.isEmpty() || !file.exists())
            co_return std::nullopt;
        if (file.size() == song.size && !co_await isRecordedFile(candidate)) {
            co_await recordDownloadedFile(task.id, candidate);
            co_return candidate;
        }
    }
    co_return std::nullopt;
}

QCoro::Task<> DownloadManager::storeFailure(DownloadTask task, DownloadFailure failure)
{
    QPointer<DownloadManager> self(this);
    task.status = DownloadStatus::failed;
    m_failures.insert(task.id, failure);
    logError(QStringLiteral("下载失败「") + task.title + QStringLiteral("」：") + failure.logText());
    postProgress(task, true);
    co_await updateDownloadTask(task);
    // the page shows the row as failed, with its retry
    if (self)
        announce();
}

QCoro::Task<> DownloadManager::finishSong(const DownloadTask& task, SongRow song, const QString& path,
                                          std::shared_ptr<MusicService> server)
{
    QPointer<DownloadManager> self(this);
    if (!song.local) {
        song.local = LocalSongRow{};
        song.local->id = song.rowKey;
    }
    song.local->cachedFilePath = path;
    if (m_env.prefetchCover)
        m_env.prefetchCover(song, server);
    const bool hasLyric = (song.lyric && !song.lyric->isEmpty())
        || (song.local->savedLyrics && !song.local->savedLyrics->isEmpty());
    if (!hasLyric)
        queueLyric(song.rowKey);
    appEventBus().fire(SongListChangedEvent{});
    m_env.songDownloaded(song.rowKey, path);
    DownloadTask done = task;
    done.status = DownloadStatus::completed;
    postProgress(done, true);
    co_await removeDownloadTask(task.id);
    const qint64 count = co_await countDownloadTasks();
    if (!self)
        co_return;
    setTaskCount(count);
    announce();
}

void DownloadManager::queueLyric(const QString& songKey)
{
    if (!m_env.findLyric || m_lyricQueue.contains(songKey))
        return;
    m_lyricQueue.append(songKey);
    if (!m_lyricRunning)
        spawn(runLyrics(), QStringLiteral("下载歌曲的歌词"));
}

QCoro::Task<> DownloadManager::runLyrics()
{
    QPointer<DownloadManager> self(this);
    m_lyricRunning = true;
    while (self && !m_lyricQueue.isEmpty()) {
        const QString key = m_lyricQueue.takeFirst();
        try {
            const std::optional<SongRow> song = co_await songById(key);
            if (!self)
                co_return;
            if (!song)
                continue;
            const QString lyric = co_await m_env.findLyric(*song);
            if (!self)
                co_return;
            if (!lyric.isEmpty() && co_await saveLyricIfNone(key, lyric) && self)
                appEventBus().fire(SongListChangedEvent{});
        } catch (const std::exception& e) {
            logError(QStringLiteral("搜索歌词失败: ") + QString::fromUtf8(e.what()));
        }
    }
    if (self)
        m_lyricRunning = false;
}

QCoro::Task<> DownloadManager::autoDownloadSongs()
{
    QPointer<DownloadManager> self(this);
    std::shared_ptr<MusicService> server = m_env.currentServer();
    if (!server)
        co_return;
    if (m_env.onMobileNetwork()) {
        logWarning(QStringLiteral("当前为移动网络，跳过自动下载"));
        co_return;
    }
    const TransformSettings& transform = GlobalSettings::instance().transform;
    const QStringList rules = transform.autoDownloadSongTypes.value_or(QStringList{});
    const AudioQuality quality = transform.autoDownloadAudioQuality;
    for (const QString& rule : rules) {
        QList<SongRow> found;
        try {
            found = co_await m_env.autoDownloadSongs(rule, server);
        } catch (const std::exception& e) {
            logError(QStringLiteral("自动下载失败: ") + QString::fromUtf8(e.what()));
        }
        if (!self)
            co_return;
        if (!found.isEmpty())
            spawn([](QPointer<DownloadManager> m, QList<SongRow> s, AudioQuality q) -> QCoro::Task<> {
                if (m)
                    co_await m->queueSongDownloads(std::move(s), q);
            }(self, std::move(found), quality), QStringLiteral("自动下载"));
    }
}

QCoro::Task<> DownloadManager::toggleDownloadTask(DownloadTask task, bool isShownRunning)
{
    if (isActiveDownload(task.status)) {
        co_await pauseDownloadTasks(task.id);
        if (isShownRunning)
            resetDownloadQueue();
    } else {
        co_await resumeDownloadTasks(task.id);
    }
    co_await refreshDownloadQueue();
}

QCoro::Task<> DownloadManager::deleteDownloadTask(DownloadTask task, bool isShownRunning)
{
    co_await removeDownloadTask(task.id);
    if (isShownRunning)
        resetDownloadQueue();
    co_await refreshDownloadQueue();
}

QCoro::Task<bool> DownloadManager::clearDownloadTasks(bool pageHasTasks)
{
    std::shared_ptr<MusicService> server = m_env.currentServer();
    if (!pageHasTasks || !server)
        co_return false;
    co_await deleteDownloadTasksOfSection(server->server().id(), server->rowSectionKey());
    resetDownloadQueue();
    co_await refreshDownloadQueue();
    co_return true;
}

QCoro::Task<bool> DownloadManager::toggleAllDownloadTasks(QList<DownloadTask> pageTasks)
{
    if (pageTasks.isEmpty())
        co_return false;
    const bool anyActive = std::any_of(pageTasks.cbegin(), pageTasks.cend(),
                                       [](const DownloadTask& t) { return isActiveDownload(t.status); });
    if (anyActive) {
        co_await pauseDownloadTasks();
        resetDownloadQueue();
    } else {
        co_await resumeDownloadTasks();
    }
    co_await refreshDownloadQueue();
    co_return true;
}

} // namespace velorin
