#pragma once

#include <QtGlobal>

namespace velorin::test {

// This process's peak resident memory (VmHWM) in bytes since it started or since the last
// resetPeakResident(); -1 when /proc does not say.
qint64 peakResidentBytes();
// Starts the peak anew from the memory resident now; false when the system refuses.
bool resetPeakResident();

} // namespace velorin::test
