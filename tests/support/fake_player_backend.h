/*
 * A player backend and a settings object with fixed, predictable answers for tests. The commands
 * log to `calls`, while the queries return public fields that the test can also set directly.
 * Changing those fields posts no event here; a test passes one to the base class through report().
 */
#pragma once

#include "player/player_backend.h"
#include "player/playback_settings.h"

#include <QStringList>

namespace velorin::test {

class QueueSettings : public PlaybackSettings {
public:
    double volume() const override { return 1.0; }
    ReplayGainChoice replayGain() const override { return {}; }
    bool stopWhenSongFinished() const override { return false; }
};

// Records what the controller asks of it, in order; the test sets its position and state.
class FakeBackend : public PlayerBackend {
public:
    FakeBackend(QueueControl& controller, const PlaybackSettings& settings) : PlayerBackend(controller, settings) {}

    QCoro::Task<> play() override;
    QCoro::Task<> pause() override;
    QCoro::Task<> togglePlayPause() override;
    QCoro::Task<> seek(std::chrono::milliseconds position) override;
    QCoro::Task<> fadeOut(bool fadeWhenPlaying) override;
    QCoro::Task<> stop() override;
    QCoro::Task<> syncToQueue() override;
    // These setters drop their argument and add nothing to `calls`, so a test cannot observe them
    // there.
    void setRate(double) override {}
    void setVolume(double) override {}
    void setAudioDevice(const AudioDevice&) override {}
    QList<OutputDevice> playableDevices() const override { return {}; }
    std::chrono::milliseconds position() const override { return positionValue; }
    std::chrono::milliseconds duration() const override { return durationValue; }
    bool isPlaying() const override { return playing; }

    // Posts a playing-state change as libmpv would.
    void report(const PlayerEvent& e) { post(e); }

    QStringList calls;
    std::chrono::milliseconds positionValue{0};
    // No command changes this; it stays zero until the test sets it.
    std::chrono::milliseconds durationValue{0};
    bool playing = false;
};

} // namespace velorin::test
