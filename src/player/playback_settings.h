#pragma once

namespace velorin {

// The replay-gain choices of the replay-gain settings record.
struct ReplayGainChoice {
    bool enable = false;
    bool preferAlbumGain = true;
    double preAmplification = 0.0;   // decibels
};

// The settings values playback reads at each use. The shell installs one that reads the
// settings holder, so a change applies at the next read.
class PlaybackSettings {
public:
    virtual ~PlaybackSettings() = default;
    virtual double volume() const = 0;               // player volume, 0 to 1
    virtual ReplayGainChoice replayGain() const = 0;
    virtual bool stopWhenSongFinished() const = 0;
};

} // namespace velorin
