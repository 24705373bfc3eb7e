#pragma once

namespace velorin {

// The playback rates the speed control offers: a slider from 0 to the fastest, whose slowest
// rate the player takes is kMinimumPlaybackRate. The desktop's media controls are told the same.
inline constexpr double kMinimumPlaybackRate = 0.1;
inline constexpr double kMaximumPlaybackRate = 2.0;

} // namespace velorin
