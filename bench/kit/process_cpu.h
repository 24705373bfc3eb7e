#pragma once

#include <QHash>
#include <QString>

namespace velorin::bench {

// The user and system CPU time process `pid` has taken so far, in seconds (from /proc); -1 when
// it cannot be read.
double processCpuSeconds(qint64 pid);

struct ThreadCpu {
    QString name;
    double seconds = 0;
};
// The same for each thread of process `pid` that runs now, by thread id.
QHash<qint64, ThreadCpu> threadCpuSeconds(qint64 pid);

} // namespace velorin::bench
