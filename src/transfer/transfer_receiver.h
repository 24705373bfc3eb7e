#pragma once

#include "transfer/transfer_hello.h"
#include "transfer/transfer_http_handler.h"

#include <QHostAddress>
#include <QObject>
#include <QSet>
#include <QTimer>

#include <functional>
#include <optional>

namespace velorin {

struct TransferReceiverOptions {
    // The address the endpoint listens on and the QR code shows; none: no LAN.
    std::function<std::optional<QHostAddress>()> lanAddress;
    std::chrono::milliseconds consentTimeout{100000};
    // How often a receiver without a LAN address looks again.
    std::chrono::milliseconds lanRetry{3000};
    const SteadyClock* clock = &SteadyClock::system();
    QByteArray icon;
    // The addresses not asked about again; none: a set of this receiver's own.
    std::shared_ptr<TurnedAwayPeers> turnedAway;

    // The program's: the LAN's IPv4 address, the application icon, and the addresses turned
    // away during this run.
    static TransferReceiverOptions programDefaults();
};

// The receiving side: runs the endpoint, asks its user about one pairing at a time (showing
// who asks: the name it gives itself and its address) and hands a payload that opened to
// `onDecrypted`. The endpoint stops after one payload was read.
class TransferReceiver : public QObject {
    Q_OBJECT
public:
    TransferReceiver(std::function<void(const QString&)> onDecrypted, TransferReceiverOptions options,
                     TransferHello hello = TransferHello::own(), QObject* parent = nullptr);
    ~TransferReceiver() override;

    const TransferHello& hello() const { return m_hello; }
    TransferHttpHandler& handler() { return m_handler; }
    std::optional<QString> wifiAddress() const { return m_wifiAddress; }
    // Whether a start found no LAN address, or found one it could not listen on.
    bool noLanAddress() const { return m_noLan; }
    bool listenFailed() const { return m_listenFailed; }
    // "http://<address>:<port>" while serving, else empty.
    QString address() const;
    // The pairing the user is asked about: its code, its sender's name and the digits.
    std::optional<QString> pendingPeerCode() const { return m_handler.shownCode(); }
    std::optional<QString> pendingPeerName() const;
    // The address the pending pairing's sender polls from: the name is its own choice, this not.
    QString pendingPeerAddress() const;
    QString pendingVerificationCode() const;
    // Other devices waiting for their turn, in the order they would be asked.
    QList<WaitingSender> waitingSenders() const { return m_handler.waitingSenders(); }
    int waitingPeers() const { return m_handler.waitingBehind(); }
    // The user asks about the device at `address` now, ahead of the others.
    void askNow(const QString& address);
    // Devices that are not asked about again (this run, in the program), and the user's word
    // to let them try again.
    int turnedAwayPeers() const { return m_handler.turnedAway(); }
    void letTurnedAwayTryAgain();

    void startTransferReceiver();
    // Accept and Reject act on `code`, the pairing whose digits the user saw, and only while it
    // is the one asked about; without a code, on the one asked about now.
    void acceptTransfer(const std::optional<QString>& code = std::nullopt);
    void rejectTransfer(const std::optional<QString>& code = std::nullopt);
    void dispose();

signals:
    void changed();

private:
    QByteArray transferInfoJson(const QHostAddress& peer);
    bool onPairingRequest(const QString& code, const TransferHello& sender);
    void onPairingTimeout(const QString& code, const QString& name);
    bool onTransferData(const QString& code, const QString& text);
    void onTransferFailed(const QString& error);
    // The code to act on: the pending one, when `code` is none or names it.
    std::optional<QString> pendingMatching(const std::optional<QString>& code) const;

    std::function<void(const QString&)> m_onDecrypted;
    TransferReceiverOptions m_options;
    TransferHello m_hello;
    TransferHttpHandler m_handler;
    std::optional<QString> m_wifiAddress;
    bool m_noLan = false;
    bool m_listenFailed = false;
    QSet<QString> m_announcedPeers;
    QTimer m_retry; // looks for a LAN address again while there is none
    bool m_disposed = false;
};

} // namespace velorin
