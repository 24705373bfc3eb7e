#include "transfer/pairing_codes.h"

#include <QUuid>

namespace velorin {

QString newPairingCode()
{
    // QUuid::createUuid draws from the system's secure source on Linux.
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
}

bool PairingCodes::expired(const PairingCode& entry) const { return m_clock.now() - entry.issuedAt >= kLifetime; }

QString PairingCodes::issue(const QHostAddress& peer)
{
    for (auto it = m_codes.begin(); it != m_codes.end();)
        it = expired(*it) ? m_codes.erase(it) : std::next(it);
    if (m_codes.size() > kMaxCodes)
        m_codes.clear();
    const QString code = newPairingCode();
    PairingCode entry;
    entry.peer = peer;
    entry.issuedAt = m_clock.now();
    entry.keys = std::make_shared<TransferKeyPair>();
    m_codes.insert(code, std::move(entry));
    return code;
}

PairingCode* PairingCodes::find(const QString& code)
{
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
    if (PairingCode* entry = find(code))
        entry->state = state;
}

bool PairingCodes::noneAccepted() const
{
    for (auto it = m_codes.cbegin(); it != m_codes.cend(); ++it)
        if (it->state == DataTransferState::idle && !expired(*it))
            return false;
    return true;
}

} // namespace velorin
