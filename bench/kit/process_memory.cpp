/*
 * Takes a process's totals from its status file, then adds up the resident parts of its JACK
 * mappings from smaps. When only smaps cannot be read, the totals stand and the JACK part stays 0.
 */
#include "kit/process_memory.h"

#include <QByteArrayList>
#include <QFile>

namespace velorin::bench {

ProcessMemory processMemory(qint64 pid)
{
    ProcessMemory memory;
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return memory;
    // "VmRSS:  204800 kB" gives 200.
    const auto megabytes = [](const QByteArray& line) { return line.split(':').value(1).trimmed().split(' ').value(0).toDouble() / 1024.0; };
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            memory.resident = megabytes(line);
        else if (line.startsWith("VmHWM:"))
            memory.highWater = megabytes(line);
    }
    QFile maps(QStringLiteral("/proc/%1/smaps").arg(pid));
    if (!maps.open(QIODevice::ReadOnly))
        return memory;
    bool jack = false;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        // Each mapping's first line sets the flag anew, and it holds for the detail lines below
        // it, so an Rss line is added only under a JACK mapping.
        if (!line.isEmpty() && !line.endsWith(" kB") && line.contains('-'))
            jack = line.contains(" /dev/shm/jack");   // a mapping's first line
        else if (jack && line.startsWith("Rss:"))
            memory.soundServer += megabytes(line);
    }
    return memory;
}

} // namespace velorin::bench
