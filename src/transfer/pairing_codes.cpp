/*
 * Keeps the pairing codes in a hash from code text to entry. Issuing clears expired entries, makes
 * room for the address and then for the table, and stores a waiting entry with a fresh key pair
 * and nonce. Acceptance is recorded as the idle state. Lookups check the age themselves, because
 * an expired entry stays in the table until the next issue.
 */
#include "transfer/pairing_codes.h"

#include <QUuid>

#include <algorithm>

namespace velorin {

QString newPairingCode()
{
    // QUuid::createUuid draws from the system's secure source on Linux.
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
}

// The limit is inclusive: an entry stamped at 0 ms is expired from 300000 ms on.
bool PairingCodes::expired(const PairingCode& entry) const { return m_clock.now() - entry.since >= kLifetime; }

void PairingCodes::dropOldest(const QHostAddress& peer)
{
    auto oldest = m_codes.end();
    for (auto it = m_codes.begin(); it != m_codes.end(); ++it) {
        if (it->shown || it->state == DataTransferState::idle || it->peer != peer)
            continue;
        if (oldest == m_codes.end() || it->since < oldest->since)
            oldest = it;
    }
    if (oldest != m_codes.end())
        m_codes.erase(oldest);
}

void PairingCodes::dropOldestOfBiggestHolder()
{
    // Counts only codes that may be dropped. With addresses holding 4, 4 and 1 of them, most is 4
    // and the oldest code of the first two goes; the third address keeps its one.
    QHash<QString, int> held;
    for (const PairingCode& entry : m_codes)
        if (!entry.shown && entry.state != DataTransferState::idle)
            ++held[entry.peer.toString()];
    int most = 0;
    for (const int count : held)
        most = std::max(most, count);
    auto oldest = m_codes.end();
    for (auto it = m_codes.begin(); it != m_codes.end(); ++it) {
        if (it->shown || it->state == DataTransferState::idle || held.value(it->peer.toString()) != most)
            continue;
        if (oldest == m_codes.end() || it->since < oldest->since)
            oldest = it;
    }
    if (oldest != m_codes.end())
        m_codes.erase(oldest);
}

QString PairingCodes::issue(const QHostAddress& peer)
{
    // The purge comes first because countFor also counts expired entries, which could otherwise
    // cost the address a live code.
    for (auto it = m_codes.begin(); it != m_codes.end();)
        it = expired(*it) ? m_codes.erase(it) : std::next(it);
    if (countFor(peer) >= kMaxCodesPerPeer)
        dropOldest(peer);
    if (m_codes.size() >= kMaxCodes)
        dropOldestOfBiggestHolder();
    const QString code = newPairingCode();
    PairingCode entry;
    entry.peer = peer;
    entry.since = m_clock.now();
    entry.keys = std::make_shared<TransferKeyPair>();
    entry.nonce = randomPairingNonce();
    m_codes.insert(code, std::move(entry));
    return code;
}

QStringList PairingCodes::liveCodes() const
{
    QStringList live;
    for (auto it = m_codes.cbegin(); it != m_codes.cend(); ++it)
        if (!expired(*it))
            live << it.key();
    return live;
}

int PairingCodes::countFor(const QHostAddress& peer) const
{
    int n = 0;
    for (const PairingCode& entry : m_codes)
        n += entry.peer == peer ? 1 : 0;
    return n;
}

PairingCode* PairingCodes::find(const QString& code)
{
    // The returned pointer refers into the hash. A later issue can erase or rehash entries, so do
    // not keep it across one.
    auto it = m_codes.find(code);
    return it == m_codes.end() || expired(*it) ? nullptr : &*it;
}

const PairingCode* PairingCodes::find(const QString& code) const
{
    auto it = m_codes.constFind(code);
    return it == m_codes.cend() || expired(*it) ? nullptr : &*it;
}

void PairingCodes::setState(const QString& code, DataTransferState state)
{
    PairingCode* entry = find(code);
    if (!entry)
        return;
    entry->state = state;
    entry->shown = false;
    // Acceptance restarts the five minutes: a code issued at 0:00 and accepted at 4:00 lasts until
    // 9:00.
    if (state == DataTransferState::idle)
        entry->since = m_clock.now();
}

bool PairingCodes::noneAccepted() const
{
    for (auto it = m_codes.cbegin(); it != m_codes.cend(); ++it)
        if (it->state == DataTransferState::idle && !expired(*it))
            return false;
    return true;
}

std::optional<QString> PairingCodes::shownCode() const
{
    for (auto it = m_codes.cbegin(); it != m_codes.cend(); ++it)
        if (it->shown && it->state == DataTransferState::waiting && !expired(*it))
            return it.key();
    return std::nullopt;
}

} // namespace velorin
