#pragma once

#include "model/enums.h"
#include "transfer/transfer_cipher.h"
#include "transfer/transfer_hello.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>

#include <memory>
#include <optional>

namespace velorin {

class HttpClient;

// What a probe found: a usable target (state none, with its name), a newer one (lowVersion)
// or none at all (unsupported).
struct TransferProbe {
    std::optional<DataTransferState> state;
    std::optional<QString> friendlyName;
};

// One pairing as the sender holds it: the code, its own key pair and, once the receiver's
// key is known, the session key and the digits both screens show.
struct TransferPairing {
    QString code;
    QByteArray receiverPublicKey;
    std::shared_ptr<TransferKeyPair> keys;
    QByteArray sessionKey;
    QString verificationCode;
};

// Whether a text holds an IPv4 address anywhere (not anchored).
bool containsIPv4Address(const QString& text);

// The sending side's client of the endpoint. `countdown` (polls left) drives the page's label.
class TransferSender : public QObject {
    Q_OBJECT
public:
    explicit TransferSender(TransferHello hello = TransferHello::own(), QObject* parent = nullptr);
    ~TransferSender() override;

    const TransferHello& hello() const { return m_hello; }
    int countdown() const { return m_countdown; }
    // The six digits of the pairing in progress, empty before the receiver's key is known.
    QString verificationCode() const { return m_verification; }
    void setPollIntervalMs(int ms) { m_pollIntervalMs = ms; }
    HttpClient& httpClient() { return *m_client; }

    QCoro::Task<TransferProbe> probeTransferTarget(QString url);
    QCoro::Task<std::optional<TransferPairing>> requestPairingCode(QString url);
    // `idle` once the receiving user accepted, else `reject`.
    QCoro::Task<DataTransferState> pollPairingCode(QString url, TransferPairing pairing, std::optional<int> countdown = {});
    // Encrypts `payload` under the pairing's key and posts it; true only for a 2xx answer.
    QCoro::Task<bool> postTransferData(QString url, TransferPairing pairing, QByteArray payload);

signals:
    void changed();

private:
    void setCountdown(int value);

    TransferHello m_hello;
    std::unique_ptr<HttpClient> m_client;
    int m_countdown = 0;
    int m_pollIntervalMs = 1000;
    QString m_verification;
};

} // namespace velorin
