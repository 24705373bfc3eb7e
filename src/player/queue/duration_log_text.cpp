/*
 * Formats milliseconds for the log, with the sign taken off first so that it appears once: 3723004
 * gives "1:02:03.004000" and -1500 gives "-0:00:01.500000".
 */
#include "player/queue/duration_log_text.h"

#include <cstdlib>

namespace velorin {

QString durationLogText(std::chrono::milliseconds d)
{
    const qint64 ms = d.count();
    const qint64 abs = std::llabs(ms);
    return QStringLiteral("%1%2:%3:%4.%5")
        .arg(ms < 0 ? QStringLiteral("-") : QString())
        .arg(abs / 3600000)
        .arg((abs / 60000) % 60, 2, 10, QLatin1Char('0'))
        .arg((abs / 1000) % 60, 2, 10, QLatin1Char('0'))
        .arg((abs % 1000) * 1000, 6, 10, QLatin1Char('0'));
}

} // namespace velorin
