/*
 * Runs the receiving side of a transfer over a small HTTP server that answers one request per
 * connection. A sender fetches a code, polls it with its identity and key until the user has
 * answered a prompt, then posts its sealed payload. Polls bind the key, give the address a place
 * in line and raise the prompt when its turn comes; the user's answer or the consent timeout
 * settles the code, and an accepted post spends it. The code table is the shared state, and
 * entries are looked up again after outside handlers have run, since those may change it.
 */
#include "transfer/transfer_http_handler.h"

#include "base/logging.h"
#include "cache/proxy_http.h"
#include "model/enum_meta.h"
#include "transfer/transfer_hello.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

#include <algorithm>
#include <tuple>
#include <utility>

namespace velorin {
namespace {

TransferResponse json(const QJsonObject& object)
{
    return {200, "application/json", QJsonDocument(object).toJson(QJsonDocument::Compact)};
}

// Passing `revealed` adds the receiver's key and nonce to the answer. Callers do so just for a
// code that was shown or accepted, which keeps the commitment closed until the sender's key is
// bound.
TransferResponse status(const QString& code, DataTransferState state, const PairingCode* revealed = nullptr)
{
    QJsonObject answer{{QStringLiteral("code"), code}, {QStringLiteral("status"), enumName(state)}};
    if (revealed) {
        const PairingReveal reveal = revealed->reveal();
        answer.insert(QStringLiteral("publicKey"), QString::fromLatin1(reveal.publicKey.toBase64()));
        answer.insert(QStringLiteral("nonce"), QString::fromLatin1(reveal.nonce.toBase64()));
    }
    return json(answer);
}

QByteArray reason(int status)
{
    switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 411: return "Length Required";
    case 413: return "Payload Too Large";
    default: return "Error";
    }
}

QByteArray responseBytes(const TransferResponse& r)
{
    QByteArray out = "HTTP/1.1 " + QByteArray::number(r.status) + ' ' + reason(r.status) + "\r\n";
    if (!r.contentType.isEmpty())
        out += "Content-Type: " + r.contentType + "\r\n";
    // The length counts the body's bytes, and "close" tells the client that the connection serves
    // no second request.
    out += "Content-Length: " + QByteArray::number(r.body.size()) + "\r\nConnection: close\r\n\r\n";
    return out + r.body;
}

QStringList addressesOf(const QList<WaitingSender>& senders)
{
    QStringList addresses;
    for (const WaitingSender& sender : senders)
        addresses << sender.peer.toString();
    return addresses;
}

// Where the address came in as an IPv4-mapped IPv6 address, the plain IPv4 address.
QHostAddress plain(const QHostAddress& address)
{
    // Peers are compared with each other and used as text keys, so both forms of one host must
    // come out equal. A genuine IPv6 address leaves `ok` false and passes through unchanged.
    bool ok = false;
    const quint32 v4 = address.toIPv4Address(&ok);
    return ok ? QHostAddress(v4) : address;
}

} // namespace

TransferHttpHandler::TransferHttpHandler(const SteadyClock& clock, std::shared_ptr<TurnedAwayPeers> turnedAway,
                                         QObject* parent)
    : QObject(parent), m_clock(clock), m_codes(clock), m_offers(clock),
      m_turnedAway(turnedAway ? std::move(turnedAway) : std::make_shared<TurnedAwayPeers>())
{
    m_uptime.start();
    m_consentWake.setSingleShot(true);
    connect(&m_consentWake, &QTimer::timeout, this, &TransferHttpHandler::expireConsent);
    // A sender that stops polling leaves the line merely because time passes, without an event to
    // report it. So the line is compared once a second with the one last announced.
    m_lineWatch.setInterval(1000);
    connect(&m_lineWatch, &QTimer::timeout, this, [this] {
        if (addressesOf(waitingSenders()) != m_lastLine)
            notifyPromptChanged();
    });
}

TransferHttpHandler::~TransferHttpHandler() { stopTransferServer(); }

