#pragma once

#include "base/clock.h"
#include "base/event_bus.h"
#include "database/song_row.h"
#include "player/mpv/media_item.h"
#include "player/repeating_timer.h"
#include "player/throttler.h"
#include "settings/server_enums.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace velorin {

class PlayerService;
struct QueueItem;

// Stops a next-song copy in progress; `cancelled` also marks a finished one.
struct PreCacheToken {
    bool cancelled = false;
    std::function<void()> abort;
    void cancel()
    {
        cancelled = true;
        if (auto stop = std::exchange(abort, {}))
            stop();
    }
};

// Where the tracker reads and reports. Every hook left empty takes the program's own source.
struct PlaybackTrackerEnvironment {
    // The play report to the current server (item id, play start); none: no current server.
    std::function<std::optional<QCoro::Task<>>(QString itemId, qint64 startedAtMs)> scrobble;
    std::function<QCoro::Task<std::optional<SongRow>>(QString rowKey)> songById;
    std::function<QCoro::Task<>(SongRow row)> updateSongRow;
    std::function<QString(const QueueItem&)> streamUrl;
    std::function<HttpHeaders(const QueueItem&)> requestHeaders;
    std::function<QString(const QueueItem&)> cachedAudioPath;
    std::function<bool()> loopMode;
    std::function<bool()> saveWhenStreaming;
    std::function<QString()> songsFolder;   // the audio cache's "songs" folder
    std::function<QString(const QString& path)> readLyrics;   // lyric text from a file's tags
    const Clock* clock = nullptr;
    RepeatingTimerFactory timers;
    EventBus* bus = nullptr;
};

// Watches playback from the side: reports a play once a quarter of the song has played, and
// copies the next song into the audio cache once the current song's own file is complete. The
// server hears nothing of the songs that come next: asking ahead for a transcoded stream (a
// HEAD) starts a transcoder on some servers that then runs on with no reader.
class PlaybackTracker : public QObject {
    Q_OBJECT
public:
    explicit PlaybackTracker(PlayerService& player, PlaybackTrackerEnvironment env = {}, QObject* parent = nullptr);
    ~PlaybackTracker() override;

    // The 1 s tick (public for tests that drive it).
    void tick();

    struct PreCache {
        QString file;
        std::shared_ptr<PreCacheToken> token;
    };
    const QHash<QString, PreCache>& preCaches() const { return m_preCaches; }
    std::optional<QString> songId() const { return m_songId; }
    int quarterCount() const { return m_quarterCount; }

    QCoro::Task<> copyNextSong(QString songId);

private:
    void onPlaying(bool playing);
    void onItemChanged(const std::optional<QueueItem>& item);
    void startTracking(const std::optional<QString>& id, const char* mark);
    void cleanUp();
    QCoro::Task<> playReport();
    void deleteLeftovers();

    PlayerService& m_player;
    PlaybackTrackerEnvironment m_env;
    bool m_completedSeen = false;
    std::optional<QDateTime> m_startTime;
    std::optional<QString> m_songId;
    int m_quarterCount = 1;
    QHash<QString, PreCache> m_preCaches;
    Throttler m_itemChangeThrottle;
    std::unique_ptr<RepeatingTimer> m_timer;
    std::unique_ptr<QNetworkAccessManager> m_http;
    Subscription m_streamCompleted;
};

// The program's one tracker, made by the player start-up.
void createPlaybackTracker(PlayerService& player);

} // namespace velorin
