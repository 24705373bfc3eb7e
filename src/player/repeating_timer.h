#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace velorin {

// A running periodic timer; destroying the handle stops it (also from inside its own tick).
class RepeatingTimer {
public:
    virtual ~RepeatingTimer() = default;
};

// Starts a periodic timer on the event loop. Code that counts time takes one of these so tests
// can run the ticks by hand.
using RepeatingTimerFactory =
    std::function<std::unique_ptr<RepeatingTimer>(std::chrono::milliseconds interval, std::function<void()> onTick)>;

// The factory over QTimer.
RepeatingTimerFactory qtRepeatingTimers();

} // namespace velorin
