/*
 * Pure calculations and text builders for playback times, seeking, volume, sleep timer and lyric
 * offset. They keep no state: results depend on the arguments and, for the sleep texts, on the
 * current locale. Out-of-range input is mostly clamped rather than rejected.
 */
#include "pages/player_bar/player_rules.h"

#include "model/app_localizations.h"
#include "model/count_texts.h"

#include <algorithm>
#include <cmath>

namespace velorin {

using namespace std::chrono;

QString formatPlayTime(milliseconds time)
{
    // The type is spelled std::chrono::seconds because the local name already hides it here.
    // Fractions are cut and negatives become 0: 3725900 ms gives 3725, shown as "62:05".
    const qint64 seconds = std::max<qint64>(duration_cast<std::chrono::seconds>(time).count(), 0);
    return QStringLiteral("%1:%2").arg(seconds / 60, 2, 10, QLatin1Char('0')).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString timeLineText(milliseconds position, milliseconds duration, const QString& status)
{
    QString text = formatPlayTime(position) + QStringLiteral(" / ") + formatPlayTime(duration) + u' ';
    if (!status.isEmpty())
        text += u'(' + status + u')';
    return text;
}

bool isLongAudio(std::chrono::seconds duration, int longAudioMinMinutes)
{
    // A length of 0 is not long even with a minimum of 0; qint64 keeps the multiplication from
    // overflowing int.
    return duration.count() > 0 && duration.count() >= qint64(longAudioMinMinutes) * 60;
}

milliseconds seekBackTarget(milliseconds position, int stepSeconds)
{
    return std::max(position - std::chrono::seconds(stepSeconds), 0ms);
}

milliseconds seekForwardTarget(milliseconds position, milliseconds duration)
{
    return std::min(position + 30s, duration);
}

QColor fadedTextColor(const QColor& color, double lightness)
{
    const QColor hsl = color.toHsl();
    // Clamped because fromHslF returns an invalid colour for a lightness outside 0 to 1.
    return QColor::fromHslF(hsl.hslHueF(), hsl.hslSaturationF(), std::clamp(lightness, 0.0, 1.0), hsl.alphaF()).toRgb();
}

QString sleepPresetLabel(int minutes)
{
    const AppLocalizations& t = appLocalizations();
    if (minutes < 60)
        return QString::number(minutes) + t.pick(QStringLiteral(" min"), QStringLiteral(" 分钟"));
    return QString::number(minutes / 60) + t.pick(QStringLiteral(" hr"), QStringLiteral(" 小时"));
}

int sleepPresetColumns(double availableWidth)
{
    // Width 400 gives 3 columns; width 100 would give 0, so one is the floor.
    return std::max(1, int(std::floor(availableWidth / 130.0)));
}

QString sleepTimerText(std::chrono::seconds remaining, bool running)
{
    if (!running)
        return {};
    const AppLocalizations& t = appLocalizations();
    // Whole minutes only: 125 s gives 2, and 59 s gives 0, the "about to stop" text.
    const qint64 minutes = remaining.count() / 60;
    if (minutes > 0)
        return t.pick(QStringLiteral("Remaining ") + englishCount(minutes, QStringLiteral("minute"), QStringLiteral("minutes")),
                      QStringLiteral("还剩 %1 分钟").arg(minutes));
    return t.pick(QStringLiteral("About to stop"), QStringLiteral("即将停止"));
}

QString rateText(double rate)
{
    QString text = QString::number(rate, 'g', 6);
    // 'g' drops trailing zeros, so 1.0 arrives as "1" and gets ".0" back, while 1.25 stays.
    if (!text.contains(u'.'))
        text += QStringLiteral(".0");
    return text;
}

double steppedVolume(double volume, int page)
{
    double v = volume;
    if (page == 0)
        v = volume - 0.1;
    else if (page == 2)
        v = volume + 0.1;
    // hundredths, so the stored record reads 0.3 rather than 0.30000000000000004
    v = std::round(v * 100.0) / 100.0;
    return std::clamp(v, 0.0, 1.0);
}

int volumePillPercent(double width)
{
    // The 1e-9 stops floating-point noise just above a whole percentage from rounding up to the
    // next one. Width 72 gives 50, width 1 gives 1.
    return int(std::ceil(std::clamp(width, 0.0, kVolumePillWidth) / kVolumePillWidth * 100.0 - 1e-9));
}

QString lyricOffsetLabel(int offsetMs)
{
    return QString::number(offsetMs / 1000.0, 'f', 1) + u's';
}

qint64 lyricReaderPosition(qint64 positionMs, int offsetMs)
{
    // lyricSeekTarget is the inverse: with offset -1000, playback at 10000 reads lyrics at 9000,
    // and seeking to a line at 9000 returns 10000.
    return std::max<qint64>(positionMs + offsetMs, 0);
}

qint64 lyricSeekTarget(qint64 lineMs, int offsetMs)
{
    return std::max<qint64>(lineMs - offsetMs, 0);
}

} // namespace velorin
