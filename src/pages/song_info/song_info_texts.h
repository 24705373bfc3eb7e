#pragma once

#include "settings/custom_api_settings.h"

#include <QString>

namespace velorin {

// Whole minutes, ":" and the remaining seconds, each at least two digits (3725 gives "62:05").
QString formatMinutesSeconds(qint64 seconds);
// A gain or peak in its shortest decimal form with at least one digit after the point ("0.0").
QString formatGainValue(double value);
// The song's own web page: `songDetailUrl` with target=detail and the file path, its first
// occurrence of the "Path Replacement" pattern (plain text) replaced. A query the address
// already carries is kept; a fragment stays at the end.
QString customSongPageLink(const CustomApiSettings& settings, const QString& path);

} // namespace velorin
