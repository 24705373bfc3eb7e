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
class TransferHttpHandler : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kMaxBodyBytes = 1024 * 1024;

    explicit TransferHttpHandler(const SteadyClock& clock = SteadyClock::system(), QObject* parent = nullptr);
    ~TransferHttpHandler() override;

    // The body of the hello answer.
    std::function<QByteArray()> infoProvider;
    // A poll of a waiting code from the address it was issued to, while no code is accepted.
    std::function<void(const QString& code, const TransferHello& sender, const QString& verificationCode)>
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

    void acceptPairing(const QString& code);
    void rejectPairing(const QString& code);
    bool noCodeAccepted() const { return m_codes.noneAccepted(); }
    std::optional<DataTransferState> stateOf(const QString& code) const;
    PairingCodes& codes() { return m_codes; }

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
