/*
 * Keeps the download queue moving. Songs become task rows in the database, refreshDownloadQueue
 * counts them and starts one runner, and the runner hands rows to slots that each carry one song
 * from lookup through transfer to its recorded file. Tasks in flight, waiting retries, claimed
 * paths and the line for transfer slots live in memory, while the rows keep what must last. Pause,
 * delete and clear write the table first and cancel afterwards. Since the manager can go away
 * during any wait, its coroutines hold a QPointer to it and test it before touching members again.
 */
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

#include <deque>

namespace velorin {

namespace {

// The auth headers of the server's usual request; none without credentials.
HeaderList authHeadersOf(MusicService& server)
{
    // The request itself is never sent, only its headers are used. When it cannot be built, the
    // transfer goes out with the URL alone.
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

// Turns one auto-download rule into songs. Two fixed names pick the favourites and the ten most
// played; any other rule is read as a playlist, whose id is the text after the last '='. So
// "a=b=7" gives "7", and a rule without '=' gives no songs. The arguments are taken by value
// because they must outlive the caller's statement while this waits.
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

// Takes the first hit's text. An empty string means nothing was found, and runLyrics then saves
// nothing.
QCoro::Task<QString> programFindLyric(SongRow song)
{
    const LyricSearchResult found = co_await searchLyrics(std::move(song));
    if (found.second.isEmpty())
        co_return QString();
    co_return found.second.first().lyric;
}

// Acts only when the finished song is the one the queue stands on: that item is played again, now
// with the path of the file. With another kind of queue controller, an empty queue or another
// current song, nothing happens.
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

// A recorded path is not enough, the file must also exist. A song whose file was deleted by hand
// therefore counts as not downloaded and can be queued again.
bool isSongDownloaded(const SongRow& song)
{
    if (!song.local || !song.local->cachedFilePath || song.local->cachedFilePath->isEmpty())
        return false;
    return QFileInfo::exists(resolveCachedFilePath(*song.local->cachedFilePath));
}

// Each hook the caller left unset gets the program's own function, so the code below calls these
// without a test. Two members get no default here: `prefetchCover` is tested where it is used, and
// `clock` falls back to the system's in clock().
DownloadManager::DownloadManager(DownloadEnvironment environment, QObject* parent)
    : QObject(parent), m_env(std::move(environment))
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

DownloadManager::~DownloadManager()
{
    // the transfers end now: their watches read this manager's clock
    for (const QPointer<HttpCancelToken>& token : std::as_const(m_inFlight))
        if (token)
            token->cancel();
}

// Created on first use and never deleted, so this instance's destructor does not run at program
// exit.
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

// Signals real changes only. The runner sets true again right after refreshDownloadQueue did, and
// that second call stays silent.
void DownloadManager::setRunning(bool running)
{
    if (m_running == running)
        return;
    m_running = running;
    emit runningChanged();
}

// `running` says that tasks are left, `active` that the runner is at work. Three tasks left with
// the runner stopped are told as running, not active, count 3.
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

// Limits the updates of each task by itself. With an interval of 500 ms and a post at 1000, an
// update at 1300 is dropped and one at 1500 goes out. Dropped updates are not made up for later,
// so a change of status must pass `force`, or pages could keep showing the old one.
void DownloadManager::postProgress(const DownloadTask& task, bool force)
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    qint64& last = m_lastProgressMs[task.id];
    if (!force && now - last < m_env.progressIntervalMs)
        return;
    last = now;
    appEventBus().fire(task);
    emit taskProgress(task);
}

// A retry's entry stays in `m_retries` while its new transfer runs, because it holds the number of
// attempts. Those in flight are left out here, as they no longer wait.
QList<DownloadTask> DownloadManager::waitingRetries() const
{
    QList<DownloadTask> waiting;
    for (auto it = m_retries.cbegin(); it != m_retries.cend(); ++it)
        if (!m_inFlight.contains(it.key()))
            waiting << it->waiting;
    return waiting;
}

// The counter matters as much as the signal: while the runner reads the table it is not listening,
// and only a changed count tells it afterwards that something happened.
void DownloadManager::wakeRunner()
{
    ++m_moves;
    emit queueMoved();
}

const SteadyClock& DownloadManager::clock() const
{
    return m_env.clock ? *m_env.clock : SteadyClock::system();
}

void DownloadManager::tellSongLists()
{
    // The flag is cleared before the event goes out, so one batch of finished songs causes one
    // reload, and a call with nothing new causes none.
    if (std::exchange(m_songsDownloaded, false))
        appEventBus().fire(SongListChangedEvent{});
}

// Ends the work held in memory for a task and leaves its row alone. Callers must have written the
// row before this: the cancelled slot wakes the runner, which would start the task again if the
// row still read as waiting.
void DownloadManager::stopTask(const QString& taskId)
{
    m_retries.remove(taskId);
    if (const QPointer<HttpCancelToken> token = m_inFlight.value(taskId))
        token->cancel();
}

// Makes task rows for the songs that have no file yet and returns what the insert reports. Of ten
// songs with three already on disk, seven are handed to the store. Whether a file exists can only
// be judged from the local row, so songs that came without one have it looked up first.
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
        // Iterating for writing detaches the list, so a selection shared with the caller is copied
        // here. That happens only when at least one song came without its local row.
        for (SongRow& song : songs) {
            if (song.local)
                continue;
            if (const auto at = byId.constFind(song.rowKey); at != byId.constEnd()) {
                song.local = rows[*at];
            } else {
                // No row in the table either: an empty one under the song's key stands in, which
                // isSongDownloaded reads as not downloaded.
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
    // The rows are stored even if the manager went away meanwhile; only the refresh needs it.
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
    // The manager is passed as an argument and not captured. A coroutine keeps its parameters in
    // its own frame, while the captures of a temporary lambda are gone once this statement ends.
    spawn([](QPointer<DownloadManager> m) -> QCoro::Task<> {
        if (m)
            co_await m->refreshDownloadQueue();
    }(this), QStringLiteral("刷新下载队列"));
}

// The one entry that starts the runner, so whatever adds or changes rows ends by calling it. It
// returns the number of tasks counted, also when the network is unusable and nothing is started.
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
        // The new number must be set before the call: the runner starts at once and takes
        // `m_runner` as its own.
        ++m_runner;
        spawn(runNextDownload(), QStringLiteral("下载歌曲"));
    } else if (m_running) {
        // rows may have come: free slots take them now
        wakeRunner();
    }
    co_return count;
}

// Stops everything in memory: waiting retries, transfers and the runner. A new number makes the
// old runner leave at its next check, and the wake spares it the rest of its wait. It will not
// reach its own closing steps, hence the call to tellSongLists here. Rows are not touched, and
// starting again is left to refreshDownloadQueue.
void DownloadManager::resetDownloadQueue()
{
    m_retries.clear();
    for (const QPointer<HttpCancelToken>& token : std::as_const(m_inFlight))
        if (token)
            token->cancel();
    setRunning(false);
    // the runner at work leaves the queue to the next one; what it downloaded is told now
    ++m_runner;
    wakeRunner();
    tellSongLists();
}

// The loop that feeds the slots. Each round reads as many rows as there is room for and spawns a
// slot for each; when none come it either finishes, with nothing in flight and no retry left, or
// sleeps until something moves. Only the runner whose number equals `m_runner` may go on, which is
// checked again after the table was read because a reset can fall into that wait.
QCoro::Task<> DownloadManager::runNextDownload()
{
    QPointer<DownloadManager> self(this);
    const quint64 mine = m_runner;
    setRunning(true);
    bool announcedStart = false;
    // A few tasks at a time, until a reset hands the queue to a new runner.
    while (self && mine == m_runner) {
        // Taken before the table is read, and compared before sleeping. If a slot ended during the
        // read, the counts differ and the loop goes round again instead of sleeping over a signal
        // it could not hear.
        const quint64 moves = m_moves;
        // twice as many tasks as transfers: while some transfer, the next are made ready and the
        // last are recorded, so the transfers follow each other without a gap
        const int free = 2 * transfersAtOnce() - int(m_inFlight.size());
        const auto now = clock().now();
        // A task in flight keeps its row until it ends, so without this list the table would hand
        // it out a second time. Retries whose pause is not over are skipped the same way, and
        // those that are due are left for the table to return.
        QStringList skipped = m_inFlight.keys();
        QStringList due;
        for (auto it = m_retries.cbegin(); it != m_retries.cend(); ++it) {
            if (!m_inFlight.contains(it.key()))
                (it->due > now ? skipped : due) << it.key();
        }
        QList<DownloadTask> next;
        if (free > 0) {
            try {
                next = co_await nextDownloadTasks(skipped, free);
            } catch (const std::exception& e) {
                logError(QStringLiteral("读取下载任务失败: ") + QString::fromUtf8(e.what()));
            }
            if (!self || mine != m_runner)
                co_return;
            // a retry that fell due and is not among them waits no more: its row was paused or went
            if (next.size() < free) {
                // Reached only when fewer rows came than were asked for. A full batch says nothing
                // about a due retry that is absent from it, as it may just not have fitted.
                for (const QString& id : std::as_const(due))
                    if (std::none_of(next.cbegin(), next.cend(), [&id](const DownloadTask& t) { return t.id == id; }))
                        m_retries.remove(id);
            }
        }
        if (!next.isEmpty()) {
            // Without a current server the runner stops and leaves the rows as they are; a later
            // refresh starts it again.
            if (!m_env.currentServer()) {
                logWarning(QStringLiteral("音乐服务未初始化，无法下载"));
                setRunning(false);
                co_return;
            }
            if (!announcedStart) {
                announce();
                announcedStart = true;
            }
            for (DownloadTask& task : next) {
                // The manager is the parent, so a token cannot outlive it. The slot deletes its
                // token when it ends, and holders keep a QPointer because a token that is gone
                // counts as cancelled.
                const QPointer<HttpCancelToken> token = new HttpCancelToken(this);
                // Entered before the slot is spawned: its coroutine runs at once up to its first
                // wait, and could otherwise end before its entry exists and leave a stale one
                // behind.
                m_inFlight.insert(task.id, token);
                spawn(runSlot(std::move(task), token), QStringLiteral("下载歌曲"));
            }
            continue;
        }
        // (read now: a transfer may have ended, and left a retry, while the table was read)
        if (m_inFlight.isEmpty() && m_retries.isEmpty()) {
            logTrace(QStringLiteral("没有等待中的下载任务"));
            setRunning(false);
            tellSongLists();
            announce();
            co_return;
        }
        // a transfer ends, rows come, or (on the clock) a retry falls due
        if (moves == m_moves) {
            // Sleeps at most one watch interval, since no signal announces that a retry fell due;
            // it is found by looking at the clock again. A move restarts the timer at zero, which
            // ends the wait in the next turn of the event loop.
            QTimer wake;
            wake.setSingleShot(true);
            wake.start(std::max(1, m_env.timeouts.watchIntervalMs));
            QObject::connect(this, &DownloadManager::queueMoved, &wake, [&wake] { wake.start(0); });
            co_await wake;
        }
    }
}

// At least one, so a setting of zero or less cannot halt the queue. With three, up to three songs
// transfer and up to six tasks are in flight; the other three are being prepared, wait in line or
// are being recorded.
int DownloadManager::transfersAtOnce() const
{
    return std::max(1, m_env.parallelDownloads);
}

namespace {

// Waits in line for a transfer slot; the transfer that ends hands its slot on directly, so the
// next one starts in the same turn of the loop.
struct TransferSlotLine {
    std::deque<std::coroutine_handle<>>& line;
    bool free;
    bool await_ready() const noexcept { return free; }
    void await_suspend(std::coroutine_handle<> waiting) { line.push_back(waiting); }
    void await_resume() const noexcept {}
};

} // namespace

// Answers true when the caller may transfer, and the caller must then enter its task in
// `m_transferring` without waiting in between, as the free slots are counted from that set. A
// newcomer joins the end of the line even when a slot is free if others already wait, which keeps
// the order.
QCoro::Task<bool> DownloadManager::takeTransferSlot(QPointer<HttpCancelToken> token)
{
    QPointer<DownloadManager> self(this);
    co_await TransferSlotLine{m_slotLine, int(m_transferring.size()) < transfersAtOnce() && m_slotLine.empty()};
    if (!self)
        co_return false;
    if (!token || token->isCancelled()) {
        // stopped while it waited: the slot goes to the next in line
        passTransferSlot();
        co_return false;
    }
    co_return true;
}

// Resumes the first in line directly, so that task has run on, normally into its transfer, before
// this returns. If it was stopped while waiting it calls this again, and the slot travels down the
// line until someone takes it or the line is empty.
void DownloadManager::passTransferSlot()
{
    if (int(m_transferring.size()) >= transfersAtOnce() || m_slotLine.empty())
        return;
    const std::coroutine_handle<> next = m_slotLine.front();
    m_slotLine.pop_front();
    next.resume();
}

// Wraps one task so that its bookkeeping is undone however it ends. An exception is logged here
// and goes no further; otherwise the entry in `m_inFlight` would stay and take up room for good.
QCoro::Task<> DownloadManager::runSlot(DownloadTask task, QPointer<HttpCancelToken> token)
{
    QPointer<DownloadManager> self(this);
    const QString id = task.id;
    try {
        co_await runOne(std::move(task), token);
    } catch (const std::exception& e) {
        logError(QStringLiteral("下载任务出错: ") + QString::fromUtf8(e.what()));
    }
    if (token)
        token->deleteLater();
    if (!self)
        co_return;
    // Cleared only while the entry still belongs to this slot's token, so another slot's entry
    // under the same id is not removed.
    if (m_inFlight.value(id) == token) {
        m_inFlight.remove(id);
        m_claimedPaths.remove(id);
        m_lastProgressMs.remove(id);
    }
    wakeRunner();
}

// One task from its row to its file: find the song and its server, take over a file that is
// already there, claim a path, wait for a slot, transfer, record, rename. Everything before the
// slot is done while others transfer. An ending that is neither a stop nor a retry removes the row
// or stores a failure in it.
QCoro::Task<> DownloadManager::runOne(DownloadTask task, QPointer<HttpCancelToken> token)
{
    QPointer<DownloadManager> self(this);
    const std::optional<SongRow> song = co_await songById(task.id);
    if (!self)
        co_return;
    // A task without its song can never succeed, so the row is removed instead of being marked as
    // failed.
    if (!song) {
        logError(QStringLiteral("下载任务对应的歌曲不存在: ") + task.id);
        m_retries.remove(task.id);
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
    const QString path = uniqueDownloadPath(folder, task.title, task.suffix, m_claimedPaths.values());
    // Claimed with no wait since the path was chosen. Until the rename no file stands under this
    // name, so the claim is what keeps a second task with the same title from choosing it. runSlot
    // releases it.
    m_claimedPaths.insert(task.id, path);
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
    // The fetch writes sizes into this coroutine's own `task`. That holds because the fetch is
    // awaited here; spawned instead, it could outlive what it points to.
    fetch.task = &task;
    fetch.url = url;
    fetch.headers = authHeadersOf(*server);
    fetch.finalPath = path;
    fetch.cancelToken = token;
    // An untranscoded file is as long as the server said it is.
    fetch.expectedBytes = task.quality == AudioQuality::origin ? song->size : 0;
    fetch.timeouts = m_env.timeouts;
    fetch.clock = m_env.clock;
    fetch.onProgress = [this, self, &task] {
        if (self)
            postProgress(task, false);
    };
    if (!co_await takeTransferSlot(token) || !self)
        co_return;
    m_transferring.insert(task.id);
    task.status = DownloadStatus::downloading;
    postProgress(task, true);
    const DownloadFailure failure = co_await fetchDownload(std::move(fetch));
    if (!self)
        co_return;
    // Out of the set before the slot is passed on, or the count would still be full and nobody
    // would be resumed. Recording and renaming follow without holding a slot.
    m_transferring.remove(task.id);
    passTransferSlot();
    if (failure.failed()) {
        task.downloadUrl = storedUrlOf(QUrl(task.downloadUrl));
        // Stopped by a pause, a delete or a clear: the row keeps what that action wrote.
        if (!token || token->isCancelled() || failure.kind == DownloadFailureKind::cancelled)
            co_return;
        // With three delays, attempts 0, 1 and 2 each wait for the delay of that index and store
        // the next number. The fourth failure finds attempt 3, which is not below 3, and is stored
        // as final. Failures that are not transient go there at once.
        const Retry retry = m_retries.value(task.id);
        const QList<int>& delays = m_env.retryDelaysMs;
        if (failure.transient() && retry.attempt < delays.size()) {
            // tried again once its pause is over; the row stays pending and the others go on
            const int delay = delays[retry.attempt];
            logWarning(QStringLiteral("「%1」下载中断，%2 秒后第 %3 次重试").arg(task.title).arg(delay / 1000.0).arg(retry.attempt + 1));
            task.status = DownloadStatus::pending;
            task.downloadedBytes = 0;
            // the page says that it failed and will be tried again, and why
            task.failureKind = failure.kindName();
            task.failureDetail = failure.detail;
            task.retryWaiting = true;
            m_retries.insert(task.id, Retry{retry.attempt + 1, clock().now() + std::chrono::milliseconds(delay), task});
            postProgress(task, true);
            co_return;
        }
        m_retries.remove(task.id);
        co_await storeFailure(task, failure);
        co_return;
    }
    m_retries.remove(task.id);
    // The record first: a stop before the file is in place leaves a record the next start completes.
    co_await recordDownloadedFile(task.id, path);
    if (!self)
        co_return;
    if (!moveDownloadIntoPlace(path)) {
        // The record was written ahead of the rename, so it must be emptied again: an empty path
        // reads as not downloaded. The partial file is removed here because fetchDownload does
        // that only for its own failures.
        co_await recordDownloadedFile(task.id, QString());
        if (!self)
            co_return;
        QFile::remove(partialDownloadPath(path));
        co_await storeFailure(task, {DownloadFailureKind::storage, path});
        co_return;
    }
    co_await finishSong(task, *song, path, server);
}

// Looks for a file that makes the transfer unnecessary. The first case is a song recorded and
// present whose task row remained, for instance after a stop just before the row was removed. The
// second works only for original quality with a known size, as a transcoded file has no length to
// compare with.
QCoro::Task<std::optional<QString>> DownloadManager::fileLeftFor(const SongRow& song, const DownloadTask& task,
                                                                 const QString& folder)
{
    if (isSongDownloaded(song))
        co_return resolveCachedFilePath(*song.local->cachedFilePath);
    // A file that an older run put in place without recording it: taken only when nothing else
    // claims it and it is exactly as long as the server's file.
    if (task.quality != AudioQuality::origin || song.size <= 0)
        co_return std::nullopt;
    // Tries numbers 1 to 99 and ends at the first name with no file. If number 1 has another
    // length and number 2 does not exist, the answer is nothing, even if a number 3 is there.
    for (int number = 1; number < 100; ++number) {
        const QString candidate = numberedDownloadPath(folder, task.title, task.suffix, number);
        const QFileInfo file(candidate);
        if (candidate.isEmpty() || !file.exists())
            co_return std::nullopt;
        // The length is compared first, so the table is asked only about files that fit. Recording
        // the file at once keeps a later task from taking the same one.
        if (file.size() == song.size && !co_await isRecordedFile(candidate)) {
            co_await recordDownloadedFile(task.id, candidate);
            co_return candidate;
        }
    }
    co_return std::nullopt;
}

// Marks the task as failed for good, in the row and on the pages. The task is a copy, so the
// caller's stays unchanged and the data lives through the wait.
QCoro::Task<> DownloadManager::storeFailure(DownloadTask task, DownloadFailure failure)
{
    QPointer<DownloadManager> self(this);
    task.status = DownloadStatus::failed;
    task.failureKind = failure.kindName();
    task.failureDetail = failure.detail;
    logError(QStringLiteral("下载失败「") + task.title + QStringLiteral("」：") + failure.logText());
    postProgress(task, true);
    co_await updateDownloadTask(task);
    // the page shows the row as failed, with its reason and its retry
    if (self)
        announce();
}

// The steps shared by a fresh file and one taken over. `task` and `path` are references, so
// callers must await this and not spawn it. The row is removed only after the file was recorded; a
// stop before that leaves a task which the next run settles through fileLeftFor without a
// transfer.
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
    // Only noted here. The lists are told when the queue runs empty or is reset, not after each
    // song.
    m_songsDownloaded = true;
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

// Lyrics are looked up one after another, apart from the download slots, so a slow search holds up
// no transfer. A song already waiting is not added twice.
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
    // Set before the first wait, so a queueLyric call during a lookup only adds to the line and
    // starts no second loop.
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
            // Counts as saved only when the store reports that it wrote the text.
            if (!lyric.isEmpty() && co_await saveLyricIfNone(key, lyric) && self)
                m_lyricsSaved = true;
        } catch (const std::exception& e) {
            logError(QStringLiteral("搜索歌词失败: ") + QString::fromUtf8(e.what()));
        }
    }
    if (!self)
        co_return;
    m_lyricRunning = false;
    // the lists learn of the saved lyrics once, when the lookups are done
    if (std::exchange(m_lyricsSaved, false))
        appEventBus().fire(SongListChangedEvent{});
}

