/*
 * Turns the distance between two moments into words such as "5 minutes ago", in English or
 * Chinese. The distance is converted into every unit first, then a chain of rising limits picks
 * the wording and the suffix is added. Both languages share the limits and differ only in their
 * table of words and in the shortest case.
 */
#include "base/relative_time.h"

#include <cmath>

namespace velorin {
namespace {

struct Words {
    const char* lessThanOneMinute;
    const char* aboutAMinute;
    const char* minutes;
    const char* aboutAnHour;
    const char* hours;
    const char* aDay;
    const char* days;
    const char* aboutAMonth;
    const char* months;
    const char* aboutAYear;
    const char* years;
    const char* suffix;
};

const Words kEnglish{"a moment", "a minute", "%1 minutes", "about an hour", "%1 hours", "a day", "%1 days",
                     "about a month", "%1 months", "about a year", "%1 years", " ago"};
const Words kChinese{"刚刚", "1分钟", "%1分钟", "1小时", "%1小时", "1天", "%1天", "1个月", "%1个月", "1年", "%1年", "前"};

} // namespace

QString relativeTime(const QDateTime& when, const QDateTime& now, bool chinese)
{
    const Words& w = chinese ? kChinese : kEnglish;
    // A moment later than `now` counts as zero seconds.
    const double seconds = std::max<qint64>(0, when.msecsTo(now)) / 1000.0;
    const double minutes = seconds / 60;
    const double hours = minutes / 60;
    const double days = hours / 24;
    const double months = days / 30;
    const double years = days / 365;
    // Fractions are cut, not rounded: 44.9 minutes reads as 44.
    auto n = [](const char* pattern, double value) { return QString::fromUtf8(pattern).arg(qint64(std::trunc(value))); };

    // The Chinese phrase is complete without the suffix; the English one needs it.
    if (seconds < 45)
        return chinese ? QString::fromUtf8(w.lessThanOneMinute) : QString::fromUtf8(w.lessThanOneMinute) + QString::fromUtf8(w.suffix);
    // The first limit that fits wins, so the order matters. With months of 30 days, 59 days is
    // "about a month", 60 days "2 months" and 364 days "12 months".
    QString text;
    if (seconds < 90)
        text = QString::fromUtf8(w.aboutAMinute);
    else if (minutes < 45)
        text = n(w.minutes, minutes);
    else if (minutes < 90)
        text = QString::fromUtf8(w.aboutAnHour);
    else if (hours < 24)
        text = n(w.hours, hours);
    else if (hours < 48)
        text = QString::fromUtf8(w.aDay);
    else if (days < 30)
        text = n(w.days, days);
    else if (days < 60)
        text = QString::fromUtf8(w.aboutAMonth);
    else if (days < 365)
        text = n(w.months, months);
    else if (years < 2)
        text = QString::fromUtf8(w.aboutAYear);
    else
        text = n(w.years, years);
    return text + QString::fromUtf8(w.suffix);
}

} // namespace velorin
