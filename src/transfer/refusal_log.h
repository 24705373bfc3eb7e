#pragma once

#include <QHostAddress>
#include <QSet>
#include <QString>

namespace velorin {

// Refusals of LAN peers, logged once per peer and reason: a host that asks again and again,
// a thousand times a second, writes one line, not one a try.
class RefusalLog {
public:
    // Peers beyond this many are no longer told apart: one more line says so.
    static constexpr int kMaxPeers = 1024;

    void note(const QHostAddress& peer, const QString& why);

private:
    QSet<QString> m_logged;
    bool m_full = false;
};

} // namespace velorin