// Runs the configured rules one after another. A rule that fails is logged and yields nothing, and
// the next ones still run. Queueing is spawned, so the search for the next rule does not wait for
// the inserts of the last.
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

QCoro::Task<> DownloadManager::toggleDownloadTask(DownloadTask task)
{
    if (isActiveDownload(task.status)) {
        // The row is paused before the transfer is cancelled. The other way round, the ending slot
        // would wake the runner while the row still reads as waiting, and the download would start
        // afresh.
        co_await pauseDownloadTasks(task.id);
        stopTask(task.id);
    } else {
        co_await resumeDownloadTasks(task.id);
    }
    co_await refreshDownloadQueue();
}

QCoro::Task<> DownloadManager::deleteDownloadTask(DownloadTask task)
{
    // Removed first for the same reason as in a pause: once the slot ends, the runner must not
    // find the row.
    co_await removeDownloadTask(task.id);
    stopTask(task.id);
    co_await refreshDownloadQueue();
}

// Deletes the given tasks only. False means that the list was empty and nothing was done.
QCoro::Task<bool> DownloadManager::clearDownloadTasks(QList<DownloadTask> pageTasks)
{
    if (pageTasks.isEmpty())
        co_return false;
    QStringList ids;
    ids.reserve(pageTasks.size());
    for (const DownloadTask& task : std::as_const(pageTasks))
        ids << task.id;
    co_await deleteDownloadTasks(ids);
    for (const QString& id : std::as_const(ids))
        stopTask(id);
    co_await refreshDownloadQueue();
    co_return true;
}

// The page's tasks only decide the direction: one active task among them means pause, none means
// resume. What follows is not limited to them, as the calls name no id and the reset cancels every
// transfer.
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
