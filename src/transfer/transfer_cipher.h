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

// The six digits both screens show: a hash of both public keys and the code. Equal digits
// mean that no one in between swapped the keys.
QString transferVerificationCode(const QByteArray& receiverPublicKey, const QByteArray& senderPublicKey,
                                 const QString& pairingCode);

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
