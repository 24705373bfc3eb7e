#pragma once

#include "database/song_list_row.h"
#include "model/enums.h"

namespace velorin {

// Posted after one playlist was synchronised.
struct PlaylistChangedEvent {
    SongListRow playlist;
    OperationType change = OperationType::add;
};

} // namespace velorin
