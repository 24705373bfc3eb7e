/*
 * Encrypts texts with one key and decides where that key is kept. open() asks the vault first and
 * falls back to useKeyFile(), which reads the key file or makes a new key; either way m_key and
 * m_source end up set, and protect() depends on both. seal() and unseal() mirror each other and
 * must agree on the nonce, tag and kAad. open() is a coroutine, so the box stays closed until the
 * awaited vault calls have answered.
 */
#include "settings/secret_box.h"

#include "base/app_paths.h"
#include "base/logging.h"
#include "settings/key_vault.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>

namespace velorin {
namespace {

// These sizes are part of the stored format: with another nonce or tag size, unseal() would cut
// existing values in the wrong places. AES-256 needs exactly 32 key bytes.
constexpr int kKeySize = 32;
constexpr int kNonceSize = 12;
constexpr int kTagSize = 16;
constexpr char kKeyFileHeader[] = "vlkey1:";
// Binds every ciphertext to this format, so a value cut from elsewhere does not open.
constexpr unsigned char kAad[] = {'v', 'l', 's', 'e', 'c', '1'};

using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

QByteArray randomBytes(int n)
{
    QByteArray out(n, Qt::Uninitialized);
    // Anything but 1 means the buffer was not filled, so its uninitialised bytes must not be used
    // as a key or nonce.
    if (RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), n) != 1)
        throw SecretBoxError("no secure random source");
    return out;
}

QByteArray seal(const QByteArray& key, const QByteArray& plain)
{
    // GCM breaks down when a nonce repeats under the same key, so each call draws a new one. The
    // same text therefore seals to a different value each time.
    const QByteArray nonce = randomBytes(kNonceSize);
    CipherCtx ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    QByteArray cipher(plain.size() + kTagSize, Qt::Uninitialized);
    auto* out = reinterpret_cast<unsigned char*>(cipher.data());
    int len = 0;
    int total = 0;
    // The cipher is chosen first without key or nonce, so the nonce length is set before the nonce
    // itself goes in. The chain stops at the first failing call. Passing a null output buffer
    // feeds kAad in as authenticated data only.
    bool ok = ctx && EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1
        && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) == 1
        && EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, reinterpret_cast<const unsigned char*>(key.constData()),
                              reinterpret_cast<const unsigned char*>(nonce.constData())) == 1
        && EVP_EncryptUpdate(ctx.get(), nullptr, &len, kAad, sizeof kAad) == 1
        && EVP_EncryptUpdate(ctx.get(), out, &len, reinterpret_cast<const unsigned char*>(plain.constData()),
                             static_cast<int>(plain.size())) == 1;
    total = len;
    ok = ok && EVP_EncryptFinal_ex(ctx.get(), out + total, &len) == 1;
    total += len;
    // The tag exists only after the final step. A 5-byte text thus becomes 12 + 5 + 16 = 33 bytes.
    ok = ok && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, out + total) == 1;
    if (!ok)
        throw SecretBoxError("encryption failed");
    cipher.resize(total + kTagSize);
    return nonce + cipher;
}

QByteArray unseal(const QByteArray& key, const QByteArray& sealed)
{
    // An empty text seals to exactly 28 bytes, nonce and tag alone, so anything shorter cannot
    // have come from seal().
    if (sealed.size() < kNonceSize + kTagSize)
        throw SecretBoxError("protected value is too short");
    const auto* nonce = reinterpret_cast<const unsigned char*>(sealed.constData());
    const auto* body = nonce + kNonceSize;
    const int bodySize = static_cast<int>(sealed.size()) - kNonceSize - kTagSize;
    QByteArray tag = sealed.right(kTagSize);
    QByteArray plain(bodySize, Qt::Uninitialized);
    auto* out = reinterpret_cast<unsigned char*>(plain.data());
    CipherCtx ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    int len = 0;
    // The steps follow seal(), with the same kAad. The expected tag has to be set before the final
    // call, which compares it.
    bool ok = ctx && EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1
        && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) == 1
        && EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, reinterpret_cast<const unsigned char*>(key.constData()),
                              nonce) == 1
        && EVP_DecryptUpdate(ctx.get(), nullptr, &len, kAad, sizeof kAad) == 1
        && EVP_DecryptUpdate(ctx.get(), out, &len, body, bodySize) == 1
        && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, tag.data()) == 1;
    int total = len;
    // Only this call proves that key, nonce, kAad and ciphertext belong together. Until it returns
    // 1, the bytes in plain are unverified and must not leave the function.
    ok = ok && EVP_DecryptFinal_ex(ctx.get(), out + total, &len) == 1;
    if (!ok)
        throw SecretBoxError("protected value does not open with this key");
    plain.resize(total + len);
    return plain;
}

// None covers a file that cannot be opened, a wrong header and a key of the wrong length alike;
// useKeyFile() treats them all as damage. Trimming drops the newline that writeKeyFile() appends.
std::optional<QByteArray> readKeyFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray text = file.readAll().trimmed();
    if (!text.startsWith(kKeyFileHeader))
        return std::nullopt;
    // sizeof counts the terminating zero: the header has 7 characters and sizeof gives 8, so the
    // Base64 text starts at 7.
    const QByteArray key = QByteArray::fromBase64(text.mid(int(sizeof kKeyFileHeader) - 1));
    if (key.size() != kKeySize)
        return std::nullopt;
    return key;
}

