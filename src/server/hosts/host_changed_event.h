#pragma once

#include "base/app_events.h"

namespace velorin {

class MusicService;

// Which line a client uses now: isMain is true when its host index is 0.
struct HostChangedEvent {
    bool isMain = true;

    // The form the configuration's host-changed callback and the event bus carry.
    ServerLineChangedEvent toLineEvent() const { return ServerLineChangedEvent{isMain}; }
};

// The event for the client's host index as it is now.
HostChangedEvent hostChangedEventOf(MusicService& client);

// Hands the client's HostChangedEvent to the host-changed callback of its server's
// configuration, when there is one.
void announceHostChanged(MusicService& client);

} // namespace velorin
