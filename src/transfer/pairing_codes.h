#pragma once

#include "base/steady_clock.h"
#include "model/enums.h"
#include "transfer/transfer_cipher.h"

#include <QHash>
#include <QHostAddress>
#include <QString>

#include <chrono>
#include <memory>

namespace velorin {

// One issued pairing code: bound to the address that asked for it, with the receiver's key
// pair for it and, from the first poll on, the sender's public key.
struct PairingCode {
    DataTransferState state = DataTransferState::waiting;
    QHostAddress peer;
    std::chrono::milliseconds issuedAt{0};
    std::shared_ptr<TransferKeyPair> keys;
    QByteArray senderPublicKey;
    QString verificationCode;
};

// The receiver's table of issued codes. Codes are single-use and expire after five minutes.
class PairingCodes {
public:
    static constexpr std::chrono::minutes kLifetime{5};
    static constexpr int kMaxCodes = 1000;

    explicit PairingCodes(const SteadyClock& clock = SteadyClock::system()) : m_clock(clock) {}

    // A new random UUID v4 code for `peer`, stored as waiting. Drops expired codes first, and
    // every code once more than kMaxCodes are held.
    QString issue(const QHostAddress& peer);
    // The live entry of a code: none for a code never issued, dropped, or expired.
    PairingCode* find(const QString& code);
    const PairingCode* find(const QString& code) const;
    void setState(const QString& code, DataTransferState state);
    bool noneAccepted() const;
    int size() const { return int(m_codes.size()); }

private:
    bool expired(const PairingCode& entry) const;

    const SteadyClock& m_clock;
    QHash<QString, PairingCode> m_codes;
};

// The text form of a random UUID v4: 36 lower-case characters, 8-4-4-4-12.
QString newPairingCode();

} // namespace velorin
