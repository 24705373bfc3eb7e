#include "player/throttler.h"

namespace velorin {

bool Throttler::busy() const
{
    if (!m_busySinceMs)
        return false;
    const qint64 elapsed = m_clock.nowMs() - *m_busySinceMs;
    // A clock set back must not hold the gate shut until it catches up.
    return elapsed >= 0 && elapsed < m_period.count();
}

bool Throttler::throttle(const std::function<void()>& callback)
{
    if (busy())
        return false;
    m_busySinceMs = m_clock.nowMs();
    callback();
    return true;
}

} // namespace velorin
