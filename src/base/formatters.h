#pragma once

#include <QString>

namespace velorin {

// A byte count for people: the value scaled by powers of 1024, `decimals` digits after the
// point, a space and the unit ("1.50 KB"). Counts below 1 give "0 B"; counts of 1024^5 and
// more stay in TB.
QString formatFileSize(qint64 bytes, int decimals = 0);

// True when `text` is not empty and the regular expression finds a match anywhere in it
// (unanchored, case-sensitive, default options). An invalid expression matches nothing.
bool matchesPattern(const QString& pattern, const QString& text);

// True when `text` contains a dotted-quad IPv4 address (the search is unanchored, so
// "http://192.168.1.10:8080" is accepted too).
bool isIpv4Address(const QString& text);

} // namespace velorin
