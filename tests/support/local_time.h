#pragma once

#include <QDateTime>

namespace velorin::test {

// A value read as local time: not UTC, and holding the local wall time of its instant. Whether it
// is held as Qt::LocalTime or in the system's time zone does not matter.
inline bool isLocalTime(const QDateTime& value)
{
    const QDateTime local = value.toLocalTime();
    return value.isValid() && value.timeSpec() != Qt::UTC && value.date() == local.date() && value.time() == local.time();
}

} // namespace velorin::test
