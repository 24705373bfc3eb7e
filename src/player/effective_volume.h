#pragma once

#include "player/playback_settings.h"
#include "player/queue_item.h"

#include <optional>

namespace velorin {

// The output volume for `volume` (0 to 1) with the item's replay gain applied. Replay gain only
// ever lowers the level: a positive total gain leaves the volume as it is.
double effectiveVolume(double volume, const std::optional<QueueItem>& item, const ReplayGainChoice& replayGain);

} // namespace velorin
