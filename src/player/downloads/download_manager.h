#pragma once

#include "database/download_task_store.h"
#include "database/song_row.h"
#include "player/downloads/download_failure.h"
#include "player/downloads/download_fetch.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>

#include <chrono>
#include <coroutine>
#include <deque>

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
    // Least time between two progress events of one task.
    int progressIntervalMs = 100;
    DownloadTimeouts timeouts;
    // How many songs download at the same time.
    int parallelDownloads = 4;
    // The pauses before each further try of a download that failed on the way (a stall, a cut, a
    // busy server); after the last the task fails. The other songs go on meanwhile.
    QList<int> retryDelaysMs{5000, 20000, 60000};
    // What time-outs and pauses are measured on; the system's steady clock when none.
    const SteadyClock* clock = nullptr;
};

// The download queue: rows of download_task taken by one runner, a few songs at a time, each
// song's audio written into the download folder and recorded on its local_song row. A song
// whose transfer broke on the way is tried again later while the others go on. Pages that list
// songs are told once a batch has ended, not after every song.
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
    // Cancels the running transfers and lets the next refresh start the runner again.
    void resetDownloadQueue();

    // The download page's actions; each ends with a refresh. Pausing or deleting a task whose
    // song is downloading stops its transfer; the others go on.
    QCoro::Task<> toggleDownloadTask(DownloadTask task);
    QCoro::Task<> deleteDownloadTask(DownloadTask task);
    // Removes the tasks the page shows, whichever server their songs belong to. Answers false
    // when there was nothing to do.
    QCoro::Task<bool> clearDownloadTasks(QList<DownloadTask> pageTasks);
    QCoro::Task<bool> toggleAllDownloadTasks(QList<DownloadTask> pageTasks);

    // Resolves when the runner has nothing more to do (tests and shutdown).
    QCoro::Task<> runNextDownload();

    // The tasks whose songs are being transferred now.
    QStringList downloadingTaskIds() const { return m_transferring.values(); }
    // The tasks that failed on the way and wait for their next try, as their last progress
    // event told it (pending, retryWaiting, with why they failed).
    QList<DownloadTask> waitingRetries() const;
    // Songs whose lyric is still to be looked for.
    int lyricsWaiting() const { return int(m_lyricQueue.size()) + (m_lyricRunning ? 1 : 0); }

signals:
    void taskCountChanged();
    void runningChanged();
    void taskProgress(const velorin::DownloadTask& task);
    // A transfer ended, a retry fell due or rows came: the runner looks at the queue again.
    void queueMoved();

private:
    // A task tried again later: its next try and when it is due on the environment's clock.
    struct Retry {
        int attempt = 0;
        std::chrono::milliseconds due{0};
        DownloadTask waiting;   // the event that told it
    };

    void setTaskCount(qint64 count);
    void setRunning(bool running);
    void announce();
    void refreshAfterQueueing();
    void postProgress(const DownloadTask& task, bool force);
    void wakeRunner();
    int transfersAtOnce() const;
    // Waits while the set number of transfers run; false when the task was stopped meanwhile.
    QCoro::Task<bool> takeTransferSlot(QPointer<HttpCancelToken> token);
    // A slot is free: the first task in line for one takes it.
    void passTransferSlot();
    const SteadyClock& clock() const;
    // The list pages learn of the songs this batch downloaded.
    void tellSongLists();
    // Stops the transfer of this task and forgets its retry.
    void stopTask(const QString& taskId);
    QCoro::Task<> runSlot(DownloadTask task, QPointer<HttpCancelToken> token);
    QCoro::Task<> runOne(DownloadTask task, QPointer<HttpCancelToken> token);
    // A file a stopped run left complete for this song: recorded and in place, or in place with
    // the song's exact size and recorded for no song. Answers its path.
    QCoro::Task<std::optional<QString>> fileLeftFor(const SongRow& song, const DownloadTask& task, const QString& folder);
    // Writes the task back as failed with why, and lets the page show it.
    QCoro::Task<> storeFailure(DownloadTask task, DownloadFailure failure);
    QCoro::Task<> finishSong(const DownloadTask& task, SongRow song, const QString& path,
                             std::shared_ptr<MusicService> server);
    void queueLyric(const QString& songKey);
    QCoro::Task<> runLyrics();

    DownloadEnvironment m_env;
    bool m_running = false;
    int m_taskCount = 0;
    QHash<QString, qint64> m_lastProgressMs;
    // Which runner owns the queue: a reset or a new start moves it on, and older runners stop.
    quint64 m_runner = 0;
    // Counts the runner's wake-ups, so that one that came while it read the table is not lost.
    quint64 m_moves = 0;
    // The tasks the runner took, from their preparation to their record; and of them those
    // whose transfer runs.
    QHash<QString, QPointer<HttpCancelToken>> m_inFlight;
    QSet<QString> m_transferring;
    std::deque<std::coroutine_handle<>> m_slotLine;
    QHash<QString, Retry> m_retries;
    // The files the running downloads write, by task: a second song of the same title takes the next name.
    QHash<QString, QString> m_claimedPaths;
    bool m_songsDownloaded = false;
    QStringList m_lyricQueue;
    bool m_lyricRunning = false;
    bool m_lyricsSaved = false;
};

// true when the song's local row points at a file that exists.
bool isSongDownloaded(const SongRow& song);

} // namespace velorin
