/*
 * Formats a date-time by replacing tokens one after another in a copy of the pattern, and builds
 * UTC date-times from epoch milliseconds. There is no quoting, so token letters in literal text
 * are replaced as well.
 */
#include "lyrics/date_time_format.h"


#include <stdexcept>

namespace velorin {
namespace {

void replaceToken(QString& pattern, const QString& shortToken, const QString& longToken, int value)
{
    if (!pattern.contains(shortToken))
        return;
    // The long form is tested first, or "MM" in March would become "33" instead of "03".
    if (pattern.contains(longToken))
        pattern.replace(longToken, QStringLiteral("%1").arg(value, int(longToken.size()), 10, QLatin1Char('0')));
    else
        pattern.replace(shortToken, QString::number(value));
}

} // namespace

QString formatDateTime(const QDateTime& dateTime, const QString& pattern)
{
    // Only a null pattern takes the default; an empty one gives empty text.
    QString out = pattern.isNull() ? QStringLiteral("yyyy-MM-dd HH:mm:ss") : pattern;
    const QDate date = dateTime.date();
    const QTime time = dateTime.time();
    if (out.contains(QLatin1String("yy"))) {
        const QString year = QString::number(date.year());
        if (out.contains(QLatin1String("yyyy")))
            out.replace(QLatin1String("yyyy"), year);
        else
            out.replace(QLatin1String("yy"), year.right(2));
    }
    replaceToken(out, QStringLiteral("M"), QStringLiteral("MM"), date.month());
    replaceToken(out, QStringLiteral("d"), QStringLiteral("dd"), date.day());
    replaceToken(out, QStringLiteral("H"), QStringLiteral("HH"), time.hour());
    replaceToken(out, QStringLiteral("m"), QStringLiteral("mm"), time.minute());
    replaceToken(out, QStringLiteral("s"), QStringLiteral("ss"), time.second());
    replaceToken(out, QStringLiteral("S"), QStringLiteral("SSS"), time.msec());
    return out;
}

QDateTime dateTimeFromMillis(qint64 ms)
{
    // Equals 100,000,000 days either side of the epoch, both ends accepted.
    constexpr qint64 kLimit = 8'640'000'000'000'000LL;
    if (ms < -kLimit || ms > kLimit)
        throw std::invalid_argument("milliseconds outside the date-time range");
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

} // namespace velorin
