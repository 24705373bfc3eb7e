#pragma once

#include "base/clock.h"
#include "player/repeating_timer.h"

#include <QDateTime>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace velorin {

// Stops playback at a chosen time: at once, or at the end of the playing song when the player
// asks to wait for it. Every visible change posts SleepTimerTickEvent on the app event bus.
class SleepTimer {
public:
    struct Hooks {
        // True when the stop should wait for the song's end (the setting is on and a song plays).
        std::function<bool()> waitForSongEnd;
        // The player's stop step; it clears stopAfterSong itself.
        std::function<void()> stop;
    };

    SleepTimer(const Clock& clock, RepeatingTimerFactory timers, Hooks hooks);

    void start(std::chrono::milliseconds duration);
    // Leaves stopAfterSong as it is.
    void cancel();
    // Run once a second while running.
    void sleepTimerTick();

    bool running() const { return bool(m_timer); }
    std::optional<QDateTime> endTime() const { return m_endTime; }
    bool stopAfterSong() const { return m_stopAfterSong; }
    void setStopAfterSong(bool value) { m_stopAfterSong = value; }

private:
    const Clock& m_clock;
    RepeatingTimerFactory m_timers;
    Hooks m_hooks;
    std::unique_ptr<RepeatingTimer> m_timer;
    std::optional<QDateTime> m_endTime;
    bool m_stopAfterSong = false;
};

} // namespace velorin
