#pragma once

#include <QColor>
#include <QString>

#include <chrono>

namespace velorin {

// The small rules the player bar, the now-playing page and their dialogs share.

// "mm:ss" with whole minutes (never cut, at least two digits) and the remaining whole seconds.
QString formatPlayTime(std::chrono::milliseconds time);
// The bar's time line: position " / " duration and one space, then "(status)" when there is one.
QString timeLineText(std::chrono::milliseconds position, std::chrono::milliseconds duration, const QString& status);
// Long audio gets rewind and forward instead of previous and next.
bool isLongAudio(std::chrono::seconds duration, int longAudioMinMinutes);
// The seek targets of the long-audio buttons.
std::chrono::milliseconds seekBackTarget(std::chrono::milliseconds position, int stepSeconds);
std::chrono::milliseconds seekForwardTarget(std::chrono::milliseconds position, std::chrono::milliseconds duration);

// The colour with its HSL lightness replaced; alpha, hue and saturation stay.
QColor fadedTextColor(const QColor& color, double lightness = 0.8);

// Sleep timer: the preset's label ("15 min", "1 hr") and the columns of the preset grid.
QString sleepPresetLabel(int minutes);
int sleepPresetColumns(double availableWidth);
// "Remaining N minutes" for whole minutes N > 0, else "About to stop"; empty without a stop time.
QString sleepTimerText(std::chrono::seconds remaining, bool running);

// A rate written in its shortest form with at least one decimal: 1.0, 1.25.
QString rateText(double rate);
// Volume after a step of the volume pager: page 0 down, page 2 up, page 1 unchanged; kept in 0 ... 1.
double steppedVolume(double volume, int page);
// The volume pill: its width, and the percentage shown for a filled width (rounded up).
inline constexpr double kVolumePillWidth = 144.0;
int volumePillPercent(double width);

// The offset label of the lyric panel: seconds with one decimal and "s" ("-1.0s").
QString lyricOffsetLabel(int offsetMs);
// The position the lyric reader is given: playback position plus offset, never below 0.
qint64 lyricReaderPosition(qint64 positionMs, int offsetMs);
// The audio position of a lyric line stamped `lineMs` under the offset, never below 0.
qint64 lyricSeekTarget(qint64 lineMs, int offsetMs);

} // namespace velorin
