#include "model/date_helpers.h"

#include "model/read_error.h"

#include <QRegularExpression>
#include <QTimeZone>

#include <algorithm>
#include <vector>

namespace velorin {

namespace {

constexpr qint64 kMaxEpochMs = 8'640'000'000'000'000LL;
constexpr qint64 kDayMs = 24 * 3600 * 1000;

// The system's time zone and the instants where its offset changes, looked up once. Qt's local
// time asks libc for every value, and libc checks /etc/localtime again on each call: a library
// holds hundreds of thousands of dates.
struct SystemZone {
    QTimeZone zone;
    std::vector<qint64> changesMs; // sorted
    // The span the list is known for: the zone data lists the changes up to 2037.
    qint64 knownFromMs = 0;
    qint64 knownToMs = 0;

    // Within a day of an offset change (a skipped or repeated hour) libc may settle a wall time
    // on another instant than the zone does.
    bool nearAChange(qint64 ms) const
    {
        if (ms < knownFromMs + kDayMs || ms > knownToMs - kDayMs)
            return true;
        const auto next = std::lower_bound(changesMs.cbegin(), changesMs.cend(), ms - kDayMs);
        return next != changesMs.cend() && *next <= ms + kDayMs;
    }
};

const SystemZone& systemZone()
{
    static const SystemZone zone = [] {
        SystemZone z;
        z.zone = QTimeZone::systemTimeZone();
        const QDateTime from(QDate(1900, 1, 1), QTime(0, 0), Qt::UTC);
        const QDateTime to(QDate(2038, 1, 1), QTime(0, 0), Qt::UTC);
        z.knownFromMs = from.toMSecsSinceEpoch();
        z.knownToMs = to.toMSecsSinceEpoch();
        if (z.zone.isValid()) {
            for (const QTimeZone::OffsetData& change : z.zone.transitions(from, to))
                z.changesMs.push_back(change.atUtc.toMSecsSinceEpoch());
            std::sort(z.changesMs.begin(), z.changesMs.end());
        }
        return z;
    }();
    return zone;
}

QDateTime toLocalZone(const QDateTime& value)
{
    const QTimeZone& zone = systemZone().zone;
    return zone.isValid() ? value.toTimeZone(zone) : value.toLocalTime();
}

// A wall-clock time without a zone, read as local time. Near an offset change libc decides, as
// it always has, so that stored texts keep meaning the same instants.
QDateTime localWallTime(const QDate& date, const QTime& time)
{
    const SystemZone& system = systemZone();
    if (system.zone.isValid()) {
        const QDateTime value(date, time, system.zone);
        if (value.isValid() && !system.nearAChange(value.toMSecsSinceEpoch()))
            return value;
    }
    return toLocalZone(QDateTime(date, time, Qt::LocalTime));
}

// The value parsed from its parts, as both parsers below read them.
std::optional<QDateTime> assemble(const QDate& date, const QTime& time, bool hasZone, int offsetSeconds)
{
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    if (!hasZone) {
        QDateTime local = localWallTime(date, time);
        return local.isValid() ? std::optional(local) : std::nullopt;
    }
    QDateTime utc(date, time, Qt::UTC);
    utc = utc.addSecs(-offsetSeconds);
    return utc.isValid() ? std::optional(utc) : std::nullopt;
}

// The shape the database and most servers write ("2024-03-05T14:07:09.123Z", "2024-03-05 14:07:09",
// "2024-03-05"), read without the regular expression: a library holds hundreds of thousands of
// dates. Anything else answers `handled = false` and goes to the general parser.
std::optional<QDateTime> parseCommonIso(const QString& t, bool& handled)
{
    handled = false;
    const qsizetype n = t.size();
    auto digits = [&](qsizetype at, int count, int& value) {
        if (at + count > n)
            return false;
        value = 0;
        for (int i = 0; i < count; ++i) {
            const char16_t c = t[at + i].unicode();
            if (c < u'0' || c > u'9')
                return false;
            value = value * 10 + (c - u'0');
        }
        return true;
    };
    int year = 0, month = 0, day = 0;
    if (n < 10 || !digits(0, 4, year) || t[4] != u'-' || !digits(5, 2, month) || t[7] != u'-' || !digits(8, 2, day))
        return std::nullopt;
    const QDate date(year, month, day);
    if (n == 10) {
        handled = true;
        return assemble(date, QTime(0, 0), false, 0);
    }
    int hour = 0, minute = 0, second = 0;
    if ((t[10] != u'T' && t[10] != u' ') || !digits(11, 2, hour) || n < 19 || t[13] != u':' || !digits(14, 2, minute)
        || t[16] != u':' || !digits(17, 2, second))
        return std::nullopt;
    qsizetype at = 19;
    int ms = 0;
    if (at < n && t[at] == u'.') {
        ++at;
        int kept = 0;
        const qsizetype first = at;
        while (at < n && t[at] >= u'0' && t[at] <= u'9') {
            if (kept < 3) {
                ms = ms * 10 + (t[at].unicode() - u'0');
                ++kept;
            }
            ++at;
        }
        if (at == first)
            return std::nullopt;
        for (; kept < 3; ++kept)
            ms *= 10;
    }
    const QTime time(hour, minute, second, ms);
    if (at == n) {
        handled = true;
        return assemble(date, time, false, 0);
    }
    if ((t[at] == u'Z' || t[at] == u'z') && at + 1 == n) {
        handled = true;
        return assemble(date, time, true, 0);
    }
    int offsetHours = 0, offsetMinutes = 0;
    if ((t[at] == u'+' || t[at] == u'-') && at + 6 == n && digits(at + 1, 2, offsetHours) && t[at + 3] == u':'
        && digits(at + 4, 2, offsetMinutes)) {
        handled = true;
        if (offsetHours > 23 || offsetMinutes > 59)
            return std::nullopt;
        const int sign = t[at] == u'-' ? -1 : 1;
        return assemble(date, time, true, (offsetHours * 3600 + offsetMinutes * 60) * sign);
    }
    return std::nullopt;
}

std::optional<QDateTime> parseIso(const std::optional<QString>& text)
{
    if (!text || text->size() > 64)
        return std::nullopt;
    bool handled = false;
    if (auto common = parseCommonIso(*text, handled); handled)
        return common;
    static const QRegularExpression re(QStringLiteral(
        R"(^([+-]?\d{4,6})-?(\d\d)-?(\d\d)(?:[ T](\d\d)(?::?(\d\d)(?::?(\d\d)(?:[.,](\d+))?)?)?( ?[zZ]| ?([-+])(\d\d)(?::?(\d\d))?)?)?$)"));
    const auto m = re.match(*text);
    if (!m.hasMatch())
        return std::nullopt;
    const int year = m.captured(1).toInt();
    const QDate date(year, m.captured(2).toInt(), m.captured(3).toInt());
    if (!date.isValid())
        return std::nullopt;
    int ms = 0;
    const QString fraction = m.captured(7);
    if (!fraction.isEmpty())
        ms = (fraction + QStringLiteral("00")).left(3).toInt();
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(), ms);
    if (m.captured(8).isEmpty())
        return assemble(date, time, false, 0);
    int offsetSeconds = 0;
    if (!m.captured(9).isEmpty()) {
        const int hours = m.captured(10).toInt();
        const int minutes = m.captured(11).toInt();
        if (hours > 23 || minutes > 59)
            return std::nullopt;
        offsetSeconds = (hours * 3600 + minutes * 60) * (m.captured(9) == QLatin1String("-") ? -1 : 1);
    }
    return assemble(date, time, true, offsetSeconds);
}

QString pad(int value, int width)
{
    return QString::number(value).rightJustified(width, u'0');
}

// Replaces the long token when present, else the short one; leaves the pattern alone without the short token.
void replaceField(QString& pattern, const QString& shortToken, const QString& longToken, int value, int width)
{
    if (!pattern.contains(shortToken))
        return;
    if (pattern.contains(longToken))
        pattern.replace(longToken, pad(value, width));
    else
        pattern.replace(shortToken, QString::number(value));
}

} // namespace