bool TransferHttpHandler::startTransferServer(const QHostAddress& address)
{
    // A second start replaces the running server instead of leaving two listening.
    stopTransferServer();
    auto* server = new QTcpServer(this);
    server->setMaxPendingConnections(kMaxConnections);
    // Room in the kernel's queue for a burst of reconnects beside an honest sender's connect.
    server->setListenBacklogSize(4 * kMaxConnections);
    // Port 0 lets the system pick a free port; port() tells which one it became.
    if (!server->listen(address, 0)) {
        logError(QStringLiteral("PackageReceiver 启动失败：") + server->errorString());
        delete server;
        return false;
    }
    connect(server, &QTcpServer::newConnection, this, &TransferHttpHandler::onConnection);
    m_server = server;
    logInfo(QStringLiteral("PackageReceiver Serving at http://") + address.toString() + QLatin1Char(':')
            + QString::number(server->serverPort()));
    return true;
}

void TransferHttpHandler::stopTransferServer()
{
    // Both the start and the destructor come through here, so having no server must be harmless.
    if (!m_server)
        return;
    m_server->close();
    // Open connections stay children of the handler and finish their answer.
    delete m_server.data();
}

std::optional<int> TransferHttpHandler::port() const
{
    return m_server && m_server->isListening() ? std::optional<int>(m_server->serverPort()) : std::nullopt;
}

bool TransferHttpHandler::isServing() const { return m_server && m_server->isListening(); }

void TransferHttpHandler::acceptPairing(const QString& code)
{
    // A code goes idle only from waiting and after its prompt was shown, so a late acceptance
    // cannot bring back a rejected or spent one.
    const PairingCode* entry = m_codes.find(code);
    if (entry && entry->shown && entry->state == DataTransferState::waiting)
        m_codes.setState(code, DataTransferState::idle);
}

void TransferHttpHandler::rejectPairing(const QString& code) { m_codes.setState(code, DataTransferState::reject); }

void TransferHttpHandler::answerPrompt(const QString& code, bool accept)
{
    // An answer to a prompt that has expired or been replaced meanwhile is dropped, so it cannot
    // settle the prompt now on screen.
    const std::optional<QString> shown = m_codes.shownCode();
    if (!shown || *shown != code)
        return;
    m_consentWake.stop();
    m_offers.answered();
    if (accept) {
        acceptPairing(code);
    } else {
        // Turning away covers the address and not just this code: its other codes drop out of the
        // line and are rejected at their next poll.
        m_turnedAway->turnAway(m_codes.find(code)->peer);
        rejectPairing(code);
    }
    notifyPromptChanged();
}

void TransferHttpHandler::forgetTurnedAway()
{
    m_turnedAway->clear();
    notifyPromptChanged();
}

// Called by the timer, and also at the start of polls and of askNow(), so an overdue prompt gives
// up its slot even if the timer has not fired yet. Unlike a refusal, an expiry does not turn the
// address away.
void TransferHttpHandler::expireConsent()
{
    const std::optional<QString> shown = m_codes.shownCode();
    if (!shown)
        return;
    const PairingCode* entry = m_codes.find(*shown);
    // With a prompt shown at 10000 ms, a timeout of 30000 and the clock at 25000, 15000 ms are
    // left and the timer is set again for that long.
    const std::chrono::milliseconds left = entry->shownAt + m_consentTimeout - m_clock.now();
    if (left > std::chrono::milliseconds(0)) {
        m_consentWake.start(left);
        return;
    }
    // Copied before the rejection, so that the callback does not depend on the entry after its
    // state has changed.
    const QString name = entry->sender.friendlyName;
    rejectPairing(*shown);
    if (consentExpired)
        consentExpired(*shown, name);
    notifyPromptChanged();
}

std::optional<DataTransferState> TransferHttpHandler::stateOf(const QString& code) const
{
    const PairingCode* entry = m_codes.find(code);
    return entry ? std::optional(entry->state) : std::nullopt;
}

