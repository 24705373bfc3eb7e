#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>

#include <stdexcept>

namespace velorin {

class KeyVault;

// A protected value could not be opened (wrong or missing key, damaged text), or the box is closed.
class SecretBoxError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Protects secrets at rest: AES-256-GCM with one per-user key. The key lives in the desktop
// keyring; where no keyring answers it lives in a key file readable only by the user (0600).
// A protected value is "vlsec1:" + base64(nonce | ciphertext | tag); any other text is a plain
// value from an older file and reads as it is.
class SecretBox {
public:
    enum class KeySource { none, keyring, keyFile };

    static SecretBox& instance();
    static QString prefix() { return QStringLiteral("vlsec1:"); }
    // "secret.key" beside the preference file.
    static QString defaultKeyFilePath();

    // Takes the key from `vault` (the desktop keyring when null), else from the key file,
    // else makes a new key and keeps it in the vault or, failing that, in the key file.
    QCoro::Task<> open(QString keyFilePath = defaultKeyFilePath(), KeyVault* vault = nullptr);
    // The key file only (no keyring).
    void openWithKeyFile(const QString& keyFilePath = defaultKeyFilePath());
    void close();
    bool isOpen() const { return m_source != KeySource::none; }
    KeySource keySource() const { return m_source; }

    static bool isProtected(const QString& stored);
    // Throws SecretBoxError when the box is not open.
    QString protect(const QString& plain) const;
    // Plain values come back unchanged; throws SecretBoxError when a protected value does not open.
    QString unprotect(const QString& stored) const;

private:
    void useKeyFile(const QString& path);

    QByteArray m_key;
    KeySource m_source = KeySource::none;
};

} // namespace velorin
