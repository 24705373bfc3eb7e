#pragma once

#include <QtGlobal>

namespace velorin::bench {

// The user and system CPU time process `pid` has taken so far, in seconds (from /proc); -1 when
// it cannot be read.
double processCpuSeconds(qint64 pid);

} // namespace velorin::bench
