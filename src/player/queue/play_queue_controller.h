#pragma once

#include "base/event_bus.h"
#include "database/song_row.h"
#include "model/lyrics_info.h"
#include "player/player_backend.h"
#include "player/queue/cover_lookup.h"
#include "player/queue/queue_persistence.h"
#include "player/queue_control.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

namespace velorin {

class PlayerService;

// Owns the one play queue and carries out every change of what plays. After each change it
// announces the ordered items (`queue` events) and the current item (`audioInfo` events);
// a song that becomes current is loaded afresh from the database, with its cover and lyric.
class PlayQueueController : public QueueControl {
    Q_OBJECT
public:
    // The neighbours the controller calls. Every hook may be empty: no back-end, no cover,
    // no lyric search, no playing page; the defaults read the program's settings and state.
    struct Hooks {
        std::function<PlayerBackend*()> activePlayer;
        ResolveCover resolveCover;
        LookOfCover lookOfCover;
        std::function<QCoro::Task<QList<LyricsInfo>>(SongRow)> searchLyrics;
        std::function<void()> openPlayingPage;          // fullScreenPlayerOpen = true
        std::function<QCoro::Task<>()> trimSongCache;   // default: the audio cache's trim
        std::function<bool()> loopMode;                 // default: play_mode_settings.loopMode
        std::function<OfflineAvailability()> offline;   // default: offlineAvailability()
        std::function<bool()> networkUsable;            // default: isNetworkUsable()
    };

    explicit PlayQueueController(Hooks hooks = {}, QObject* parent = nullptr);
    ~PlayQueueController() override;

    const PlayQueue* queue() const override { return m_queue ? &*m_queue : nullptr; }
    PlayQueue* mutableQueue() { return m_queue ? &*m_queue : nullptr; }
    const std::optional<QueueItem>& lastAnnouncedItem() const { return m_lastAnnouncedItem; }
    QueuePersistence& persistence() { return *m_persistence; }
    PlayerBackend* activePlayer() const;

    // Starts a new queue: the chosen song first, position 0, the play order of its mode.
    QCoro::Task<> playPlayQueue(PlayQueue queue);
    // Loads, decorates and announces the current song; an override item replaces it as it is.
    QCoro::Task<> playCurrent(std::optional<QueueItem> overrideItem = std::nullopt);
    QCoro::Task<bool> skipToNext() override;
    QCoro::Task<> skipToPrevious();
    QCoro::Task<> skipToPreviousAndResume();
    QCoro::Task<> playAt(int index);
    QCoro::Task<> playSongById(QString id);
    QCoro::Task<> removeFromQueue(int index);
    // Appends the item to the songs and puts it at `position` of the play order; the current
    // position stays (callers insert after it).
    void insertIntoQueue(int position, const QueueItem& item);
    // Moves the song at play-order position `from` to `to`; the current song stays current.
    void moveInQueue(int from, int to);
    void changePlayMode(std::optional<PlayMode> mode = std::nullopt, bool cycle = true);
    void clearQueue();
    bool isSameQueueAndSong(const PlayQueue& queue) const;

    // The start-up restore: the saved queue with its songs from the database becomes the queue
    // and its current song is announced. Answers whether a queue was restored.
    QCoro::Task<bool> restoreSavedQueue();

    // playCurrent runs that have not finished yet (several may overlap).
    int runningAnnouncements() const { return m_runningAnnouncements; }

private:
    // Keeps the long-audio progress and fades out before another song takes over; answers
    // false when the controller went away meanwhile.
    QCoro::Task<bool> leaveCurrentSong(QPointer<PlayerBackend> player);
    QCoro::Task<bool> skip(bool forward);
    QCoro::Task<> announce(std::optional<QueueItem> overrideItem);
    QCoro::Task<> decorate(SongRow row, QString id);
    QCoro::Task<std::optional<CoverResult>> findCover(CoverLookup lookup);
    QCoro::Task<> prefetchCover(CoverLookup lookup);
    QCoro::Task<> lyricStep(SongRow row, QString id);
    QCoro::Task<> onSongCached(QString songId, QString lyric);
    void onLibraryItemChanged(const SongRow& row);
    void onResumed();
    void startPlayCurrent(std::optional<QueueItem> overrideItem = std::nullopt);
    // The current item while it still has `id`.
    QueueItem* currentWithId(const QString& id);
    std::optional<int> nextPosition() const;
    std::optional<int> previousPosition() const;
    void postQueue();
    void postCurrent();

    Hooks m_hooks;
    std::optional<PlayQueue> m_queue;
    std::optional<QueueItem> m_lastAnnouncedItem;
    std::unique_ptr<QueuePersistence> m_persistence;
    QTimer m_cacheTrimDebounce;
    int m_runningAnnouncements = 0;
    Subscription m_lifecycle;
    Subscription m_itemChanged;
    Subscription m_songCached;
};

// Creates the controller for `service` (its activePlayer is the service's), hands it over,
// and joins the queue saving: the settings holder's savePlayQueue, the service's save hook on
// every playing-state change, and a direct save when the application is about to quit.
PlayQueueController& installPlayQueueController(PlayerService& service, PlayQueueController::Hooks hooks = {});

} // namespace velorin