// In line means waiting, not yet shown, bound to a sender's key, not turned away and polled within
// kInLineFor. The last condition keeps a sender that has gone silent from blocking those behind
// it.
bool TransferHttpHandler::inLine(const PairingCode& entry) const
{
    return entry.state == DataTransferState::waiting && !entry.shown && !entry.senderPublicKey.isEmpty()
        && !m_turnedAway->contains(entry.peer) && m_clock.now() - entry.lastPoll < kInLineFor;
}

// Returns the code to prompt for next; with `peer` given, the next one of that address alone.
std::optional<QString> TransferHttpHandler::nextInLine(const QHostAddress* peer) const
{
    std::optional<QString> next;
    std::pair<quint64, quint64> first;
    for (const QString& code : m_codes.liveCodes()) {
        const PairingCode& entry = *m_codes.find(code);
        if (!inLine(entry) || (peer && entry.peer != *peer))
            continue;
        // Places and binding orders come from one counter and compare place first. Say A binds a
        // code (1) and gets place 2, B binds (3) and gets place 4, then A binds another (5): the
        // order is A (2,1), A (2,5), B (4,3). Once A's first prompt is shown its place is removed,
        // so its other code sorts last, behind B, until a poll gives it a new place.
        const std::pair<quint64, quint64> order{m_places.value(entry.peer.toString(), ~quint64(0)), entry.boundOrder};
        if (!next || order < first) {
            next = code;
            first = order;
        }
    }
    return next;
}

// An address keeps its place however many codes it polls, so fetching more codes does not move it
// forward.
quint64 TransferHttpHandler::placeOf(const QHostAddress& peer)
{
    const QString key = peer.toString();
    if (const auto it = m_places.constFind(key); it != m_places.cend())
        return *it;
    // Before a new place is given out, those of addresses without a live code are dropped, which
    // keeps the map from growing with every address ever seen.
    QSet<QString> live;
    for (const QString& code : m_codes.liveCodes())
        live.insert(m_codes.find(code)->peer.toString());
    for (auto it = m_places.begin(); it != m_places.end();)
        it = live.contains(it.key()) ? std::next(it) : m_places.erase(it);
    return *m_places.insert(key, ++m_bound);
}