std::optional<QDateTime> parseDateTimeOrNull(const std::optional<QString>& text)
{
    auto parsed = parseIso(text);
    if (parsed)
        return toLocalZone(*parsed);
    return std::nullopt;
}

std::optional<QDateTime> parseDateTimeUtcOrNull(const std::optional<QString>& text)
{
    auto parsed = parseIso(text);
    if (parsed)
        return parsed->toUTC();
    return std::nullopt;
}

std::optional<QDateTime> epochSecondsToDateTime(const std::optional<QString>& text)
{
    if (!text || text->isEmpty())
        return std::nullopt;
    bool ok = false;
    const qint64 seconds = text->trimmed().toLongLong(&ok, 10);
    if (!ok)
        throw ReadError(QStringLiteral("Invalid radix-10 number: ") + text->left(64));
    if (seconds > kMaxEpochMs / 1000 || seconds < -kMaxEpochMs / 1000)
        throw ReadError(QStringLiteral("DateTime is outside valid range: ") + QString::number(seconds));
    return toLocalZone(QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC));
}

QString formatDatePattern(const QDateTime& value, const QString& pattern)
{
    QString out = pattern;
    const QDate d = value.date();
    const QTime t = value.time();
    if (out.contains(QLatin1String("yy"))) {
        const QString year = QString::number(d.year());
        if (out.contains(QLatin1String("yyyy")))
            out.replace(QLatin1String("yyyy"), year);
        else
            out.replace(QLatin1String("yy"), year.right(2));
    }
    replaceField(out, QStringLiteral("M"), QStringLiteral("MM"), d.month(), 2);
    replaceField(out, QStringLiteral("d"), QStringLiteral("dd"), d.day(), 2);
    replaceField(out, QStringLiteral("H"), QStringLiteral("HH"), t.hour(), 2);
    replaceField(out, QStringLiteral("m"), QStringLiteral("mm"), t.minute(), 2);
    replaceField(out, QStringLiteral("s"), QStringLiteral("ss"), t.second(), 2);
    replaceField(out, QStringLiteral("S"), QStringLiteral("SSS"), t.msec(), 3);
    return out;
}

} // namespace velorin
