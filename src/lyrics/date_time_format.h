#pragma once

#include <QDateTime>
#include <QString>

namespace velorin {

// Writes a date-time by the tokens yyyy/yy, MM/M, dd/d, HH/H, mm/m, ss/s and SSS/S. When a
// pattern holds the long form of a token only the long forms are replaced; the fields are the
// date-time's own (local or UTC as it is).
QString formatDateTime(const QDateTime& dateTime, const QString& pattern = QStringLiteral("yyyy-MM-dd HH:mm:ss"));

// The UTC date-time `ms` milliseconds after the epoch. Throws std::invalid_argument outside
// ±8,640,000,000,000,000 ms.
QDateTime dateTimeFromMillis(qint64 ms);

} // namespace velorin
