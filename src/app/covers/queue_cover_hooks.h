#pragma once

#include "player/queue/play_queue_controller.h"

namespace velorin {

// The queue controller's cover hooks: the album cover of the song that becomes current, through
// resolveCover, and its look: `image` the cached file's path, `palette` the player bar's accent
// colour (a QColor from the cover's muted or vibrant swatch, computed off the UI thread).
PlayQueueController::Hooks withCoverHooks(PlayQueueController::Hooks hooks);

} // namespace velorin
