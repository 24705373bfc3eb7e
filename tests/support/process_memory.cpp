/*
 * Reads peak memory figures out of the text of /proc status files, and resets this process's own
 * peak through /proc/self/clear_refs.
 */
#include "support/process_memory.h"

#include <QFile>
#include <QList>

namespace velorin::test {

namespace {

qint64 peakOf(const QString& statusPath)
{
    QFile status(statusPath);
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // The label is six characters long and the figure is in kB, so "VmHWM:  2048 kB" gives 2048 *
    // 1024 = 2097152 bytes.
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong() * 1024;
    return -1;
}

} // namespace

qint64 peakResidentBytes() { return peakOf(QStringLiteral("/proc/self/status")); }

qint64 peakResidentBytesOf(qint64 pid) { return peakOf(QStringLiteral("/proc/%1/status").arg(pid)); }

bool resetPeakResident()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

} // namespace velorin::test
