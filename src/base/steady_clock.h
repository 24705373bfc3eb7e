#pragma once

#include <chrono>

namespace velorin {

// Monotonic time for code that measures how long something has run; tests pass a
// ManualSteadyClock to move time by hand.
class SteadyClock {
public:
    virtual ~SteadyClock() = default;
    // Time since a fixed, arbitrary origin; it never goes back.
    virtual std::chrono::milliseconds now() const;

    static const SteadyClock& system();
};

// A steady clock that stands still until a test advances it.
class ManualSteadyClock : public SteadyClock {
public:
    std::chrono::milliseconds now() const override { return m_now; }
    void advance(std::chrono::milliseconds by) { m_now += by; }

private:
    std::chrono::milliseconds m_now{0};
};

} // namespace velorin
