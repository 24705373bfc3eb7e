#pragma once

#include "base/clock.h"

#include <chrono>
#include <functional>
#include <optional>

namespace velorin {

// Runs a callback at once and ignores further calls until the period has passed.
class Throttler {
public:
    explicit Throttler(std::chrono::milliseconds period, const Clock& clock = Clock::system())
        : m_period(period), m_clock(clock) {}

    // Answers whether the callback ran.
    bool throttle(const std::function<void()>& callback);
    bool busy() const;

private:
    std::chrono::milliseconds m_period;
    const Clock& m_clock;
    std::optional<qint64> m_busySinceMs;
};

} // namespace velorin
