#pragma once

namespace velorin {

class PlayerBackend;
class PlayerService;

// The player that commands go to, or none before the players exist.
PlayerBackend* activePlayerOrNone(const PlayerService& player);

} // namespace velorin
