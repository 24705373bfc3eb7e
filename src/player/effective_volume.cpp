/*
 * Turns a replay gain in decibels into a linear factor on the volume.
 */
#include "player/effective_volume.h"

#include "base/logging.h"

#include <algorithm>
#include <cmath>

namespace velorin {

double effectiveVolume(double volume, const std::optional<QueueItem>& item, const ReplayGainChoice& replayGain)
{
    if (!item || !replayGain.enable)
        return volume;
    double gain = replayGain.preferAlbumGain ? item->albumGain : item->trackGain;
    // A gain of exactly 0 counts as absent, so the other kind stands in.
    if (gain == 0.0)
        gain = replayGain.preferAlbumGain ? item->trackGain : item->albumGain;
    if (gain == 0.0)
        return volume;
    // Gain -8 with pre-amplification 2 gives 10^(-6/20), about 0.5: volume 0.8 becomes about 0.4.
    const double factor = std::clamp(std::pow(10.0, (gain + replayGain.preAmplification) / 20.0), 0.0, 1.0);
    const double result = volume * factor;
    logDebug(QStringLiteral("当前音量：") + QString::number(result));
    return result;
}

} // namespace velorin
