#include "pages/player_bar/active_player.h"

#include "player/player_service.h"

namespace velorin {

PlayerBackend* activePlayerOrNone(const PlayerService& player)
{
    try {
        return player.activePlayer();
    } catch (const std::exception&) {
        return nullptr;   // the type chosen has no back-end registered
    }
}

} // namespace velorin
