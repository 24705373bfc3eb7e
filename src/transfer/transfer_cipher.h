#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <stdexcept>

namespace velorin {

// A key agreement, key or payload that does not check out.
class TransferCryptoError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One side's ephemeral X25519 key pair, made for one pairing code and dropped with it.
class TransferKeyPair {
public:
    TransferKeyPair();
    ~TransferKeyPair();
    TransferKeyPair(const TransferKeyPair&) = delete;
    TransferKeyPair& operator=(const TransferKeyPair&) = delete;

    // The 32 raw bytes of the public key.
    QByteArray publicKey() const;
    // The payload key: HKDF-SHA256 over the X25519 secret shared with `peerPublicKey`, salted
    // with the pairing code. Throws TransferCryptoError for a malformed or low-order peer key.
    QByteArray sessionKey(const QByteArray& peerPublicKey, const QString& pairingCode) const;

private:
    struct Key;
    Key* m_key;
};

// The receiver's pairing secrets for one code: its key pair and a random nonce, hidden behind
// a commitment until the sender's key is bound. Digits that depend on values each side fixed
// before it saw the other's leave someone in between one guess per pairing.
struct PairingReveal {
    QByteArray publicKey; // 32 bytes
    QByteArray nonce;     // kPairingNonceBytes
};
inline constexpr int kPairingNonceBytes = 16;
QByteArray randomPairingNonce();
// SHA-256 over the code, the receiver's key and its nonce: what the code answer carries.
QByteArray pairingCommitment(const QString& pairingCode, const PairingReveal& receiver);
// Whether a reveal is the one the commitment was made to (compared in constant time).
bool revealMatchesCommitment(const QString& pairingCode, const PairingReveal& receiver, const QByteArray& commitment);

// The six digits both screens show: a hash of the code, the receiver's key and nonce and the
// sender's key. Equal digits mean that no one in between swapped the keys.
QString transferVerificationCode(const QString& pairingCode, const PairingReveal& receiver,
                                 const QByteArray& senderPublicKey);

// AES-256-GCM under `key` with a fresh 12-byte nonce; the pairing code is authenticated with it.
struct SealedPayload {
    QByteArray nonce;
    QByteArray cipherText; // with its 16-byte tag at the end
};
SealedPayload sealTransferPayload(const QByteArray& key, const QByteArray& plain, const QString& pairingCode);
// Throws TransferCryptoError when the text was changed, or the key or code differ.
QByteArray openTransferPayload(const QByteArray& key, const SealedPayload& sealed, const QString& pairingCode);

// The envelope on the wire: {"data": Base64, "i": Base64}.
QByteArray transferEnvelope(const SealedPayload& sealed);
std::optional<SealedPayload> readTransferEnvelope(const QByteArray& body);

} // namespace velorin
