#include "model/date_helpers.h"

#include "model/read_error.h"

#include <QRegularExpression>
#include <QTimeZone>

namespace velorin {

namespace {

constexpr qint64 kMaxEpochMs = 8'640'000'000'000'000LL;

std::optional<QDateTime> parseIso(const std::optional<QString>& text)
{
    if (!text || text->size() > 64)
        return std::nullopt;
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
    if (!time.isValid())
        return std::nullopt;
    if (m.captured(8).isEmpty()) {
        QDateTime local(date, time, Qt::LocalTime);
        return local.isValid() ? std::optional(local) : std::nullopt;
    }
    int offsetSeconds = 0;
    if (!m.captured(9).isEmpty()) {
        const int hours = m.captured(10).toInt();
        const int minutes = m.captured(11).toInt();
        if (hours > 23 || minutes > 59)
            return std::nullopt;
        offsetSeconds = (hours * 3600 + minutes * 60) * (m.captured(9) == QLatin1String("-") ? -1 : 1);
    }
    QDateTime utc(date, time, Qt::UTC);
    utc = utc.addSecs(-offsetSeconds);
    return utc.isValid() ? std::optional(utc) : std::nullopt;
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
        return parsed->toLocalTime();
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
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC).toLocalTime();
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
