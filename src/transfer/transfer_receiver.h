#pragma once

#include "transfer/transfer_hello.h"
#include "transfer/transfer_http_handler.h"

#include <QHostAddress>
#include <QObject>
#include <QTimer>

#include <functional>
#include <optional>

namespace velorin {

struct TransferReceiverOptions {
    // The address the endpoint listens on and the QR code shows; none: no LAN.
    std::function<std::optional<QHostAddress>()> lanAddress;
    std::chrono::milliseconds consentTimeout{100000};
    const SteadyClock* clock = &SteadyClock::system();
    QByteArray icon;

    // The program's: the LAN's IPv4 address and the application icon.
    static TransferReceiverOptions programDefaults();
};

// The receiving side: runs the endpoint, holds the one pending consent request and hands
// a payload that opened to `onDecrypted`. The endpoint stops after one payload was read.
class TransferReceiver : public QObject {
    Q_OBJECT
public:
    TransferReceiver(std::function<void(const QString&)> onDecrypted, TransferReceiverOptions options,
                     TransferHello hello = TransferHello::own(), QObject* parent = nullptr);
    ~TransferReceiver() override;

    const TransferHello& hello() const { return m_hello; }
    TransferHttpHandler& handler() { return m_handler; }
    std::optional<QString> wifiAddress() const { return m_wifiAddress; }
    // "http://<address>:<port>" while serving, else empty.
    QString address() const;
    std::optional<QString> pendingPeerCode() const { return m_pendingCode; }
    std::optional<QString> pendingPeerName() const { return m_pendingName; }
    QString pendingVerificationCode() const { return m_pendingVerification; }

    void startTransferReceiver();
    void acceptTransfer();
    void rejectTransfer();
    void dispose();

signals:
    void changed();

private:
    QByteArray transferInfoJson();
    void onPairingRequest(const QString& code, const TransferHello& sender, const QString& verification);
    void onPairingTimeout(const QString& code, const QString& name);
    bool onTransferData(const QString& code, const QString& text);
    void onTransferFailed(const QString& error);
    void clearPending();

    std::function<void(const QString&)> m_onDecrypted;
    TransferReceiverOptions m_options;
    TransferHello m_hello;
    TransferHttpHandler m_handler;
    std::optional<QString> m_wifiAddress;
    std::optional<QString> m_pendingCode;
    std::optional<QString> m_pendingName;
    QString m_pendingVerification;
    QTimer m_consentTimer;
    bool m_disposed = false;
};

} // namespace velorin
