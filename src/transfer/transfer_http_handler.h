#pragma once

#include "transfer/pairing_codes.h"
#include "transfer/transfer_hello.h"

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QVariantMap>

#include <functional>
#include <optional>

class QTcpServer;
class QTcpSocket;

namespace velorin {

// One request as the endpoint routes it.
struct TransferRequest {
    QByteArray method;
    QString path;       // without the leading "/"
    QVariantMap query;
    QString target;     // path and query as sent, for the "Request for" answer
    QByteArray body;
    QHostAddress peer;
};

struct TransferResponse {
    int status = 200;
    QByteArray contentType;
    QByteArray body;
};

// The receiving instance's HTTP endpoint: hello record, pairing codes and the payload post.
//
// Pairing: the code's answer carries only a commitment to the receiver's key and nonce. The
// first poll binds the sender's key to the code; only then, and only for the one code the
// receiving user is asked about, does a poll's answer reveal them. Both ends' digits are thus
// fixed by values each side chose before it saw the other's: whoever sits in between gets one
// guess per pairing, and each guess is a prompt the receiving user sees.
class TransferHttpHandler : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kMaxBodyBytes = 1024 * 1024;
    // Connections served at once, and from any one address.
    static constexpr int kMaxConnections = 64;
    static constexpr int kMaxConnectionsPerPeer = 8;
    // A connection that sends nothing for this long is closed, and one whose request is not in
    // after the longer limit.
    static constexpr int kIdleTimeoutMs = 3000;
    static constexpr int kRequestTimeoutMs = 10000;

    explicit TransferHttpHandler(const SteadyClock& clock = SteadyClock::system(), QObject* parent = nullptr);
    ~TransferHttpHandler() override;

    // The body of the hello answer, for the address that asked.
    std::function<QByteArray(const QHostAddress& peer)> infoProvider;
    // A poll of a waiting code from the address it was issued to, while no code is accepted and
    // no other code is shown. Answers whether the receiving user is now asked about it.
    std::function<bool(const QString& code, const TransferHello& sender, const QString& verificationCode)>
        pairingRequestHandler;
    // The decrypted payload of an accepted code; answers whether it was read.
    std::function<bool(const QString& code, const QString& text)> dataHandler;
    // A payload of an accepted code that did not open, with the reason.
    std::function<void(const QString& code, const QString& error)> dataFailed;
    QByteArray icon;

    // Listens on `address` only, at a port the system picks; closes a running server first.
    bool startTransferServer(const QHostAddress& address);
    void stopTransferServer();
    std::optional<int> port() const;
    bool isServing() const;

    // Only the shown code can be accepted.
    void acceptPairing(const QString& code);
    void rejectPairing(const QString& code);
    bool noCodeAccepted() const { return m_codes.noneAccepted(); }
    std::optional<DataTransferState> stateOf(const QString& code) const;
    // The code the receiving user is asked about, with its sender's name and digits.
    std::optional<QString> shownCode() const { return m_codes.shownCode(); }
    const PairingCode* entry(const QString& code) const { return m_codes.find(code); }
    PairingCodes& codes() { return m_codes; }
    // Connections open now.
    int openConnections() const;

    TransferResponse handleTransferRequest(const TransferRequest& request);

private:
    TransferResponse answerCodes(const TransferRequest& request);
    TransferResponse answerPoll(const TransferRequest& request, const QString& code);
    TransferResponse answerPost(const TransferRequest& request, const QString& code);
    void onConnection();
    void serve(QTcpSocket* socket);

    PairingCodes m_codes;
    QPointer<QTcpServer> m_server;
};

} // namespace velorin