QList<WaitingSender> TransferHttpHandler::waitingSenders() const
{
    const std::optional<QString> shown = m_codes.shownCode();
    // The address being asked about is left out of the line even if it has further codes waiting.
    const QString shownPeer = shown ? m_codes.find(*shown)->peer.toString() : QString();
    // Each address by the code it would be asked about: its place, then its first bound code.
    QHash<QString, std::pair<std::pair<quint64, quint64>, const PairingCode*>> first;
    for (const QString& code : m_codes.liveCodes()) {
        const PairingCode& entry = *m_codes.find(code);
        const QString peer = entry.peer.toString();
        if (!inLine(entry) || peer == shownPeer)
            continue;
        const std::pair<quint64, quint64> order{m_places.value(peer, ~quint64(0)), entry.boundOrder};
        // Keeps the smallest order per address. The stored pointers into the code table hold
        // because nothing here changes the table.
        if (const auto it = first.constFind(peer); it == first.cend() || order < it->first)
            first.insert(peer, {order, &entry});
    }
    QList<std::pair<std::pair<quint64, quint64>, const PairingCode*>> line(first.cbegin(), first.cend());
    // A QHash yields its values in no useful order, so the line is sorted by place and then
    // binding order.
    std::sort(line.begin(), line.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QList<WaitingSender> senders;
    for (const auto& [order, entry] : line)
        senders.append({entry->peer, entry->sender.friendlyName});
    return senders;
}

// Tells evictionFor() which addresses are in the middle of a pairing: one with a code that was
// shown, accepted or stands in line.
bool TransferHttpHandler::isPairing(const QHostAddress& peer) const
{
    for (const QString& code : m_codes.liveCodes()) {
        const PairingCode& entry = *m_codes.find(code);
        if (entry.peer == peer
            && (entry.shown || entry.state == DataTransferState::idle || inLine(entry)))
            return true;
    }
    return false;
}

void TransferHttpHandler::notifyPromptChanged()
{
    // The snapshot is taken before the callback, so the watch timer compares against the line the
    // listener has just been told about. The timer runs only while someone is waiting.
    m_lastLine = addressesOf(waitingSenders());
    if (!m_lastLine.isEmpty())
        m_lineWatch.start();
    else
        m_lineWatch.stop();
    if (promptChanged)
        promptChanged();
}

TransferResponse TransferHttpHandler::handleTransferRequest(const TransferRequest& request)
{
    const QString& path = request.path;
    if (path == QLatin1String("favicon.ico"))
        return {200, "image/x-icon", icon};
    if (path.isEmpty())
        return {200, "application/json", infoProvider ? infoProvider(request.peer) : QByteArray("{}")};
    if (path == QLatin1String("codes"))
        return answerCodes(request);
    if (path.startsWith(QLatin1String("codes/")))
        return answerPoll(request, path.mid(6));
    // Other methods on this path fall through to the echo below.
    if (path.startsWith(QLatin1String("accept/")) && request.method == "POST")
        return answerPost(request, path.mid(7));
    // The target is echoed as a JSON string, which escapes quotes and control characters; the
    // array's two brackets are cut off again.
    return {200, "text/plain; charset=utf-8",
            QByteArray("Request for ") + QJsonDocument(QJsonArray{request.target}).toJson(QJsonDocument::Compact).mid(1).chopped(1)};
}

TransferResponse TransferHttpHandler::answerCodes(const TransferRequest& request)
{
    const QString code = m_codes.issue(request.peer);
    const PairingCode* entry = m_codes.find(code);
    // The key stays hidden: only a commitment to it, until the sender's key is bound.
    return json({{QStringLiteral("code"), code},
                 {QStringLiteral("status"), enumName(DataTransferState::waiting)},
                 {QStringLiteral("commitment"), QString::fromLatin1(pairingCommitment(code, entry->reveal()).toBase64())}});
}

TransferResponse TransferHttpHandler::answerPoll(const TransferRequest& request, const QString& code)
{
    // Closes an overdue prompt first, so that the state read below is current and the slot is free
    // for this poll.
    expireConsent();
    PairingCode* entry = m_codes.find(code);
    // Only a live code asked for by this very address can raise the consent prompt.
    if (!entry || entry->peer != request.peer) {
        m_refusals.note(request.peer, QStringLiteral("轮询的配对码不是发给它的"));
        return status(code, DataTransferState::reject);
    }
    const DataTransferState before = entry->state;
    // A settled code needs no further checks. An accepted one gets the key and nonce again, so a
    // sender that missed the earlier answer can still seal its payload.
    if (before != DataTransferState::waiting)
        return status(code, before, before == DataTransferState::idle ? entry : nullptr);
    if (m_turnedAway->contains(request.peer)) {
        m_codes.setState(code, DataTransferState::reject);
        m_refusals.note(request.peer, QStringLiteral("用户已拒绝过它"));
        return status(code, DataTransferState::reject);
    }
    const std::optional<TransferHello> sender = TransferHello::fromMap(request.query);
    const auto key = QByteArray::fromBase64Encoding(request.query.value(QStringLiteral("publicKey")).toString().toLatin1(),
                                                    QByteArray::AbortOnBase64DecodingErrors);
    // An incomplete or malformed poll binds nothing and leaves lastPoll alone, so it neither
    // enters the line nor keeps a place in it.
    if (!sender || !key || key.decoded.size() != 32)
        return status(code, before);
    const std::chrono::milliseconds now = m_clock.now();
    // Whether this poll brings its sender into the line (a first poll, or one after a pause).
    const bool wasInLine = inLine(*entry);
    // The first complete poll fixes the sender's key, and the digits are computed from it at once.
    // Later polls must bring the same key.
    if (entry->senderPublicKey.isEmpty()) {
        entry->senderPublicKey = *key;
        entry->sender = *sender;
        entry->verificationCode = transferVerificationCode(code, entry->reveal(), *key);
        entry->boundOrder = ++m_bound;
    } else if (entry->senderPublicKey != *key) {
        // Someone else polling with their own key: the code is burnt. Had it been shown, the
        // next prompt waits for the pause (burning codes does not buy fresh digits) and the
        // address is out of the line, as if refused: no honest sender burns its own prompt.
        const bool wasShown = entry->shown;
        m_codes.setState(code, DataTransferState::reject);
        m_refusals.note(request.peer, QStringLiteral("以另一把密钥轮询同一配对码"));
        if (wasShown) {
            m_turnedAway->turnAway(request.peer);
            notifyPromptChanged();
        }
        return status(code, before);
    }
    // From here on inLine() can hold for this code; the place and the turn checked below depend on
    // it.
    entry->lastPoll = now;
    // Asked already: the answer reveals the key again; the consent time runs on from the prompt.
    if (entry->shown)
        return status(code, before, entry);
    placeOf(request.peer);
    // One pairing at a time, in turn, at the pace of the prompts; the others wait, unrevealed.
    if (!m_codes.noneAccepted() || m_codes.shownCode() || !m_offers.mayOffer() || nextInLine() != code) {
        // Repeated polls change nothing on screen, so listeners hear of it just when this one
        // moved its sender into the line.
        if (inLine(*entry) != wasInLine)
            notifyPromptChanged();
        return status(code, before);
    }
    if (!show(code))
        return status(code, before);
    // Looked up anew, as show() has run an outside handler that may have changed the table.
    return status(code, before, m_codes.find(code));
}

// Returns false when there is no handler, when it declines, or when the code was settled during
// the call. The code is then not marked as shown, and one still waiting can be tried again at a
// later poll.
bool TransferHttpHandler::show(const QString& code)
{
    PairingCode* entry = m_codes.find(code);
    const bool asked = entry && pairingRequestHandler && pairingRequestHandler(code, entry->sender, entry->verificationCode);
    // The handler may call back into this object, so the earlier pointer is not used past the
    // call.
    entry = m_codes.find(code);
    if (!entry || !asked || entry->state != DataTransferState::waiting)
        return false;
    entry->shown = true;
    entry->shownAt = m_clock.now();
    // Its other codes wait behind everyone in line now.
    m_places.remove(entry->peer.toString());
    m_offers.offered();
    m_consentWake.start(m_consentTimeout);
    notifyPromptChanged();
    return true;
}

// Passes over the line's order and the pause between prompts, but not the rule of one pairing at a
// time. Answers false when the address has no code in line.
bool TransferHttpHandler::askNow(const QHostAddress& peer)
{
    expireConsent();
    if (!m_codes.noneAccepted() || m_codes.shownCode())
        return false;
    const std::optional<QString> code = nextInLine(&peer);
    return code && show(*code);
}

TransferResponse TransferHttpHandler::answerPost(const TransferRequest& request, const QString& code)
{
    PairingCode* entry = m_codes.find(code);
    if (!entry || entry->peer != request.peer) {
        m_refusals.note(request.peer, QStringLiteral("发送的数据不属于它的配对码"));
        return {403, {}, {}};
    }
    // Not accepted (or spent): not read, and no 2xx that a sender could take for a delivery.
    if (entry->state != DataTransferState::idle)
        return {403, {}, {}};
    // Single use: whatever the post holds, the code is spent.
    entry->state = DataTransferState::reject;
    // Taken out of the entry now, because the callbacks below may change the code table; the
    // shared pointer keeps the key pair alive until decryption is done.
    const std::shared_ptr<TransferKeyPair> keys = entry->keys;
    const QByteArray senderKey = entry->senderPublicKey;
    QString text;
    // A bad envelope, a bad key and a failed authentication end alike in dataFailed and a 400, and
    // the code stays spent.
    try {
        const std::optional<SealedPayload> sealed = readTransferEnvelope(request.body);
        if (!sealed)
            throw TransferCryptoError("no payload envelope");
        const QByteArray key = keys->sessionKey(senderKey, code);
        text = QString::fromUtf8(openTransferPayload(key, *sealed, code));
    } catch (const std::exception& e) {
        if (dataFailed)
            dataFailed(code, QString::fromUtf8(e.what()));
        return {400, {}, {}};
    }
    // The handler's answer decides between 200 and 400, and without a handler the delivery fails.
    // Only a payload it has taken moves the code from reject to success.
    const bool read = dataHandler && dataHandler(code, text);
    if (PairingCode* still = m_codes.find(code); still && read)
        still->state = DataTransferState::success;
    return {read ? 200 : 400, {}, {}};
}

// Decides from the head alone whether a body is worth waiting for. answerPost() repeats these
// checks, since the code may change state while the body is arriving.
bool TransferHttpHandler::wantsBody(const TransferRequest& request) const
{
    if (request.method != "POST" || !request.path.startsWith(QLatin1String("accept/")))
        return false;
    const PairingCode* entry = m_codes.find(request.path.mid(7));
    return entry && entry->peer == request.peer && entry->state == DataTransferState::idle;
}

// Chooses a connection to cut when the table is full, or null when none may be. A newcomer's
// address holding 2 connections can displace one only from an address holding 3 or more.
QTcpSocket* TransferHttpHandler::evictionFor(int newcomerConnections) const
{
    QHash<QString, int> held;
    for (const Connection& c : m_connections)
        ++held[c.peer.toString()];
    QHash<QString, bool> pairing;
    QTcpSocket* victim = nullptr;
    std::tuple<bool, int, qint64> worst{false, 0, 0};
    for (auto it = m_connections.cbegin(); it != m_connections.cend(); ++it) {
        const Connection& c = it.value();
        const QString peer = c.peer.toString();
        // The accepted sender's body is never cut, and no address is left holding more than
        // the newcomer's would.
        if (c.readingBody || held[peer] <= newcomerConnections)
            continue;
        // Remembered per address, because isPairing() goes through the live codes each time.
        if (!pairing.contains(peer))
            pairing.insert(peer, isPairing(c.peer));
        // The largest rank loses its connection: addresses that are not pairing go first, then
        // those holding the most, then the connection opened earliest. The time is negated for
        // that: of two opened at 1000 and 5000, -1000 is the larger.
        const std::tuple<bool, int, qint64> rank{!pairing[peer], held[peer], -c.openedMs};
        if (!victim || rank > worst) {
            victim = it.key();
            worst = rank;
        }
    }
    return victim;
}

void TransferHttpHandler::onConnection()
{
    while (m_server && m_server->hasPendingConnections()) {
        QTcpSocket* socket = m_server->nextPendingConnection();
        const QHostAddress peer = plain(socket->peerAddress());
        int fromPeer = 0;
        for (const Connection& c : m_connections)
            fromPeer += c.peer == peer ? 1 : 0;
        // Null refuses the newcomer, its own socket means that a slot is free, and another socket
        // is the one to cut.
        QTcpSocket* room = nullptr;
        // One address cannot take the room another sender needs.
        if (fromPeer < kMaxConnectionsPerPeer)
            room = m_connections.size() < kMaxConnections ? socket : evictionFor(fromPeer);
        if (!room) {
            m_refusals.note(peer, QStringLiteral("同时打开的连接太多"));
            socket->abort();
            socket->deleteLater();
            continue;
        }
        if (room != socket) {
            // Taken out of the table at once, since deleteLater() destroys the socket only later
            // and it would still count until then.
            m_connections.remove(room);
            room->abort();
            room->deleteLater();
        }
        // Sockets start as children of the server; without a new parent, stopping the server would
        // delete them in the middle of an answer.
        socket->setParent(this);
        m_connections.insert(socket, {peer, m_uptime.elapsed(), false});
        // The socket serves just as a key here; removing one that was already evicted does
        // nothing.
        connect(socket, &QObject::destroyed, this, [this, socket] { m_connections.remove(socket); });
        serve(socket);
    }
}

void TransferHttpHandler::serve(QTcpSocket* socket)
{
    // The head must be in on time however it trickles; the request as a whole within the
    // longer limit; a body (the accepted post only) must not pause for long.
    const auto limit = [socket](int ms) {
        // As children of the socket the timers end with it, and none can fire for a connection
        // that is gone. A limit of 0 gives a timer that waits to be started.
        auto* timer = new QTimer(socket);
        timer->setSingleShot(true);
        connect(timer, &QTimer::timeout, socket, [socket] { socket->abort(); });
        if (ms > 0)
            timer->start(ms);
        return timer;
    };
    QTimer* headLimit = limit(kHeadTimeoutMs);
    limit(kRequestTimeoutMs);
    QTimer* idle = limit(0);
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QAbstractSocket::errorOccurred, socket, [socket] { socket->deleteLater(); });
    struct Reading {
        QByteArray buffer;
        HttpRequestHead head;
        qsizetype consumed = 0;
        TransferRequest request;
        bool headDone = false;
        bool answered = false;
    };
    // Shared with the lambda below, so what has been read survives from one readyRead to the next.
    auto state = std::make_shared<Reading>();
    connect(socket, &QTcpSocket::readyRead, this, [this, socket, state, headLimit, idle] {
        Reading& r = *state;
        // Once the answer is written, further bytes are drained and ignored, so that a request is
        // answered once.
        if (r.answered) {
            socket->readAll();
            return;
        }
        r.buffer += socket->readAll();
        auto finish = [this, socket, &r](const TransferResponse& response) {
            r.answered = true;
            if (auto it = m_connections.find(socket); it != m_connections.end())
                it->readingBody = false;
            socket->write(responseBytes(response));
            // Closes after the pending answer has been written out, where abort() would discard
            // it.
            socket->disconnectFromHost();
        };
        if (!r.headDone) {
            // A head may arrive in pieces, so the whole buffer is parsed again until it is
            // complete or outgrows kMaxRequestHead.
            const HeadParse parsed = parseRequestHead(r.buffer, r.head, r.consumed);
            if (parsed == HeadParse::invalid)
                return finish({400, {}, {}});
            if (parsed == HeadParse::incomplete) {
                if (r.buffer.size() > kMaxRequestHead)
                    finish({400, {}, {}});
                return;
            }
            r.headDone = true;
            headLimit->stop();
            // The body is cut out by its declared length, so a chunked one is refused, and one
            // declared too large is refused before it is waited for.
            if (r.head.chunkedBody)
                return finish({411, {}, {}});
            if (r.head.contentLength > kMaxBodyBytes)
                return finish({413, {}, {}});
            TransferRequest& request = r.request;
            request.method = r.head.method;
            request.target = QString::fromUtf8(r.head.target.startsWith('/') ? r.head.target.mid(1) : r.head.target);
            const QUrl url(QString::fromUtf8(r.head.target));
            request.path = url.path(QUrl::FullyDecoded);
            if (request.path.startsWith(QLatin1Char('/')))
                request.path.remove(0, 1);
            // Inserting into the map replaces, so the last of several parameters with the same
            // name counts.
            for (const auto& [key, value] : QUrlQuery(url).queryItems(QUrl::FullyDecoded))
                request.query.insert(key, value);
            request.peer = plain(socket->peerAddress());
            logTrace(QStringLiteral("[transfer] ") + QString::fromLatin1(request.method) + QStringLiteral(" /") + request.path);
            // Only the accepted sender's post is waited for; any other body is not read.
            if (!wantsBody(request))
                return finish(handleTransferRequest(request));
            if (auto it = m_connections.find(socket); it != m_connections.end())
                it->readingBody = true;
        }
        // Started again with each arrival, so it measures the pause between pieces and not the
        // whole transfer.
        idle->start(kIdleTimeoutMs);
        // With a 200-byte head and a length of 1000, a buffer of 900 holds 700 body bytes and
        // waits; at 1200 the body is complete. Bytes beyond the declared length are left out.
        if (r.buffer.size() - r.consumed < r.head.contentLength)
            return;
        r.request.body = r.buffer.mid(r.consumed, r.head.contentLength);
        finish(handleTransferRequest(r.request));
    });
}

} // namespace velorin
