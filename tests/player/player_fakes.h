/*
 * Replaces the player's settings, queue, output and periodic timers with versions a test controls
 * by hand, so no sound or real time is involved. Settings and queue are public fields that the
 * test writes and the player code reads through the virtual calls. The backend counts or lists
 * some of the calls it gets, and passes on events the test makes up. Timers come from a factory,
 * and each shares a state with the test, which runs the callback itself and can see when the timer
 * was dropped.
 */
#pragma once

#include "player/playback_settings.h"
#include "player/player_backend.h"
#include "player/queue_control.h"
#include "player/repeating_timer.h"

#include <memory>
#include <vector>

namespace velorin::test {

// The title is built from the id, so song "b" is called "title b"; tests compare against that
// text.
inline QueueItem song(const QString& id, double albumGain = 0.0, double trackGain = 0.0)
{
    QueueItem item;
    item.id = id;
    item.title = QStringLiteral("title ") + id;
    item.suffix = QStringLiteral("mp3");
    item.albumGain = albumGain;
    item.trackGain = trackGain;
    return item;
}

class FakeSettings : public PlaybackSettings {
public:
    double volume() const override { return volumeValue; }
    ReplayGainChoice replayGain() const override { return gain; }
    bool stopWhenSongFinished() const override { return stopWhenFinished; }

    double volumeValue = 1.0;
    ReplayGainChoice gain;
    bool stopWhenFinished = false;
};

class FakeQueueControl : public QueueControl {
public:
    // Points into `held`, so the pointer is good only until the test resets `held`. Null stands
    // for no queue.
    const PlayQueue* queue() const override { return held ? &*held : nullptr; }
    // Counts the request and answers false without moving the current position in `held`.
    QCoro::Task<bool> skipToNext() override
    {
        ++skips;
        co_return false;
    }

    std::optional<PlayQueue> held;
    int skips = 0;
};

// Records what the service asks of it; tests post its events through `emitEvent`.
class OutputFakeBackend : public PlayerBackend {
public:
    OutputFakeBackend(QueueControl& controller, const PlaybackSettings& settings, QList<OutputDevice> devices = {})
        : PlayerBackend(controller, settings), devices(std::move(devices)) {}

    // Leaves `playing` as it is, while pause clears it; a test that needs isPlaying to be true
    // sets the field.
    QCoro::Task<> play() override
    {
        ++plays;
        co_return;
    }
    QCoro::Task<> pause() override
    {
        ++pauses;
        playing = false;
        co_return;
    }
    QCoro::Task<> togglePlayPause() override { co_return; }
    QCoro::Task<> seek(std::chrono::milliseconds) override { co_return; }
    QCoro::Task<> fadeOut(bool) override { co_return; }
    QCoro::Task<> stop() override { co_return; }
    QCoro::Task<> syncToQueue() override { co_return; }
    void setRate(double) override {}
    // Keeps the values in call order, so a test can check a whole run of volume changes and not
    // just the last.
    void setVolume(double v) override { volumes << v; }
    void setAudioDevice(const AudioDevice&) override {}
    QList<OutputDevice> playableDevices() const override { return devices; }
    std::chrono::milliseconds position() const override { return {}; }
    std::chrono::milliseconds duration() const override { return {}; }
    bool isPlaying() const override { return playing; }

    void emitEvent(const PlayerEvent& e) { post(e); }

    QList<OutputDevice> devices;
    QList<double> volumes;
    bool playing = false;
    int plays = 0;
    int pauses = 0;
};

// Periodic timers that tick only when the test says so.
class ManualTimers {
public:
    // Owned jointly by the handle and `started`, so the test can still read it after the handle
    // has been destroyed.
    struct State {
        std::chrono::milliseconds interval{0};
        std::function<void()> tick;
        bool alive = true;
    };

    // The returned function captures this object, so the ManualTimers must stay in place for as
    // long as the factory may be called.
    RepeatingTimerFactory factory()
    {
        return [this](std::chrono::milliseconds interval, std::function<void()> tick) -> std::unique_ptr<RepeatingTimer> {
            auto state = std::make_shared<State>(State{interval, std::move(tick), true});
            started.push_back(state);
            return std::make_unique<Handle>(state);
        };
    }

    // Ticks the newest live timer; answers false when none runs.
    bool fire()
    {
        if (started.empty() || !started.back()->alive)
            return false;
        auto tick = started.back()->tick;   // the handle may die during the tick
        tick();
        return true;
    }

    bool running() const { return !started.empty() && started.back()->alive; }

    // Entries stay here after their handle dies: the size is the number of timers ever started,
    // and the last entry is the newest.
    std::vector<std::shared_ptr<State>> started;

private:
    class Handle : public RepeatingTimer {
    public:
        explicit Handle(std::shared_ptr<State> s) : m_state(std::move(s)) {}
        // Destroying the handle is how a timer is stopped; there is no separate stop call.
        ~Handle() override { m_state->alive = false; }

    private:
        std::shared_ptr<State> m_state;
    };
};

} // namespace velorin::test
