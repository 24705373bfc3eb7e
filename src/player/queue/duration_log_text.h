#pragma once

#include <QString>

#include <chrono>

namespace velorin {

// "H:MM:SS.ffffff", the way durations read in the player's log lines.
QString durationLogText(std::chrono::milliseconds d);

} // namespace velorin
