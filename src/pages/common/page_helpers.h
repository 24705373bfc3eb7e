#pragma once

#include "settings/server_enums.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace velorin {

// The space a scrolling page leaves below its last item so the player bar never covers it:
// the bottom inset + 60 where the window has one, else 76; plus the theme's controller offset.
double listBottomSpace(double bottomSafeInset, int musicControllerOffset);

// The sleep timer's status: "" without a stop time, the whole minutes left ("Remaining 61
// minutes"), or "About to stop" once less than a minute is left.
QString sleepTimerText(const std::optional<QDateTime>& stopTime, const QDateTime& now);

// Rank of a quality in the choosers, higher first: lossless, 320K, 256K, 192K, 128K.
int audioQualityRank(AudioQuality quality);
// Every quality a chooser offers, highest first; never `unknown`.
QList<AudioQuality> offeredQualities();
// "Lossless (No transcoding)", "Very High (320K)", … in the text set in force.
QString qualityLabel(AudioQuality quality);

} // namespace velorin