// Creates the file with mode 0600 from the first byte on and renames it into place.
void writeKeyFile(const QString& path, const QByteArray& key)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QByteArray target = QFile::encodeName(path);
    // The temporary file sits beside the target, so the rename stays within one file system.
    const QByteArray temp = target + ".new";
    ::unlink(temp.constData());
    // O_EXCL makes the call fail if the name already exists, so the mode given here applies to a
    // newly created file.
    const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0)
        throw SecretBoxError(std::string("cannot create key file: ") + std::strerror(errno));
    const QByteArray text = QByteArray(kKeyFileHeader) + key.toBase64() + '\n';
    // The sync comes before the rename, so the final name does not point to a key that has yet to
    // reach the disk.
    const bool ok = ::write(fd, text.constData(), size_t(text.size())) == text.size() && ::fsync(fd) == 0;
    ::close(fd);
    if (!ok || ::rename(temp.constData(), target.constData()) != 0) {
        ::unlink(temp.constData());
        throw SecretBoxError(std::string("cannot write key file: ") + std::strerror(errno));
    }
}

void logKeyFileUseOnce(const QString& path, const QString& why)
{
    static bool said = false;
    if (said)
        return;
    said = true;
    logWarning(QStringLiteral("系统钥匙串不可用（%1），密钥保存在仅当前用户可读的文件中: %2").arg(why, path));
}

} // namespace

SecretBox& SecretBox::instance()
{
    static SecretBox box;
    return box;
}

QString SecretBox::defaultKeyFilePath()
{
    return QDir(AppPaths::supportFolder()).filePath(QStringLiteral("secret.key"));
}

void SecretBox::useKeyFile(const QString& path)
{
    const QByteArray encoded = QFile::encodeName(path);
    struct stat st {};
    if (::stat(encoded.constData(), &st) == 0) {
        if (auto key = readKeyFile(path)) {
            // The mask covers the group and other bits: 0644 leaves 044 and is tightened, 0600
            // leaves 0 and passes.
            if ((st.st_mode & 077) != 0) {
                ::chmod(encoded.constData(), S_IRUSR | S_IWUSR);
                logWarning(QStringLiteral("密钥文件权限过宽，已改为仅当前用户可读: ") + path);
            }
            m_key = *key;
            m_source = KeySource::keyFile;
            return;
        }
        // A damaged key opens nothing; keep it for inspection rather than overwrite it.
        const QString aside = path + QStringLiteral(".broken-")
            + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
        // Moving the file also frees the path for the new key below, which cannot open values
        // sealed with the old one.
        QFile::rename(path, aside);
        logError(QStringLiteral("密钥文件已损坏，已另存为 %1，已保存的密码需重新输入").arg(aside));
    }
    const QByteArray key = randomBytes(kKeySize);
    // The key is stored before it is used. If writing throws, the box stays closed and nothing
    // gets sealed with a key that was never kept.
    writeKeyFile(path, key);
    m_key = key;
    m_source = KeySource::keyFile;
}

void SecretBox::openWithKeyFile(const QString& keyFilePath)
{
    close();
    useKeyFile(keyFilePath);
}

// The path is taken by value because the coroutine may outlive the caller's string across a
// suspension. A vault passed in must live until the task finishes.
QCoro::Task<> SecretBox::open(QString keyFilePath, KeyVault* vault)
{
    close();
    // Held in the coroutine frame, so the default vault survives both awaits.
    std::unique_ptr<KeyVault> own;
    if (!vault) {
        own = std::make_unique<QtKeychainVault>();
        vault = own.get();
    }
    const KeyVault::ReadResult read = co_await vault->read();
    if (read.status == KeyVault::Status::found && read.key.size() == kKeySize) {
        m_key = read.key;
        m_source = KeySource::keyring;
        co_return;
    }
    // Neither case writes to the vault: an entry of the wrong length is left as it is, and an
    // unavailable keyring may hold a key that cannot be seen now.
    if (read.status == KeyVault::Status::found || read.status == KeyVault::Status::unavailable) {
        logKeyFileUseOnce(keyFilePath, read.status == KeyVault::Status::found ? QStringLiteral("bad key")
                                                                                : read.error);
        useKeyFile(keyFilePath);
        co_return;
    }
    // The keyring answers but holds no key: an older key file still wins, so its secrets open.
    if (QFile::exists(keyFilePath)) {
        useKeyFile(keyFilePath);
        co_return;
    }
    const QByteArray key = randomBytes(kKeySize);
    // The new key is adopted only once the vault confirms it; otherwise it is dropped and
    // useKeyFile() makes its own.
    if (co_await vault->write(key)) {
        m_key = key;
        m_source = KeySource::keyring;
        co_return;
    }
    logKeyFileUseOnce(keyFilePath, QStringLiteral("write refused"));
    useKeyFile(keyFilePath);
}

void SecretBox::close()
{
    m_key.fill('\0');
    m_key.clear();
    m_source = KeySource::none;
}

bool SecretBox::isProtected(const QString& stored)
{
    return stored.startsWith(prefix());
}

QString SecretBox::protect(const QString& plain) const
{
    if (!isOpen())
        throw SecretBoxError("secret box is not open");
    return prefix() + QString::fromLatin1(seal(m_key, plain.toUtf8()).toBase64());
}

QString SecretBox::unprotect(const QString& stored) const
{
    // Tested before isOpen(), so plain values can be read even while the box is closed.
    if (!isProtected(stored))
        return stored;
    if (!isOpen())
        throw SecretBoxError("secret box is not open");
    // With this option damaged Base64 decodes to an empty array, which unseal() rejects as too
    // short; without it, invalid characters would be skipped.
    const QByteArray sealed = QByteArray::fromBase64(stored.mid(prefix().size()).toLatin1(),
                                                     QByteArray::AbortOnBase64DecodingErrors);
    return QString::fromUtf8(unseal(m_key, sealed));
}

} // namespace velorin
