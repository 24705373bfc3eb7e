/*
 * Does the cryptography of a device transfer on OpenSSL. Each side makes an X25519 key pair, and
 * the agreed secret, salted with the pairing code, becomes the AES-256-GCM key. The sender seals
 * the payload and wraps it in a JSON envelope; the receiver parses the envelope and opens it with
 * the same key and code. Beside this path, a hash commits to the receiver's key and nonce, and six
 * digits derived from both sides' values can be compared by people. Failing OpenSSL calls throw
 * TransferCryptoError, while a malformed envelope gives none.
 */
#include "transfer/transfer_cipher.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/rand.h>

#include <memory>

namespace velorin {
namespace {

constexpr int kKeyBytes = 32;
constexpr int kNonceBytes = 12;
constexpr int kTagBytes = 16;

// One deleter serves three OpenSSL types: the overload picks the matching free function, so the
// objects are released even when check throws.
struct CtxFree {
    void operator()(EVP_PKEY_CTX* c) const { EVP_PKEY_CTX_free(c); }
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};

void check(bool ok, const char* what)
{
    if (!ok)
        throw TransferCryptoError(what);
}

const unsigned char* bytes(const QByteArray& a) { return reinterpret_cast<const unsigned char*>(a.constData()); }

QByteArray hkdf(const QByteArray& secret, const QByteArray& salt)
{
    std::unique_ptr<EVP_PKEY_CTX, CtxFree> ctx(EVP_PKEY_CTX_new_id(EVP_PKEY_HKDF, nullptr));
    // This label is mixed into the derived key. Both devices need the same bytes, or they derive
    // different keys.
    static const QByteArray info("velorin device transfer v1");
    QByteArray out(kKeyBytes, '\0');
    size_t length = size_t(out.size());
    // The context is tested first and && stops at the first failure, so no call here gets a null
    // one. Some of these functions report failure as a negative number, which a plain truth test
    // would let through.
    check(ctx && EVP_PKEY_derive_init(ctx.get()) > 0 && EVP_PKEY_CTX_set_hkdf_md(ctx.get(), EVP_sha256()) > 0
              && EVP_PKEY_CTX_set1_hkdf_salt(ctx.get(), bytes(salt), int(salt.size())) > 0
              && EVP_PKEY_CTX_set1_hkdf_key(ctx.get(), bytes(secret), int(secret.size())) > 0
              && EVP_PKEY_CTX_add1_hkdf_info(ctx.get(), bytes(info), int(info.size())) > 0
              && EVP_PKEY_derive(ctx.get(), reinterpret_cast<unsigned char*>(out.data()), &length) > 0,
          "key derivation failed");
    return out;
}

} // namespace

struct TransferKeyPair::Key {
    std::unique_ptr<EVP_PKEY, CtxFree> pkey;
};

TransferKeyPair::TransferKeyPair() : m_key(new Key)
{
    m_key->pkey.reset(EVP_PKEY_Q_keygen(nullptr, nullptr, "X25519"));
    if (!m_key->pkey) {
        // The destructor does not run when the constructor throws, so the holder is freed by hand.
        delete m_key;
        throw TransferCryptoError("no X25519 key");
    }
}

TransferKeyPair::~TransferKeyPair() { delete m_key; }

QByteArray TransferKeyPair::publicKey() const
{
    QByteArray out(kKeyBytes, '\0');
    size_t length = size_t(out.size());
    check(EVP_PKEY_get_raw_public_key(m_key->pkey.get(), reinterpret_cast<unsigned char*>(out.data()), &length) > 0,
          "no public key");
    out.resize(qsizetype(length));
    return out;
}

QByteArray TransferKeyPair::sessionKey(const QByteArray& peerPublicKey, const QString& pairingCode) const
{
    check(peerPublicKey.size() == kKeyBytes, "malformed peer key");
    std::unique_ptr<EVP_PKEY, CtxFree> peer(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_X25519, nullptr, bytes(peerPublicKey), size_t(peerPublicKey.size())));
    check(bool(peer), "malformed peer key");
    std::unique_ptr<EVP_PKEY_CTX, CtxFree> ctx(EVP_PKEY_CTX_new(m_key->pkey.get(), nullptr));
    // Derivation runs twice: with a null buffer it only reports the length, then it fills a buffer
    // of that size.
    size_t length = 0;
    // OpenSSL refuses an all-zero secret, which a low-order peer key would give.
    check(ctx && EVP_PKEY_derive_init(ctx.get()) > 0 && EVP_PKEY_derive_set_peer(ctx.get(), peer.get()) > 0
              && EVP_PKEY_derive(ctx.get(), nullptr, &length) > 0,
          "key agreement failed");
    QByteArray secret(qsizetype(length), '\0');
    check(EVP_PKEY_derive(ctx.get(), reinterpret_cast<unsigned char*>(secret.data()), &length) > 0,
          "key agreement failed");
    const QByteArray key = hkdf(secret, pairingCode.toUtf8());
    // Overwrites the raw secret before its buffer is released; only the derived key leaves this
    // method.
    secret.fill('\0');
    return key;
}

