/*
 * Reads the standard library's monotonic clock in whole milliseconds and shares one instance
 * across the process.
 */
#include "base/steady_clock.h"

namespace velorin {

std::chrono::milliseconds SteadyClock::now() const
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch());
}

const SteadyClock& SteadyClock::system()
{
    static const SteadyClock clock;
    return clock;
}

} // namespace velorin
