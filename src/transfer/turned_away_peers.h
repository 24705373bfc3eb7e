#pragma once

#include <QHostAddress>
#include <QSet>
#include <QString>

#include <memory>

namespace velorin {

// Addresses whose pairings the receiving user is not asked about again: refused by the user, or
// caught burning a code the user was shown. One set for the program's run, so that closing and
// reopening the receive page does not let them back; the user alone clears it.
class TurnedAwayPeers {
public:
    // The program's: shared by every receive page of this run.
    static std::shared_ptr<TurnedAwayPeers> ofThisRun();

    void turnAway(const QHostAddress& peer) { m_peers.insert(peer.toString()); }
    bool contains(const QHostAddress& peer) const { return m_peers.contains(peer.toString()); }
    int count() const { return int(m_peers.size()); }
    void clear() { m_peers.clear(); }

private:
    // Grows by one prompt at most, and prompts are paced or each asked for by the user.
    QSet<QString> m_peers;
};

} // namespace velorin
