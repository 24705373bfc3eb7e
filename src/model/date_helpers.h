#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace velorin {

// ISO-8601 date or date-time ("2024-01-02", "2024-01-02T03:04:05.123Z", "2024-01-02 03:04:05.123456",
// "+02:00" offsets; no zone means local time), converted to local time. Bad text gives absent.
// Fractions finer than a millisecond are dropped (QDateTime resolution).
// Local values are held in the system time zone (read once at the first call) rather than as
// Qt::LocalTime: the same wall time and instant, and never UTC.
std::optional<QDateTime> parseDateTimeOrNull(const std::optional<QString>& text);

// The same parse, converted to UTC.
std::optional<QDateTime> parseDateTimeUtcOrNull(const std::optional<QString>& text);

// Decimal seconds since the epoch as local time (in the system zone, as above); absent or empty
// text gives absent.
// Throws ReadError for a non-integer text or an instant beyond ±8.64e15 ms.
std::optional<QDateTime> epochSecondsToDateTime(const std::optional<QString>& text);

// Replaces the letter tokens yyyy/yy, M/MM, d/dd, H/HH, m/mm, s/ss, S/SSS with the fields of
// `value` as it is held (local or UTC). When both the short and the long token occur, only the
// long one is replaced.
QString formatDatePattern(const QDateTime& value, const QString& pattern);

} // namespace velorin