QByteArray randomPairingNonce()
{
    QByteArray nonce(kPairingNonceBytes, '\0');
    check(RAND_bytes(reinterpret_cast<unsigned char*>(nonce.data()), kPairingNonceBytes) == 1, "no random bytes");
    return nonce;
}

QByteArray pairingCommitment(const QString& pairingCode, const PairingReveal& receiver)
{
    // The leading label separates this hash from the one behind the verification code, which takes
    // the same fields and more. Labels and field order must match on both devices.
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(QByteArrayView("velorin transfer commitment v2"));
    hash.addData(pairingCode.toUtf8());
    hash.addData(receiver.publicKey);
    hash.addData(receiver.nonce);
    return hash.result();
}

bool revealMatchesCommitment(const QString& pairingCode, const PairingReveal& receiver, const QByteArray& commitment)
{
    // The sizes are checked because the hash joins the fields without separators: fixed lengths
    // keep bytes from shifting between key and nonce unnoticed.
    if (receiver.publicKey.size() != kKeyBytes || receiver.nonce.size() != kPairingNonceBytes)
        return false;
    const QByteArray expected = pairingCommitment(pairingCode, receiver);
    // CRYPTO_memcmp reads the given number of bytes from both sides, so the lengths are compared
    // first. Its running time does not depend on where the bytes differ.
    return commitment.size() == expected.size()
        && CRYPTO_memcmp(commitment.constData(), expected.constData(), size_t(expected.size())) == 0;
}

QString transferVerificationCode(const QString& pairingCode, const PairingReveal& receiver,
                                 const QByteArray& senderPublicKey)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(QByteArrayView("velorin transfer check v2"));
    hash.addData(pairingCode.toUtf8());
    hash.addData(receiver.publicKey);
    hash.addData(receiver.nonce);
    hash.addData(senderPublicKey);
    const QByteArray digest = hash.result();
    // Joins the first eight digest bytes, most significant first, and keeps the last six decimal
    // digits: 1234567890123 gives "890123", and a remainder of 42 is padded to "000042".
    quint64 n = 0;
    for (int i = 0; i < 8; ++i)
        n = (n << 8) | quint8(digest.at(i));
    return QStringLiteral("%1").arg(n % 1000000u, 6, 10, QLatin1Char('0'));
}

