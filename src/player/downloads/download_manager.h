#pragma once

#include "database/download_task_store.h"
#include "database/song_row.h"
#include "player/downloads/download_failure.h"
#include "player/downloads/download_fetch.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

namespace velorin {

class HttpCancelToken;
class MusicService;
class SteadyClock;

// What the download runner reads and calls around it; empty hooks take the program's own.
struct DownloadEnvironment {
    std::function<std::shared_ptr<MusicService>()> currentServer;
    // The client of the server a song belongs to; null when that server is no longer configured.
    std::function<std::shared_ptr<MusicService>(const SongRow&)> serverOf;
    std::function<bool()> networkUsable;
    // The last known connection is a mobile one (automatic downloads wait for another).
    std::function<bool()> onMobileNetwork;
    // The first found lyric text of a song without one; empty: none. Looked for beside the
    // queue, one song at a time: a download never waits for it.
    std::function<QCoro::Task<QString>(SongRow)> findLyric;
    // Puts the song's cover into the image cache; never fails the download. Set by the app layer.
    std::function<void(SongRow, std::shared_ptr<MusicService>)> prefetchCover;
    // The song of this row key finished downloading to `path`: the player takes the file when
    // the song is the one in play.
    std::function<void(QString songKey, QString path)> songDownloaded;
    // The songs of one automatic-download rule ("starred_music", "frequently_song" or a source key).
    std::function<QCoro::Task<QList<SongRow>>(QString rule, std::shared_ptr<MusicService>)> autoDownloadSongs;
    int probeIntervalMs = 1000;
    // Least time between two progress events of one task.
    int progressIntervalMs = 100;
    DownloadTimeouts timeouts;
    // The pauses before each further try of a download that failed on the way (a stall, a cut, a
    // busy server); after the last the task fails.
    QList<int> retryDelaysMs{5000, 20000, 60000};
    // What time-outs and pauses are measured on; the system's steady clock when none.
    const SteadyClock* clock = nullptr;
};

// The download queue: rows of download_task taken one at a time by one runner, each song's
// audio written into the download folder and recorded on its local_song row.
class DownloadManager : public QObject {
    Q_OBJECT
    Q_PROPERTY(int taskCount READ taskCount NOTIFY taskCountChanged)
    Q_PROPERTY(bool running READ running NOTIFY runningChanged)
public:
    explicit DownloadManager(DownloadEnvironment environment = {}, QObject* parent = nullptr);
    ~DownloadManager() override;

    // The program's queue.
    static DownloadManager& instance();
    DownloadEnvironment& environment() { return m_env; }

    int taskCount() const { return m_taskCount; }
    bool running() const { return m_running; }

    // Songs not downloaded yet become pending rows (a song already queued keeps its row).
    // Answers how many songs were handed to the table.
    QCoro::Task<int> queueSongDownloads(QList<SongRow> songs, AudioQuality quality);
    // The same for the songs of these row keys (a whole list selected), read on the database's thread.
    QCoro::Task<int> queueSongKeyDownloads(QStringList songKeys, AudioQuality quality);
    // Counts the rows, announces the queue and starts the runner when rows wait.
    QCoro::Task<qint64> refreshDownloadQueue();
    // Queues the songs of the automatic-download rules of the settings.
    QCoro::Task<> autoDownloadSongs();
    // Cancels the running transfer and lets the next refresh start the runner again.
    void resetDownloadQueue();

    // The download page's actions; each ends with a refresh. `shownRunningId` is the task the
    // page shows as downloading: pausing or deleting it stops its transfer.
    QCoro::Task<> toggleDownloadTask(DownloadTask task, bool isShownRunning);
    QCoro::Task<> deleteDownloadTask(DownloadTask task, bool isShownRunning);
    // Answers false when there was nothing to do (no task, or no server for clearing).
    QCoro::Task<bool> clearDownloadTasks(bool pageHasTasks);
    QCoro::Task<bool> toggleAllDownloadTasks(QList<DownloadTask> pageTasks);

    // Resolves when the runner has nothing more to do (tests and shutdown).
    QCoro::Task<> runNextDownload();

    // Why the task last failed in this run of the program; none when it did not.
    DownloadFailure failureOf(const QString& taskId) const { return m_failures.value(taskId); }
    // Songs whose lyric is still to be looked for.
    int lyricsWaiting() const { return int(m_lyricQueue.size()) + (m_lyricRunning ? 1 : 0); }

signals:
    void taskCountChanged();
    void runningChanged();
    void taskProgress(const velorin::DownloadTask& task);

private:
    void setTaskCount(qint64 count);
    void setRunning(bool running);
    void announce();
    void refreshAfterQueueing();
    void postProgress(const DownloadTask& task, bool force);
    QCoro::Task<> runOne(DownloadTask task);
    // Tries the transfer again after a failure on the way, as often as the environment says.
    QCoro::Task<DownloadFailure> fetchWithRetries(DownloadFetch fetch);
    // A pause on the environment's clock; false when the queue was reset meanwhile.
    QCoro::Task<bool> waitOnClock(int ms, QPointer<HttpCancelToken> token);
    // A file a stopped run left complete for this song: recorded and in place, or in place with
    // the song's exact size and recorded for no song. Answers its path.
    QCoro::Task<std::optional<QString>> fileLeftFor(const SongRow& song, const DownloadTask& task, const QString& folder);
    // Writes the task back as failed, keeps why, and lets the page show it.
    QCoro::Task<> storeFailure(DownloadTask task, DownloadFailure failure);
    QCoro::Task<> finishSong(const DownloadTask& task, SongRow song, const QString& path,
                             std::shared_ptr<MusicService> server);
    void queueLyric(const QString& songKey);
    QCoro::Task<> runLyrics();

    DownloadEnvironment m_env;
    bool m_running = false;
    int m_taskCount = 0;
    QPointer<HttpCancelToken> m_cancelToken;
    qint64 m_lastProgressMs = 0;
    // Which runner owns the queue: a reset or a new start moves it on, and older runners stop.
    quint64 m_runner = 0;
    QHash<QString, DownloadFailure> m_failures;
    QStringList m_lyricQueue;
    bool m_lyricRunning = false;
};

// true when the song's local row points at a file that exists.
bool isSongDownloaded(const SongRow& song);

} // namespace velorin
