#pragma once

#include "player/repeating_timer.h"

#include <chrono>
#include <memory>
#include <optional>

namespace velorin {

// Logs a volume the desktop sets once it stops changing: a drag on a panel's slider sends a
// change every few milliseconds, and the log wants where it ended, not each step.
class SettledVolumeLog {
public:
    static constexpr std::chrono::milliseconds kSettle{500};

    explicit SettledVolumeLog(RepeatingTimerFactory timers = qtRepeatingTimers());
    ~SettledVolumeLog();

    // Each change starts the wait anew; the last value is logged when it ends.
    void changed(double volume);

private:
    void settle();

    RepeatingTimerFactory m_timers;
    std::unique_ptr<RepeatingTimer> m_wait;
    std::optional<double> m_pending;
};

} // namespace velorin
