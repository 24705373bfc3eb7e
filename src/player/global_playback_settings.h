#pragma once

#include "player/play_queue.h"
#include "player/playback_settings.h"

namespace velorin {

// Reads the player and replay-gain records of the settings holder at each call.
class GlobalPlaybackSettings : public PlaybackSettings {
public:
    double volume() const override;
    ReplayGainChoice replayGain() const override;
    bool stopWhenSongFinished() const override;
};

// The offline test of the queue walks: empty while offline mode is off, else whether the item's
// local audio file exists.
OfflineAvailability offlineAvailability();

} // namespace velorin
