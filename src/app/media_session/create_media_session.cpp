/*
 * Builds a chain of Qt children, in which the player owns the bridge and the bridge owns the bus
 * service, then fills in the first state and song.
 */
#include "app/media_session/create_media_session.h"

#include "app/media_session/media_session_bridge.h"
#include "app/media_session/mpris_service.h"
#include "app/window/raise_main_window.h"
#include "player/player_service.h"

namespace velorin {

QCoro::Task<MediaSessionBridge*> createMediaSession(PlayerService& player, QDBusConnection bus, RepeatingTimerFactory timers)
{
    auto* bridge = new MediaSessionBridge(player, {}, &player);
    auto* service = new MprisService(*bridge, std::move(bus), raiseMainWindow, std::move(timers), bridge);
    // Registered first, so what the two publishing steps below change can be announced.
    service->registerOnBus();
    bridge->refreshPlaybackState();
    if (const auto item = player.queueController() ? player.queueController()->currentItem() : std::nullopt)
        bridge->publishItem(*item);
    co_return bridge;
}

} // namespace velorin
