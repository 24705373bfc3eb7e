#include "transfer/transfer_http_handler.h"

#include "base/logging.h"
#include "cache/proxy_http.h"
#include "model/enum_meta.h"
#include "transfer/transfer_hello.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

namespace velorin {
namespace {

TransferResponse json(const QJsonObject& object)
{
    return {200, "application/json", QJsonDocument(object).toJson(QJsonDocument::Compact)};
}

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
    out += "Content-Length: " + QByteArray::number(r.body.size()) + "\r\nConnection: close\r\n\r\n";
    return out + r.body;
}

// Where the address came in as an IPv4-mapped IPv6 address, the plain IPv4 address.
QHostAddress plain(const QHostAddress& address)
{
    bool ok = false;
    const quint32 v4 = address.toIPv4Address(&ok);
    return ok ? QHostAddress(v4) : address;
}

} // namespace

TransferHttpHandler::TransferHttpHandler(const SteadyClock& clock, QObject* parent) : QObject(parent), m_codes(clock) {}

TransferHttpHandler::~TransferHttpHandler() { stopTransferServer(); }

bool TransferHttpHandler::startTransferServer(const QHostAddress& address)
{
    stopTransferServer();
    auto* server = new QTcpServer(this);
    server->setMaxPendingConnections(kMaxConnections);
    if (!server->listen(address, 0)) {
        logError(QStringLiteral("PackageReceiver 启动失败：") + server->errorString());
        delete server;
        return false;
    }
    connect(server, &QTcpServer::newConnection, this, &TransferHttpHandler::onConnection);
    m_server = server;
    logInfo(QStringLiteral("PackageReceiver Serving at http://%1:%2").arg(address.toString()).arg(server->serverPort()));
    return true;
}

void TransferHttpHandler::stopTransferServer()
{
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
    const PairingCode* entry = m_codes.find(code);
    if (entry && entry->shown && entry->state == DataTransferState::waiting)
        m_codes.setState(code, DataTransferState::idle);
}

void TransferHttpHandler::rejectPairing(const QString& code) { m_codes.setState(code, DataTransferState::reject); }

int TransferHttpHandler::openConnections() const
{
    return int(findChildren<QTcpSocket*>(Qt::FindDirectChildrenOnly).size());
}

std::optional<DataTransferState> TransferHttpHandler::stateOf(const QString& code) const
{
    const PairingCode* entry = m_codes.find(code);
    return entry ? std::optional(entry->state) : std::nullopt;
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
    if (path.startsWith(QLatin1String("accept/")) && request.method == "POST")
        return answerPost(request, path.mid(7));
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
    PairingCode* entry = m_codes.find(code);
    // Only a live code asked for by this very address can raise the consent prompt.
    if (!entry || entry->peer != request.peer)
        return status(code, DataTransferState::reject);
    const DataTransferState before = entry->state;
    if (before != DataTransferState::waiting)
        return status(code, before, before == DataTransferState::idle ? entry : nullptr);
    const std::optional<TransferHello> sender = TransferHello::fromMap(request.query);
    const auto key = QByteArray::fromBase64Encoding(request.query.value(QStringLiteral("publicKey")).toString().toLatin1(),
                                                    QByteArray::AbortOnBase64DecodingErrors);
    if (!sender || !key || key.decoded.size() != 32)
        return status(code, before);
    if (entry->senderPublicKey.isEmpty()) {
        entry->senderPublicKey = *key;
        entry->senderName = sender->friendlyName;
        entry->verificationCode = transferVerificationCode(code, entry->reveal(), *key);
    } else if (entry->senderPublicKey != *key) {
        // Someone else polling with their own key: the code is burnt.
        m_codes.setState(code, DataTransferState::reject);
        return status(code, before);
    }
    // One pairing at a time: while the user is asked about another code, or one is accepted,
    // this one waits, and its key stays hidden.
    const std::optional<QString> shown = m_codes.shownCode();
    if (!m_codes.noneAccepted() || (shown && *shown != code))
        return status(code, before);
    const QString verification = entry->verificationCode;
    const bool asked = pairingRequestHandler && pairingRequestHandler(code, *sender, verification);
    entry = m_codes.find(code);
    if (!entry || !asked || entry->state != DataTransferState::waiting)
        return status(code, before);
    entry->shown = true;
    return status(code, before, entry);
}

