#pragma once

#include "base/steady_clock.h"
#include "model/enums.h"
#include "transfer/transfer_cipher.h"
#include "transfer/transfer_hello.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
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

// One pairing as the sender holds it: the code, the receiver's commitment, its own key pair
// and, once the receiver has revealed the key it committed to, the session key and the digits
// both screens show.
struct TransferPairing {
    QString code;
    QByteArray commitment;
    std::shared_ptr<TransferKeyPair> keys;
    QByteArray receiverPublicKey;
    QByteArray sessionKey;
    QString verificationCode;
    bool accepted = false; // the receiving user accepted the code
};

// Whether a text holds an IPv4 address anywhere (not anchored).
bool containsIPv4Address(const QString& text);

// The sending side's client of the endpoint. `countdown` (seconds left of the wait for the
// receiving user) drives the page's label; the wait is measured on the clock, so answers that
// come late do not stretch it. Nothing is posted until the sending user has confirmed that both
// screens show the same digits.
class TransferSender : public QObject {
    Q_OBJECT
public:
    enum class Confirmation { none, confirmed, cancelled };

    explicit TransferSender(TransferHello hello = TransferHello::own(), const SteadyClock& clock = SteadyClock::system(),
                            QObject* parent = nullptr);
    ~TransferSender() override;

    const TransferHello& hello() const { return m_hello; }
    int countdown() const { return m_countdown; }
    // The pairing in progress; none before a code was issued.
    const std::optional<TransferPairing>& pairing() const { return m_pairing; }
    // The six digits of the pairing in progress, empty before the receiver revealed its key.
    QString verificationCode() const { return m_pairing ? m_pairing->verificationCode : QString(); }
    Confirmation confirmation() const { return m_confirmation; }
    void setPollIntervalMs(int ms) { m_pollIntervalMs = ms; }
    HttpClient& httpClient() { return *m_client; }

    QCoro::Task<TransferProbe> probeTransferTarget(QString url);
    // Starts a pairing with `url`; false when no code came.
    QCoro::Task<bool> requestPairingCode(QString url);
    // Polls the pairing's code for `countdown` seconds of the clock: `idle` once the receiving
    // user accepted, else `reject` (also for an answer that comes after the wait is over). A
    // key that is not the one the receiver committed to ends the pairing as `reject`.
    QCoro::Task<DataTransferState> pollPairingCode(QString url, std::optional<int> countdown = {});
    // The sending user's answer to the digits: the same on both screens, or not (or gave up).
    void confirmPairing();
    void cancelPairing();
    // Encrypts `payload` under the pairing's key and posts it, only once the receiving user
    // accepted and the sending user confirmed the digits; true only for a 2xx answer.
    QCoro::Task<bool> postTransferData(QString url, QByteArray payload);

signals:
    void changed();

private:
    void setCountdown(int value);
    // The receiver's key and nonce from a poll's answer; false when they break the commitment.
    bool takeReveal(const QJsonObject& answer);

    TransferHello m_hello;
    const SteadyClock& m_clock;
    std::unique_ptr<HttpClient> m_client;
    int m_countdown = 0;
    std::chrono::milliseconds m_deadline{0};
    int m_pollIntervalMs = 1000;
    std::optional<TransferPairing> m_pairing;
    Confirmation m_confirmation = Confirmation::none;
};

} // namespace velorin
