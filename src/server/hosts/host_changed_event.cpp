/*
 * Works out whether a client now uses its first host and hands that to the configuration's
 * callback; without a configuration or a callback nothing is sent.
 */
#include "server/hosts/host_changed_event.h"

#include "server/config/music_service_config.h"
#include "server/music_service.h"

namespace velorin {

HostChangedEvent hostChangedEventOf(MusicService& client)
{
    client.currentBaseUrl();  // an index outside the list falls back to 0 first
    // Has to be read after the call above: with two hosts, a stored index of 5 is 0 by now.
    return HostChangedEvent{client.hostIndex() == 0};
}

void announceHostChanged(MusicService& client)
{
    const HostChangedEvent event = hostChangedEventOf(client);
    if (MusicServiceConfig* configuration = client.server().configuration(); configuration && configuration->onHostChanged)
        configuration->onHostChanged(event.toLineEvent());
}

} // namespace velorin
