/*
 * Small stateless helpers shared by pages: the room below a list, the sleep timer's status, and
 * the order and names of the audio qualities. Choosers take their entries from offeredQualities,
 * which sorts by audioQualityRank, and name each one with qualityLabel. Texts are picked from the
 * current localization at each call, so a stored result does not follow a language change.
 */
#include "pages/common/page_helpers.h"

#include "model/app_localizations.h"
#include "model/count_texts.h"

#include <algorithm>

namespace velorin {

double listBottomSpace(double bottomSafeInset, int musicControllerOffset)
{
    // An inset of 34 gives 94 and none gives 76, each before the offset is added.
    const double base = bottomSafeInset > 0 ? bottomSafeInset + 60 : 76;
    return base + double(musicControllerOffset);
}

QString sleepTimerText(const std::optional<QDateTime>& stopTime, const QDateTime& now)
{
    if (!stopTime)
        return {};
    // whole minutes, cut towards zero: 59 seconds left already reads "About to stop"
    const qint64 minutes = now.msecsTo(*stopTime) / 60000;
    const AppLocalizations& texts = appLocalizations();
    if (minutes > 0)
        return texts.pick(QStringLiteral("Remaining ") + englishCount(minutes, QStringLiteral("minute"), QStringLiteral("minutes")),
                          QStringLiteral("还剩 %1 分钟").arg(minutes));
    return texts.pick(QStringLiteral("About to stop"), QStringLiteral("即将停止"));
}

int audioQualityRank(AudioQuality quality)
{
    switch (quality) {
    case AudioQuality::origin: return 5;
    case AudioQuality::high: return 4;
    case AudioQuality::higher: return 3;
    case AudioQuality::standard: return 2;
    case AudioQuality::low: return 1;
    case AudioQuality::unknown: return 0;
    }
    return 0;
}

QList<AudioQuality> offeredQualities()
{
    QList<AudioQuality> out;
    // Relies on the enum's values running from 0 without gaps.
    for (int i = 0; i < enumCount<AudioQuality>(); ++i)
        if (static_cast<AudioQuality>(i) != AudioQuality::unknown)
            out << static_cast<AudioQuality>(i);
    // No two offered qualities share a rank, so the order is fixed although std::sort is not
    // stable.
    std::sort(out.begin(), out.end(),
              [](AudioQuality a, AudioQuality b) { return audioQualityRank(a) > audioQualityRank(b); });
    return out;
}

QString qualityLabel(AudioQuality quality)
{
    const AppLocalizations& texts = appLocalizations();
    switch (quality) {
    case AudioQuality::origin: return texts.pick(QStringLiteral("Lossless (No transcoding)"), QStringLiteral("无损（不转码）"));
    case AudioQuality::high: return texts.pick(QStringLiteral("Very High (320K)"), QStringLiteral("极高（320K）"));
    case AudioQuality::higher: return texts.pick(QStringLiteral("High (256K)"), QStringLiteral("较高（256K）"));
    case AudioQuality::standard: return texts.pick(QStringLiteral("Standard (192K)"), QStringLiteral("标准（192K）"));
    case AudioQuality::low: return texts.pick(QStringLiteral("Low (128K)"), QStringLiteral("较低（128K）"));
    // Leaves the switch for the plain "Standard" below, which names no bitrate.
    case AudioQuality::unknown: break;
    }
    return texts.pick(QStringLiteral("Standard"), QStringLiteral("标准"));
}

} // namespace velorin
