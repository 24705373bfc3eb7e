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
    // It ended with an error of any kind (the server's silence among them): the copy is
    // incomplete, and the next synchronisation goes on from there.
    bool failed = false;
    // What failed, with secrets masked; empty when nothing did.
    QString failure;
    // Items of the server's lists it left out as unreadable: what the mirror held for them
    // stays, and the next synchronisation asks for them again.
    qint64 unreadableItems = 0;
};

} // namespace velorin
