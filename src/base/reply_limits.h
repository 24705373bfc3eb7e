#pragma once

namespace velorin {

// The largest answer of a server's API the program takes unless the settings say otherwise. A
// page of the sizes it asks for is a few megabytes at most, and the largest honest whole lists
// (the artists of a 300,000-song library, a playlist of 10,000 songs, a large starred list) stay
// well under half of it; several answers may be in flight at once, so it also bounds what a
// hostile server makes the window hold.
inline constexpr int kDefaultApiReplyLimitMiB = 32;

} // namespace velorin
