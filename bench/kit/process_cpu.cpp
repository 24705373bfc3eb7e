#include "kit/process_cpu.h"

#include <QFile>
#include <QList>

#include <unistd.h>

namespace velorin::bench {

double processCpuSeconds(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = stat.readAll();
    // the fields after the command's closing parenthesis (the name may hold spaces); utime and
    // stime are the 12th and 13th
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    return double(fields[11].toLongLong() + fields[12].toLongLong()) / double(sysconf(_SC_CLK_TCK));
}

} // namespace velorin::bench