TransferResponse TransferHttpHandler::answerPost(const TransferRequest& request, const QString& code)
{
    PairingCode* entry = m_codes.find(code);
    if (!entry || entry->peer != request.peer)
        return {403, {}, {}};
    // Not accepted (or spent): not read, and no 2xx that a sender could take for a delivery.
    if (entry->state != DataTransferState::idle)
        return {403, {}, {}};
    // Single use: whatever the post holds, the code is spent.
    entry->state = DataTransferState::reject;
    const std::shared_ptr<TransferKeyPair> keys = entry->keys;
    const QByteArray senderKey = entry->senderPublicKey;
    QString text;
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
    const bool read = dataHandler && dataHandler(code, text);
    if (PairingCode* still = m_codes.find(code); still && read)
        still->state = DataTransferState::success;
    return {read ? 200 : 400, {}, {}};
}

void TransferHttpHandler::onConnection()
{
    while (m_server && m_server->hasPendingConnections()) {
        QTcpSocket* socket = m_server->nextPendingConnection();
        const QHostAddress peer = plain(socket->peerAddress());
        int fromPeer = 0;
        const auto open = findChildren<QTcpSocket*>(Qt::FindDirectChildrenOnly);
        for (const QTcpSocket* other : open)
            fromPeer += plain(other->peerAddress()) == peer ? 1 : 0;
        // One address cannot take the room another sender needs.
        if (open.size() >= kMaxConnections || fromPeer >= kMaxConnectionsPerPeer) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        socket->setParent(this);
        serve(socket);
    }
}

void TransferHttpHandler::serve(QTcpSocket* socket)
{
    // Closed when it falls silent, and when its request is not in within the longer limit.
    auto* idle = new QTimer(socket);
    idle->setSingleShot(true);
    connect(idle, &QTimer::timeout, socket, [socket] { socket->abort(); });
    idle->start(kIdleTimeoutMs);
    auto* deadline = new QTimer(socket);
    deadline->setSingleShot(true);
    connect(deadline, &QTimer::timeout, socket, [socket] { socket->abort(); });
    deadline->start(kRequestTimeoutMs);
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QAbstractSocket::errorOccurred, socket, [socket] { socket->deleteLater(); });
    auto buffer = std::make_shared<QByteArray>();
    auto answered = std::make_shared<bool>(false);
    connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer, answered, idle] {
        if (*answered) {
            socket->readAll();
            return;
        }
        idle->start(kIdleTimeoutMs);
        *buffer += socket->readAll();
        auto finish = [socket, answered](const TransferResponse& r) {
            *answered = true;
            socket->write(responseBytes(r));
            socket->disconnectFromHost();
        };
        HttpRequestHead head;
        qsizetype consumed = 0;
        const HeadParse parsed = parseRequestHead(*buffer, head, consumed);
        if (parsed == HeadParse::invalid)
            return finish({400, {}, {}});
        if (parsed == HeadParse::incomplete) {
            if (buffer->size() > kMaxRequestHead)
                finish({400, {}, {}});
            return;
        }
        if (head.chunkedBody)
            return finish({411, {}, {}});
        if (head.contentLength > kMaxBodyBytes)
            return finish({413, {}, {}});
        if (buffer->size() - consumed < head.contentLength) {
            if (buffer->size() - consumed > kMaxBodyBytes)
                finish({413, {}, {}});
            return;
        }
        TransferRequest request;
        request.method = head.method;
        request.target = QString::fromUtf8(head.target.startsWith('/') ? head.target.mid(1) : head.target);
        const QUrl url(QString::fromUtf8(head.target));
        request.path = url.path(QUrl::FullyDecoded);
        if (request.path.startsWith(QLatin1Char('/')))
            request.path.remove(0, 1);
        for (const auto& [key, value] : QUrlQuery(url).queryItems(QUrl::FullyDecoded))
            request.query.insert(key, value);
        request.body = buffer->mid(consumed, head.contentLength);
        request.peer = plain(socket->peerAddress());
        logDebug(QStringLiteral("[transfer] %1 /%2").arg(QString::fromLatin1(request.method), request.path));
        finish(handleTransferRequest(request));
    });
}

} // namespace velorin
