#pragma once

#include <QtGlobal>

namespace velorin::bench {

// What process `pid` holds in memory, in MB (from /proc); -1 each when it cannot be read.
struct ProcessMemory {
    double resident = -1;    // VmRSS
    double highWater = -1;   // VmHWM: the most it has held resident
    // Of the resident part: the JACK server's shared segment, which the server maps into each of
    // its clients (its buffers for every port it could have).
    double soundServer = 0;
    double own() const { return resident - soundServer; }
};
ProcessMemory processMemory(qint64 pid);

} // namespace velorin::bench
