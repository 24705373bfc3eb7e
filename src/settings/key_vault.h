#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>

#include <chrono>

namespace velorin {

// A place outside the preference file that keeps the secret key: the desktop keyring.
class KeyVault {
public:
    enum class Status { found, notFound, unavailable };
    struct ReadResult {
        Status status = Status::unavailable;
        QByteArray key;
        QString error;  // why it is unavailable
    };

    virtual ~KeyVault() = default;
    virtual QCoro::Task<ReadResult> read() = 0;
    // Answers whether the key was stored.
    virtual QCoro::Task<bool> write(const QByteArray& key) = 0;
};

// The desktop keyring through QtKeychain (Secret Service, KWallet). A job that does not answer
// within `timeout` counts as unavailable, so start-up never hangs on a missing keyring service.
class QtKeychainVault : public KeyVault {
public:
    explicit QtKeychainVault(QString service = QStringLiteral("Velorin"),
                             QString entry = QStringLiteral("preferences-key"),
                             std::chrono::milliseconds timeout = std::chrono::milliseconds(2000));

    QCoro::Task<ReadResult> read() override;
    QCoro::Task<bool> write(const QByteArray& key) override;

private:
    QString m_service;
    QString m_entry;
    std::chrono::milliseconds m_timeout;
};

} // namespace velorin
