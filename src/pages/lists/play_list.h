#pragma once

#include "pages/lists/song_list_controller.h"
#include "player/play_queue.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace velorin {

// What playing a list reads and calls around it; the defaults are the program's own.
struct PlayListHooks {
    std::function<bool()> excludeLongAudio;          // player_settings.excludeLongAudio
    std::function<int()> longAudioMinutes;           // player_settings.longAudioMinDuration
    std::function<QCoro::Task<>()> trimAudioCache;   // the audio cache's size limit
    std::function<bool()> needsMobilePrompt;         // mobile network and streaming there not allowed
    std::function<QCoro::Task<bool>()> askMobilePlayback;
    std::function<void(bool shown)> loadingOverlay;  // true: show, false: hide
    std::function<QCoro::Task<>(QList<SongRow>)> storeLocalSongs;
    std::function<void(PlayQueue)> startQueue;
    std::function<void(QList<SongRow>&)> shuffle;

    static PlayListHooks programDefaults();
};

// The most songs one queue holds.
inline constexpr int kMaxQueueSongs = 500;

// The queue of a list: at most 500 songs around the chosen one (a row index; none: the first
// song). With more pages it first reads the whole list (up to 500, or a random 500 for shuffle).
// A folder list's row index counts its sub-folders; the song index skips them.
QCoro::Task<std::optional<PlayQueue>> buildPlayQueue(SongListController& controller, bool allPages,
    std::optional<int> rowIndex, PageInfo pageInfo, PlayMode playMode, QString queueId,
    const PlayListHooks& hooks = PlayListHooks::programDefaults());

// Plays the list from the row (none: from the first song), asking first on a mobile network.
QCoro::Task<> playListFrom(SongListController& controller, std::optional<int> rowIndex = std::nullopt,
                           PlayListHooks hooks = PlayListHooks::programDefaults());

// Hands the queue to the player (a start within 500 ms of the last one is dropped), or tells
// that the player is not ready yet.
void startQueue(PlayQueue queue);

} // namespace velorin
