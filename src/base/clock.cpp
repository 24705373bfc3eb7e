/*
 * Creates the shared clock on first use and returns it thereafter.
 */
#include "base/clock.h"

namespace velorin {

Clock& Clock::system()
{
    static Clock clock;
    return clock;
}

} // namespace velorin
