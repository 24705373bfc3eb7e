/*
 * Creates the shared set on the first call and returns it thereafter.
 */
#include "transfer/turned_away_peers.h"

namespace velorin {

std::shared_ptr<TurnedAwayPeers> TurnedAwayPeers::ofThisRun()
{
    static const std::shared_ptr<TurnedAwayPeers> peers = std::make_shared<TurnedAwayPeers>();
    return peers;
}

} // namespace velorin
