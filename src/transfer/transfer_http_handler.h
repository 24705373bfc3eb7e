#pragma once

#include "transfer/pairing_codes.h"
#include "transfer/pairing_offers.h"
#include "transfer/refusal_log.h"
#include "transfer/transfer_hello.h"
#include "transfer/turned_away_peers.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QTimer>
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

// A sender waiting for its turn: the name it gives itself, and the address it polls from.
struct WaitingSender {
    QHostAddress peer;
    QString name;
};

// The receiving instance's HTTP endpoint: hello record, pairing codes and the payload post.
//
// Pairing: the code's answer carries only a commitment to the receiver's key and nonce. The
// first poll binds the sender's key to the code; only then, and only for the one code the
// receiving user is asked about, does a poll's answer reveal them. Both ends' digits are thus
// fixed by values each side chose before it saw the other's: whoever sits in between gets one
// guess per prompt, and prompts are paced (PairingOffers): one at a time, a few a minute. The
// other senders wait their turn in the order they first polled, one place per address however
// many codes it binds; an address goes to the back once one of its codes was shown, and out of
// the line for good (TurnedAwayPeers) when it burns a shown code or the user refuses it. The
// person sees who waits (by name and address) and who was turned away, and may ask about one
// of those waiting at once: no number of addresses ahead of it keeps a sender the person knows
// from its turn, and every prompt beyond the pace is one the person asked for.
//
// Connections: each must send its whole request head within kHeadTimeoutMs, however slowly it
// trickles; only the accepted sender's post is given time for a body. When every slot is taken,
// a newcomer takes the place of a connection still sending its head, from the address that
// holds the most, and never from a peer that is pairing while another will do.
class TransferHttpHandler : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kMaxBodyBytes = 1024 * 1024;
    // Connections served at once, and from any one address.
    static constexpr int kMaxConnections = 64;
    static constexpr int kMaxConnectionsPerPeer = 8;
    // A request head must be in this long after the connection opened; the accepted post's
    // body may take the longer limit, with no pause longer than the idle one.
    static constexpr int kHeadTimeoutMs = 3000;
    static constexpr int kIdleTimeoutMs = 3000;
    static constexpr int kRequestTimeoutMs = 10000;
    // A sender in line keeps its place while it polls at least this often.
    static constexpr std::chrono::seconds kInLineFor{5};

    // `turnedAway`: none for a set of this handler's own.
    explicit TransferHttpHandler(const SteadyClock& clock = SteadyClock::system(),
                                 std::shared_ptr<TurnedAwayPeers> turnedAway = nullptr, QObject* parent = nullptr);
    ~TransferHttpHandler() override;

    // The body of the hello answer, for the address that asked.
    std::function<QByteArray(const QHostAddress& peer)> infoProvider;
    // A poll of a waiting code whose turn it is to be shown (from the address it was issued to,
    // while no code is accepted and no other shown). Answers whether the user is now asked.
    std::function<bool(const QString& code, const TransferHello& sender, const QString& verificationCode)>
        pairingRequestHandler;
    // The decrypted payload of an accepted code; answers whether it was read.
    std::function<bool(const QString& code, const QString& text)> dataHandler;
    // A payload of an accepted code that did not open, with the reason.
    std::function<void(const QString& code, const QString& error)> dataFailed;
    // The prompt went unanswered for the consent time.
    std::function<void(const QString& code, const QString& name)> consentExpired;
    // The prompt, or the line of senders behind it, changed.
    std::function<void()> promptChanged;
    QByteArray icon;

    // Listens on `address` only, at a port the system picks; closes a running server first.
    bool startTransferServer(const QHostAddress& address);
    void stopTransferServer();
    std::optional<int> port() const;
    bool isServing() const;

    // How long the user is asked before the prompt counts as refused; polls do not extend it.
    void setConsentTimeout(std::chrono::milliseconds timeout) { m_consentTimeout = timeout; }
    // The user's answer to the shown code. A refused peer is not shown again.
    void answerPrompt(const QString& code, bool accept);
    // Plain changes of a code's state: only a shown code can be accepted.
    void acceptPairing(const QString& code);
    void rejectPairing(const QString& code);
    bool noCodeAccepted() const { return m_codes.noneAccepted(); }
    std::optional<DataTransferState> stateOf(const QString& code) const;
    // The code the receiving user is asked about, with its sender's name and digits.
    std::optional<QString> shownCode() const { return m_codes.shownCode(); }
    const PairingCode* entry(const QString& code) const { return m_codes.find(code); }
    PairingCodes& codes() { return m_codes; }
    // Other devices waiting for their turn behind the prompt, one per address, in the order
    // they would be asked.
    QList<WaitingSender> waitingSenders() const;
    int waitingBehind() const { return int(waitingSenders().size()); }
    // The receiving user asks about `peer`'s pairing now, ahead of the line and the pace: while
    // no one else is asked and none is accepted. Whether it is shown.
    bool askNow(const QHostAddress& peer);
    // Addresses no longer shown: refused by the user, or caught burning a shown code.
    int turnedAway() const { return m_turnedAway->count(); }
    // The user lets them try again.
    void forgetTurnedAway();
    RefusalLog& refusals() { return m_refusals; }
    // Connections open now.
    int openConnections() const { return int(m_connections.size()); }

    TransferResponse handleTransferRequest(const TransferRequest& request);

private:
    struct Connection {
        QHostAddress peer;
        qint64 openedMs = 0;
        bool readingBody = false;
    };

    TransferResponse answerCodes(const TransferRequest& request);
    TransferResponse answerPoll(const TransferRequest& request, const QString& code);
    TransferResponse answerPost(const TransferRequest& request, const QString& code);
    // Refuses a shown code whose consent time is over.
    void expireConsent();
    bool inLine(const PairingCode& entry) const;
    // The code whose turn it is: of the address first in line, the one it bound first; of
    // `peer` only, when given.
    std::optional<QString> nextInLine(const QHostAddress* peer = nullptr) const;
    // Asks the user about the waiting code: shows it, when its sender passes the receiver's
    // check. Whether it is shown.
    bool show(const QString& code);
    // The place of `peer` in line, a new one at the back when it holds none; places of
    // addresses without a live code are dropped then.
    quint64 placeOf(const QHostAddress& peer);
    // Whether `peer` holds the shown or an accepted code, or waits in line.
    bool isPairing(const QHostAddress& peer) const;
    void notifyPromptChanged();
    void onConnection();
    QTcpSocket* evictionFor(int newcomerConnections) const;
    void serve(QTcpSocket* socket);
    // Whether the request is the accepted sender's post, whose body is read.
    bool wantsBody(const TransferRequest& request) const;

    const SteadyClock& m_clock;
    PairingCodes m_codes;
    PairingOffers m_offers;
    std::shared_ptr<TurnedAwayPeers> m_turnedAway;
    RefusalLog m_refusals;
    std::chrono::milliseconds m_consentTimeout{100000};
    QTimer m_consentWake;
    QTimer m_lineWatch; // tells when a sender in line gives up
    QStringList m_lastLine; // the addresses in line when last told
    quint64 m_bound = 0; // codes bound and places taken so far: the order of the line
    QHash<QString, quint64> m_places; // by address
    QPointer<QTcpServer> m_server;
    QHash<QTcpSocket*, Connection> m_connections;
    QElapsedTimer m_uptime;
};

} // namespace velorin
