#pragma once

#include "database/song_list_row.h"
#include "model/enums.h"

#include <QString>

namespace velorin {

// Posted after one playlist was synchronised.
struct PlaylistChangedEvent {
    SongListRow playlist;
    OperationType change = OperationType::add;
};

// Posted when a synchronisation that ran its steps has ended, whether or not they all finished.
struct LibrarySyncEndedEvent {
    QString serverId;
    // It was cut off because the server did not answer (refused, timed out, a gateway's
    // "unavailable"): the copy is incomplete, and the next synchronisation goes on from there.
    bool serverDidNotAnswer = false;
};

} // namespace velorin
