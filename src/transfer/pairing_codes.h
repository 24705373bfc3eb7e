#pragma once

#include "base/steady_clock.h"
#include "model/enums.h"
#include "transfer/transfer_cipher.h"
#include "transfer/transfer_hello.h"

#include <QHash>
#include <QHostAddress>
#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>
#include <optional>

namespace velorin {

// One issued pairing code: bound to the address that asked for it, with the receiver's key
// pair and nonce for it (committed to in the code's answer) and, from the first poll on, the
// sender's public key and hello.
struct PairingCode {
    DataTransferState state = DataTransferState::waiting;
    QHostAddress peer;
    std::chrono::milliseconds since{0}; // issued, or accepted
    quint64 boundOrder = 0; // when the first poll bound the sender's key: 1 for the first code bound, and on
    std::chrono::milliseconds lastPoll{0};
    std::chrono::milliseconds shownAt{0};
    std::shared_ptr<TransferKeyPair> keys;
    QByteArray nonce;
    QByteArray senderPublicKey;
    TransferHello sender;
    QString verificationCode;
    // The one code the receiving user is asked about; its key is revealed to its sender.
    bool shown = false;

    PairingReveal reveal() const { return {keys->publicKey(), nonce}; }
};

// The receiver's table of issued codes. A code lives five minutes from its issue, an accepted
// one five minutes from its acceptance. Each address holds a few codes at most, the table a
// bounded number; making room drops the oldest code that is neither shown nor accepted, of the
// address that holds the most (many addresses binding codes do not push out one sender's code).
class PairingCodes {
public:
    static constexpr std::chrono::minutes kLifetime{5};
    static constexpr int kMaxCodesPerPeer = 4;
    static constexpr int kMaxCodes = 256;

    explicit PairingCodes(const SteadyClock& clock = SteadyClock::system()) : m_clock(clock) {}

    // A new random UUID v4 code for `peer`, stored as waiting.
    QString issue(const QHostAddress& peer);
    // The live entry of a code: none for a code never issued, dropped, or expired.
    PairingCode* find(const QString& code);
    const PairingCode* find(const QString& code) const;
    void setState(const QString& code, DataTransferState state);
    bool noneAccepted() const;
    // The waiting code the receiving user is being asked about, if any.
    std::optional<QString> shownCode() const;
    int size() const { return int(m_codes.size()); }
    // Every code that has not expired.
    QStringList liveCodes() const;
    int countFor(const QHostAddress& peer) const;

private:
    bool expired(const PairingCode& entry) const;
    // Drop the oldest code that is neither shown nor accepted: of `peer`; of the address that
    // holds the most such codes.
    void dropOldest(const QHostAddress& peer);
    void dropOldestOfBiggestHolder();

    const SteadyClock& m_clock;
    QHash<QString, PairingCode> m_codes;
};

// The text form of a random UUID v4: 36 lower-case characters, 8-4-4-4-12.
QString newPairingCode();

} // namespace velorin
