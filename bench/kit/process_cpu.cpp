/*
 * Reads CPU time from the kernel's stat files, which have the same layout for a process and for
 * each of its threads, so one helper parses both. The figures are running totals: the load over a
 * period is the difference between two readings.
 */
#include "kit/process_cpu.h"

#include <QDir>
#include <QFile>
#include <QList>

#include <unistd.h>

namespace velorin::bench {

namespace {

double cpuSecondsIn(const QString& statPath, QString* name = nullptr)
{
    QFile stat(statPath);
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = stat.readAll();
    // the fields after the command's closing parenthesis (the name may hold spaces); utime and
    // stime are the 12th and 13th
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    if (name) {
        const qsizetype open = text.indexOf('(');
        *name = QString::fromUtf8(text.mid(open + 1, text.lastIndexOf(')') - open - 1));
    }
    // The list starts at the third field of the file, so the 12th and 13th are indexes 11 and 12.
    // At 100 ticks a second, 250 + 50 ticks make 3 s.
    return double(fields[11].toLongLong() + fields[12].toLongLong()) / double(sysconf(_SC_CLK_TCK));
}

} // namespace

double processCpuSeconds(qint64 pid)
{
    return cpuSecondsIn(QStringLiteral("/proc/%1/stat").arg(pid));
}

QHash<qint64, ThreadCpu> threadCpuSeconds(qint64 pid)
{
    QHash<qint64, ThreadCpu> threads;
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString& tid : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        ThreadCpu thread;
        thread.seconds = cpuSecondsIn(tasks + QLatin1Char('/') + tid + QStringLiteral("/stat"), &thread.name);
        // A thread that ended between the listing and the reading gives -1 and is left out.
        if (thread.seconds >= 0)
            threads.insert(tid.toLongLong(), thread);
    }
    return threads;
}

} // namespace velorin::bench