SealedPayload sealTransferPayload(const QByteArray& key, const QByteArray& plain, const QString& pairingCode)
{
    check(key.size() == kKeyBytes, "bad key");
    SealedPayload sealed;
    sealed.nonce = QByteArray(kNonceBytes, '\0');
    // Each call draws a new nonce, since GCM loses its protection when one key meets the same
    // nonce twice.
    check(RAND_bytes(reinterpret_cast<unsigned char*>(sealed.nonce.data()), kNonceBytes) == 1, "no random bytes");
    const QByteArray aad = pairingCode.toUtf8();
    std::unique_ptr<EVP_CIPHER_CTX, CtxFree> ctx(EVP_CIPHER_CTX_new());
    QByteArray out(plain.size() + kTagBytes, '\0');
    auto* o = reinterpret_cast<unsigned char*>(out.data());
    int n = 0;
    int total = 0;
    // The nonce length is set before the key and nonce are loaded. The update with a null output
    // feeds in the pairing code as associated data: authenticated but not encrypted, so opening
    // under another code fails.
    check(ctx && EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1
              && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceBytes, nullptr) == 1
              && EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, bytes(key), bytes(sealed.nonce)) == 1
              && EVP_EncryptUpdate(ctx.get(), nullptr, &n, bytes(aad), int(aad.size())) == 1
              && EVP_EncryptUpdate(ctx.get(), o, &n, bytes(plain), int(plain.size())) == 1,
          "encryption failed");
    total = n;
    check(EVP_EncryptFinal_ex(ctx.get(), o + total, &n) == 1, "encryption failed");
    total += n;
    check(EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagBytes, o + total) == 1, "encryption failed");
    // GCM adds no padding, so 100 bytes of text give 116: the ciphertext, then the tag.
    out.resize(total + kTagBytes);
    sealed.cipherText = out;
    return sealed;
}

QByteArray openTransferPayload(const QByteArray& key, const SealedPayload& sealed, const QString& pairingCode)
{
    check(key.size() == kKeyBytes, "bad key");
    // Exactly 16 bytes is valid and means an empty payload; anything shorter would make textBytes
    // negative.
    check(sealed.nonce.size() == kNonceBytes && sealed.cipherText.size() >= kTagBytes, "malformed payload");
    const QByteArray aad = pairingCode.toUtf8();
    const qsizetype textBytes = sealed.cipherText.size() - kTagBytes;
    QByteArray tag = sealed.cipherText.right(kTagBytes);
    std::unique_ptr<EVP_CIPHER_CTX, CtxFree> ctx(EVP_CIPHER_CTX_new());
    QByteArray out(textBytes + 16, '\0');
    auto* o = reinterpret_cast<unsigned char*>(out.data());
    int n = 0;
    check(ctx && EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1
              && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceBytes, nullptr) == 1
              && EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, bytes(key), bytes(sealed.nonce)) == 1
              && EVP_DecryptUpdate(ctx.get(), nullptr, &n, bytes(aad), int(aad.size())) == 1
              && EVP_DecryptUpdate(ctx.get(), o, &n, bytes(sealed.cipherText), int(textBytes)) == 1,
          "decryption failed");
    int total = n;
    // The expected tag has to be in place before the final call, which compares it. Until that
    // succeeds, out holds unauthenticated text, and the throw discards it.
    check(EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagBytes, tag.data()) == 1, "decryption failed");
    // The tag check: a changed byte anywhere fails here.
    check(EVP_DecryptFinal_ex(ctx.get(), o + total, &n) == 1, "the payload does not authenticate");
    total += n;
    out.resize(total);
    return out;
}

QByteArray transferEnvelope(const SealedPayload& sealed)
{
    QJsonObject o;
    o.insert(QStringLiteral("i"), QString::fromLatin1(sealed.nonce.toBase64()));
    o.insert(QStringLiteral("data"), QString::fromLatin1(sealed.cipherText.toBase64()));
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

std::optional<SealedPayload> readTransferEnvelope(const QByteArray& body)
{
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    if (!doc.isObject())
        return std::nullopt;
    const QJsonValue i = doc.object().value(QStringLiteral("i"));
    const QJsonValue data = doc.object().value(QStringLiteral("data"));
    if (!i.isString() || !data.isString())
        return std::nullopt;
    // Strict decoding refuses stray characters that the default would skip. The sizes are left for
    // openTransferPayload to check.
    const auto strict = QByteArray::AbortOnBase64DecodingErrors;
    auto nonce = QByteArray::fromBase64Encoding(i.toString().toLatin1(), strict);
    auto text = QByteArray::fromBase64Encoding(data.toString().toLatin1(), strict);
    if (!nonce || !text)
        return std::nullopt;
    return SealedPayload{*nonce, *text};
}

} // namespace velorin
