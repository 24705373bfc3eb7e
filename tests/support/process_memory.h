#pragma once

#include <QtGlobal>

namespace velorin::test {

// This process's peak resident memory (VmHWM) in bytes since it started or since the last
// resetPeakResident(); -1 when /proc does not say.
qint64 peakResidentBytes();
// Starts the peak anew from the memory resident now; false when the system refuses.
bool resetPeakResident();
// The peak resident memory of another process of this user (a program a test started), in
// bytes; -1 when /proc does not say (the process is gone).
qint64 peakResidentBytesOf(qint64 pid);

} // namespace velorin::test
