/*
 * Serves scripted HTTP/1.1 answers on a local port and records what clients asked. onNewConnection
 * wraps a socket in a Connection, onReadable cuts its bytes into requests, dispatchNext takes one
 * at a time, replyFor picks the answer, and startReply and sendBodyPiece write it until
 * finishReply moves on. The busy flag keeps answers in request order, and the timers object
 * carries delayed steps so that they end with the connection. The server runs from the Qt event
 * loop, so a waiting test must let events run. FullBacklogListener is separate: a raw socket whose
 * queue is kept full.
 */
#include "support/fake_http_server.h"

#include "support/answer_gate.h"
#include "support/run_task.h"

#include <QFile>
#include <QHostAddress>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <arpa/inet.h>
#include <cerrno>
#include <exception>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace velorin::test {

namespace {

// Process-wide default, read once by each server as it is constructed.
QString& listenAddress()
{
    static QString address = QStringLiteral("127.0.0.1");
    return address;
}

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 206: return "Partial Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 304: return "Not Modified";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 409: return "Conflict";
    case 416: return "Range Not Satisfiable";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    default: return "Status";
    }
}

// Header names compare without case, as HTTP requires, so "content-length" set by a test counts as
// "Content-Length".
bool hasHeaderIn(const HeaderList& headers, const QByteArray& name)
{
    for (const auto& h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Splits before decoding, so an encoded "%26" stays inside its value. "a=1&&b&c=x=y" gives (a, 1),
// (b, empty) and (c, "x=y"): empty parts are skipped, and only the first '=' separates.
QList<QPair<QString, QString>> splitQuery(const QByteArray& query, bool plusIsBlank)
{
    QList<QPair<QString, QString>> items;
    if (query.isEmpty())
        return items;
    for (QByteArray part : query.split('&')) {
        if (part.isEmpty())
            continue;
        // Form bodies write a blank as '+'. It is replaced before percent-decoding, so that "%2B"
        // still comes out as a real plus.
        if (plusIsBlank)
            part.replace('+', ' ');
        const int eq = part.indexOf('=');
        const QByteArray key = eq < 0 ? part : part.left(eq);
        const QByteArray value = eq < 0 ? QByteArray() : part.mid(eq + 1);
        items.append({QUrl::fromPercentEncoding(key), QUrl::fromPercentEncoding(value)});
    }
    return items;
}

// Bound in bytes on input that has not yet shown the blank line ending its headers; beyond it the
// connection's requests are no longer read.
constexpr int kHeaderLimit = 64 * 1024;

} // namespace

// ---- RecordedRequest ----

QByteArray RecordedRequest::header(const QByteArray& name) const
{
    // The first match wins. A missing header and an empty one both give an empty result; hasHeader
    // tells them apart.
    for (const auto& h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    return {};
}

bool RecordedRequest::hasHeader(const QByteArray& name) const
{
    return hasHeaderIn(headers, name);
}

QString RecordedRequest::query(const QString& key) const
{
    for (const auto& item : queryItems)
        if (item.first == key)
            return item.second;
    return {};
}

QStringList RecordedRequest::queryValues(const QString& key) const
{
    // Repeated keys are kept in the order sent: "id=1&id=2" gives 1, 2, where query() would give
    // just 1.
    QStringList values;
    for (const auto& item : queryItems)
        if (item.first == key)
            values << item.second;
    return values;
}

bool RecordedRequest::hasQuery(const QString& key) const
{
    for (const auto& item : queryItems)
        if (item.first == key)
            return true;
    return false;
}

QStringList RecordedRequest::queryKeys() const
{
    QStringList keys;
    for (const auto& item : queryItems)
        keys << item.first;
    return keys;
}

QList<QPair<QString, QString>> RecordedRequest::formItems() const
{
    // Same split as the URL query, but with '+' as a blank; the Content-Type is not checked.
    return splitQuery(body, true);
}

QJsonDocument RecordedRequest::json() const
{
    // Gives a null document when the body is not valid JSON.
    return QJsonDocument::fromJson(body);
}

// ---- FakeReply ----

FakeReply FakeReply::ok(const QByteArray& body, const QByteArray& contentType)
{
    FakeReply r;
    r.body = body;
    r.headers.append({"Content-Type", contentType});
    return r;
}

namespace {
FakeReply typedReply(const QByteArray& body, const QByteArray& contentType, int status)
{
    FakeReply r = FakeReply::ok(body, contentType);
    r.status = status;
    return r;
}
} // namespace

FakeReply FakeReply::text(const QString& body, int status)
{
    return typedReply(body.toUtf8(), "text/plain; charset=utf-8", status);
}

FakeReply FakeReply::json(const QByteArray& body, int status)
{
    return typedReply(body, "application/json; charset=utf-8", status);
}

FakeReply FakeReply::json(const QJsonDocument& body, int status)
{
    return json(body.toJson(QJsonDocument::Compact), status);
}

FakeReply FakeReply::xml(const QByteArray& body, int status)
{
    return typedReply(body, "text/xml; charset=utf-8", status);
}

FakeReply FakeReply::html(const QByteArray& body, int status)
{
    return typedReply(body, "text/html; charset=utf-8", status);
}

FakeReply FakeReply::withStatus(int status, const QByteArray& body)
{
    return typedReply(body, "text/plain; charset=utf-8", status);
}

FakeReply FakeReply::redirect(const QString& location, int status)
{
    FakeReply r;
    r.status = status;
    r.headers.append({"Location", location.toUtf8()});
    return r;
}

FakeReply FakeReply::hang()
{
    FakeReply r;
    r.neverAnswer = true;
    return r;
}

FakeReply FakeReply::rawBytes(const QByteArray& bytes)
{
    FakeReply r;
    r.raw = bytes;
    return r;
}

FakeReply& FakeReply::withHeader(const QByteArray& name, const QByteArray& value)
{
    // Appends without replacing, so setting a name twice sends both lines. Like the other
    // modifiers it returns the reply itself, for chaining.
    headers.append({name, value});
    return *this;
}

FakeReply& FakeReply::delayed(int ms)
{
    delayMs = ms;
    return *this;
}

FakeReply& FakeReply::heldBy(std::shared_ptr<AnswerGate> held)
{
    // Shared ownership keeps the gate alive while a reply that waits for it is still stored or
    // under way.
    gate = std::move(held);
    return *this;
}

FakeReply& FakeReply::slowBody(int chunkBytes, int intervalMs)
{
    // At least one byte a piece, because sendBodyPiece reads a size of 0 as "send everything at
    // once".
    chunkSize = qMax(1, chunkBytes);
    chunkIntervalMs = intervalMs;
    return *this;
}

FakeReply& FakeReply::chunked()
{
    chunkedEncoding = true;
    return *this;
}

FakeReply& FakeReply::closeMidBody(qint64 afterBytes)
{
    // 0 is a valid count: the headers go out and then the connection closes with no body. A
    // negative value means no early close.
    closeAfterBodyBytes = afterBytes;
    return *this;
}

FakeReply& FakeReply::closing()
{
    closeConnection = true;
    return *this;
}

// ---- FakeHttpServer ----

struct FakeHttpServer::Connection {
    // A request that was read but not yet answered. The two flags are worked out while parsing, so
    // that answering needs no second look at the headers.
    struct Pending {
        RecordedRequest request;
        bool isHead = false;
        bool wantsClose = false;
    };

    int serial = 0;
    // Becomes null by itself once the socket is deleted, hence the checks before each use.
    QPointer<QTcpSocket> socket;
    // Bytes received but not yet cut into a request; may hold part of one request or several.
    QByteArray buffer;
    std::deque<Pending> pending;
    // Owner of this connection's timers: resetting it cancels them.
    std::unique_ptr<QObject> timers = std::make_unique<QObject>();
    bool busy = false;      // an answer is under way (or held)
    bool closing = false;   // no more requests are read
    // the answer under way
    FakeReply reply;
    bool headOnly = false;
    bool closeAfter = false;
    // Body bytes written so far, not counting the framing of chunked encoding; the next piece
    // starts here.
    qint64 bodySent = 0;
};

bool FakeHttpServer::Route::matches(const RecordedRequest& request) const
{
    // An empty method or "*" accepts any method.
    if (method != "*" && !method.isEmpty() && method.compare(request.method, Qt::CaseInsensitive) != 0)
        return false;
    if (path.endsWith(QLatin1Char('*')))
        return request.path.startsWith(path.left(path.size() - 1));
    return request.path == path;
}

FakeHttpServer::FakeHttpServer(QObject* parent)
    : FakeHttpServer(false, parent)
{
}

FakeHttpServer::FakeHttpServer(bool https, QObject* parent)
    : QObject(parent)
    , m_https(https)
{
    // Needed for requestReceived to carry its argument through queued connections.
    qRegisterMetaType<RecordedRequest>();
    if (https) {
        auto* server = new QSslServer(this);
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setLocalCertificate(testCertificate());
        QFile keyFile(QStringLiteral(VELORIN_TEST_FIXTURES "/http_tls/test-only-key.pem"));
        if (!keyFile.open(QIODevice::ReadOnly))
            qFatal("FakeHttpServer: no test key");
        tls.setPrivateKey(QSslKey(keyFile.readAll(), QSsl::Rsa));
        // The server asks its clients for no certificate; this does not affect how a client checks
        // the server's.
        tls.setPeerVerifyMode(QSslSocket::VerifyNone);
        server->setSslConfiguration(tls);
        server->setHandshakeTimeout(5000);
        m_server = server;
    } else {
        m_server = new QTcpServer(this);
    }
    // Copied, so a later setListenAddress leaves the URL of this server as it is.
    m_address = listenAddress();
    // Port 0 lets the system choose a free port, so servers can run side by side; port() reports
    // the chosen one.
    if (!m_server->listen(QHostAddress(m_address), 0))
        qFatal("FakeHttpServer: cannot listen on %s: %s", qPrintable(m_address), qPrintable(m_server->errorString()));
    // a TLS connection becomes pending only after its handshake
    connect(m_server, &QTcpServer::pendingConnectionAvailable, this, &FakeHttpServer::onNewConnection);
}

std::unique_ptr<FakeHttpServer> FakeHttpServer::https(QObject* parent)
{
    return std::unique_ptr<FakeHttpServer>(new FakeHttpServer(true, parent));
}

QSslCertificate FakeHttpServer::testCertificate()
{
    const auto certificates = QSslCertificate::fromPath(QStringLiteral(VELORIN_TEST_FIXTURES "/http_tls/test-only-cert.pem"));
    if (certificates.isEmpty())
        qFatal("FakeHttpServer: no test certificate");
    return certificates.first();
}

FakeHttpServer::~FakeHttpServer()
{
    // Timers go first so no delayed step can fire. The sockets are then cut off from this object,
    // because abort() would otherwise emit disconnected and run onDisconnected in the middle of
    // the teardown.
    for (auto& c : m_connections) {
        c->timers.reset();
        if (c->socket) {
            c->socket->disconnect(this);
            c->socket->abort();
            delete c->socket.data();
        }
    }
}

quint16 FakeHttpServer::port() const
{
    return m_server->serverPort();
}

// Affects only servers constructed afterwards.
void FakeHttpServer::setListenAddress(const QString& address) { listenAddress() = address; }

QString FakeHttpServer::baseUrl() const
{
    return QStringLiteral("%1://%2:%3").arg(m_https ? QStringLiteral("https") : QStringLiteral("http"), m_address).arg(port());
}

QUrl FakeHttpServer::url(const QString& path) const
{
    return QUrl(baseUrl() + path);
}

void FakeHttpServer::route(const QByteArray& method, const QString& path, Handler handler)
{
    // Added at the end while lookup runs from the end, so a later route overrides an earlier one
    // for the same path.
    m_routes.push_back(Route{method, path, std::move(handler), {}});
}

void FakeHttpServer::route(const QByteArray& method, const QString& path, const FakeReply& reply)
{
    route(method, path, [reply](const RecordedRequest&) { return reply; });
}

void FakeHttpServer::enqueue(const QByteArray& method, const QString& path, const FakeReply& reply)
{
    // Joins the newest route with exactly this method and path text; patterns are compared as
    // written, not matched. Queued replies are used up before that route's handler, so enqueuing
    // one failure on a routed path makes the next request fail and later ones succeed again.
    for (auto it = m_routes.rbegin(); it != m_routes.rend(); ++it) {
        if (it->method == method && it->path == path) {
            it->queue.push_back(reply);
            return;
        }
    }
    // With no handler, this route steps aside once its queue is empty, and an older route or the
    // default handler answers.
    Route r{method, path, nullptr, {}};
    r.queue.push_back(reply);
    m_routes.push_back(std::move(r));
}

void FakeHttpServer::enqueue(const FakeReply& reply)
{
    // This queue belongs to no path: the next request dispatched takes its front entry, whatever
    // it asks for.
    m_queue.push_back(reply);
}

void FakeHttpServer::setDefaultHandler(Handler handler)
{
    m_defaultHandler = std::move(handler);
}

void FakeHttpServer::clearRoutes()
{
    // Forgets the scripted answers only; recorded requests and open connections stay.
    m_routes.clear();
    m_queue.clear();
    m_defaultHandler = nullptr;
}

QList<RecordedRequest> FakeHttpServer::requests(const QString& path) const
{
    QList<RecordedRequest> found;
    for (const auto& r : m_requests)
        if (r.path == path)
            found << r;
    return found;
}

RecordedRequest FakeHttpServer::lastRequest() const
{
    return m_requests.isEmpty() ? RecordedRequest{} : m_requests.last();
}

int FakeHttpServer::requestCount(const QString& path) const
{
    return int(requests(path).size());
}

bool FakeHttpServer::waitForRequests(int count, int timeoutMs) const
{
    // Counts from the server's construction, not from this call: after 3 requests, waiting for one
    // more means passing 4.
    return waitUntil([&] { return m_requests.size() >= count; }, timeoutMs);
}

int FakeHttpServer::openConnectionCount() const
{
    int open = 0;
    for (const auto& c : m_connections)
        if (c->socket && c->socket->state() == QAbstractSocket::ConnectedState)
            ++open;
    return open;
}

bool FakeHttpServer::waitForAbandoned(int count, int timeoutMs) const
{
    // Waits for requests whose connection ended before their answer was complete, as when a client
    // cancels; also a total since construction.
    return waitUntil([&] { return m_abandoned >= count; }, timeoutMs);
}

void FakeHttpServer::dropConnections()
{
    // abort() closes at once and discards unsent bytes. Each live socket then reports
    // disconnected, so unanswered requests count as abandoned.
    for (auto& c : m_connections)
        if (c->socket)
            c->socket->abort();
}

void FakeHttpServer::onNewConnection()
{
    // One signal may stand for several waiting connections, so the queue is drained.
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        auto connection = std::make_unique<Connection>();
        connection->serial = ++m_connectionSerial;
        connection->socket = socket;
        // The slots keep this raw pointer. It stays valid when the container grows, since the
        // Connection itself is held by a unique_ptr and does not move.
        Connection* c = connection.get();
        m_connections.push_back(std::move(connection));
        connect(socket, &QTcpSocket::readyRead, this, [this, c] { onReadable(c); });
        connect(socket, &QTcpSocket::disconnected, this, [this, c] { onDisconnected(c); });
        // Bytes that came in before readyRead was connected would raise no new signal, so they are
        // read here.
        if (socket->bytesAvailable() > 0)
            onReadable(c);
    }
}

void FakeHttpServer::onDisconnected(Connection* c)
{
    // Waiting requests plus the one being answered: 2 pending and busy add 3. Answers that end
    // with a planned close clear both beforehand and so are not counted.
    m_abandoned += int(c->pending.size()) + (c->busy ? 1 : 0);
    c->pending.clear();
    c->busy = false;
    c->closing = true;
    // Cancels delays, body pieces and gate connections, since this object is the context of them
    // all.
    c->timers.reset();
    if (c->socket)
        c->socket->deleteLater();
}

void FakeHttpServer::onReadable(Connection* c)
{
    if (!c->socket)
        return;
    c->buffer += c->socket->readAll();
    // One read can hold several pipelined requests, or only part of one. An incomplete request
    // leaves the buffer untouched, and parsing starts over from its first byte when more arrives.
    while (!c->closing) {
        const int headerEnd = c->buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0) {
            if (c->buffer.size() > kHeaderLimit)
                c->closing = true;
            break;
        }
        const QList<QByteArray> lines = c->buffer.left(headerEnd).split('\n');
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        // Expects method, target and version. Without them the start of the next request can't be
        // found, so the connection is answered with 400 and closed, and the request is not
        // recorded.
        if (requestLine.size() != 3) {
            c->closing = true;
            c->socket->write("HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            c->socket->disconnectFromHost();
            break;
        }
        RecordedRequest request;
        request.connection = c->serial;
        request.method = requestLine[0];
        request.target = requestLine[1];
        const QByteArray version = requestLine[2];
        for (int i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const int colon = line.indexOf(':');
            if (colon > 0)
                request.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
        }
        // The query is cut off before the path is decoded, so an encoded "%3F" remains part of the
        // path. target and rawQuery keep the bytes as sent.
        const int q = request.target.indexOf('?');
        const QByteArray rawPath = q < 0 ? request.target : request.target.left(q);
        request.rawQuery = q < 0 ? QByteArray() : request.target.mid(q + 1);
        request.path = QUrl::fromPercentEncoding(rawPath);
        request.queryItems = splitQuery(request.rawQuery, false);

        // body
        qsizetype consumed = headerEnd + 4;
        if (request.header("Transfer-Encoding").toLower().contains("chunked")) {
            QByteArray body;
            qsizetype pos = consumed;
            bool complete = false;
            while (true) {
                const qsizetype lineEnd = c->buffer.indexOf("\r\n", pos);
                if (lineEnd < 0)
                    break;
                bool ok = false;
                // The size is hexadecimal and may be followed by extensions after ';', which are
                // dropped: "1a;x=y" is 26 bytes.
                const QByteArray sizeText = c->buffer.mid(pos, lineEnd - pos).split(';').value(0).trimmed();
                const qint64 size = sizeText.toLongLong(&ok, 16);
                if (!ok || size < 0) {
                    c->closing = true;
                    break;
                }
                if (size == 0) {
                    // trailers end with an empty line
                    const qsizetype end = c->buffer.indexOf("\r\n\r\n", lineEnd);
                    // Without trailers the blank line follows directly: in "0\r\n\r\n" lineEnd is
                    // 1 and pos becomes 5, the start of any next request. With trailers the search
                    // result is used, and -1 means that they have not fully arrived.
                    const qsizetype plainEnd = c->buffer.mid(lineEnd, 4) == "\r\n\r\n" ? lineEnd : end;
                    if (plainEnd < 0)
                        break;
                    pos = plainEnd + 4;
                    complete = true;
                    break;
                }
                // The chunk must be there in full with its closing line break. For
                // "5\r\nhello\r\n" lineEnd is 1, so 10 bytes are needed, the data starts at 3 and
                // the next size line at 10.
                if (c->buffer.size() < lineEnd + 2 + size + 2)
                    break;
                body += c->buffer.mid(lineEnd + 2, size);
                pos = lineEnd + 2 + size + 2;
            }
            if (!complete)
                break;
            request.body = body;
            consumed = pos;
        } else if (request.hasHeader("Content-Length")) {
            const qint64 length = request.header("Content-Length").toLongLong();
            // Waits for the whole body, so that a recorded request is never partial.
            if (c->buffer.size() < consumed + length)
                break;
            request.body = c->buffer.mid(consumed, length);
            consumed += length;
        }
        // Drops exactly this request; a pipelined one after it moves to the front for the next
        // round.
        c->buffer.remove(0, consumed);

        const QByteArray connectionHeader = request.header("Connection").toLower();
        // HTTP/1.1 keeps a connection open unless told otherwise, HTTP/1.0 closes it unless asked
        // to keep it.
        const bool wantsClose = connectionHeader.contains("close")
            || (version == "HTTP/1.0" && !connectionHeader.contains("keep-alive"));
        const bool isHead = request.method == "HEAD";
        // Recorded and announced before any answer is chosen, so a request that hangs or is held
        // still shows up in requests().
        m_requests.append(request);
        emit requestReceived(request);
        c->pending.push_back({request, isHead, wantsClose});
        if (wantsClose)
            c->closing = true;
    }
    dispatchNext(c);
}

FakeReply FakeHttpServer::replyFor(const RecordedRequest& request)
{
    // Order of choice: the server-wide queue, then matching routes from newest to oldest, each
    // with its queue before its handler, then the default handler, and last a 404 that names the
    // request.
    if (!m_queue.empty()) {
        FakeReply r = m_queue.front();
        m_queue.pop_front();
        return r;
    }
    for (auto it = m_routes.rbegin(); it != m_routes.rend(); ++it) {
        if (!it->matches(request))
            continue;
        if (!it->queue.empty()) {
            FakeReply r = it->queue.front();
            it->queue.pop_front();
            return r;
        }
        if (it->handler)
            return it->handler(request);
    }
    if (m_defaultHandler)
        return m_defaultHandler(request);
    return FakeReply::withStatus(404, "no route for " + request.method + " " + request.path.toUtf8());
}

void FakeHttpServer::dispatchNext(Connection* c)
{
    // Does nothing while an answer is under way; finishReply calls again when it is done, which
    // keeps pipelined answers in order.
    if (c->busy || c->pending.empty() || !c->socket)
        return;
    Connection::Pending next = std::move(c->pending.front());
    c->pending.pop_front();
    FakeReply reply;
    // An exception from a test's handler must not escape into the event loop, so it becomes a 500
    // with its message as the body.
    try {
        reply = replyFor(next.request);
    } catch (const std::exception& e) {
        reply = FakeReply::withStatus(500, QByteArray("handler failed: ") + e.what());
    }
    startReply(c, reply, next.isHead, next.wantsClose);
}

void FakeHttpServer::startReply(Connection* c, const FakeReply& reply, bool isHead, bool clientWantsClose)
{
    c->busy = true;
    // Copied into the connection because delayed steps read it after this call has returned.
    c->reply = reply;
    c->headOnly = isHead;
    c->closeAfter = clientWantsClose || reply.closeConnection || reply.closeAfterBodyBytes >= 0;
    c->bodySent = 0;
    // busy stays set, so later requests on this connection wait too, until it closes and they all
    // count as abandoned.
    if (reply.neverAnswer)
        return;

    auto sendHead = [this, c] {
        if (!c->socket)
            return;
        const FakeReply& r = c->reply;
        // Raw bytes go out as they are, with status, headers and body ignored. The connection then
        // closes, as the bytes may not mark where the answer ends.
        if (!r.raw.isEmpty()) {
            c->socket->write(r.raw);
            c->closeAfter = true;
            finishReply(c);
            return;
        }
        QByteArray head = "HTTP/1.1 " + QByteArray::number(r.status) + ' '
            + (r.reason.isEmpty() ? reasonPhrase(r.status) : r.reason) + "\r\n";
        for (const auto& h : r.headers)
            head += h.first + ": " + h.second + "\r\n";
        // A framing header set by the test is left alone, so a test can announce a length that
        // differs from the body. Otherwise the full body size is announced, also for HEAD, whose
        // body is not sent.
        if (r.chunkedEncoding) {
            if (!hasHeaderIn(r.headers, "Transfer-Encoding"))
                head += "Transfer-Encoding: chunked\r\n";
        } else if (!hasHeaderIn(r.headers, "Content-Length")) {
            head += "Content-Length: " + QByteArray::number(r.body.size()) + "\r\n";
        }
        if (c->closeAfter && !hasHeaderIn(r.headers, "Connection"))
            head += "Connection: close\r\n";
        head += "\r\n";
        c->socket->write(head);
        if (c->headOnly) {
            finishReply(c);
            return;
        }
        sendBodyPiece(c);
    };
    const int delayMs = reply.delayMs;
    // The delay starts when the answer is released: with a gate and 50 ms, the headers leave 50 ms
    // after open().
    auto start = [c, sendHead, delayMs] {
        if (delayMs > 0)
            QTimer::singleShot(delayMs, c->timers.get(), sendHead);
        else
            sendHead();
    };
    // opened is only worth waiting for while the gate holds. A single-shot connection keeps a
    // second open() from sending the answer again, and the context object drops the wait if the
    // client leaves.
    if (reply.gate && reply.gate->holding)
        connect(reply.gate.get(), &AnswerGate::opened, c->timers.get(), start, Qt::SingleShotConnection);
    else
        start();
}

void FakeHttpServer::sendBodyPiece(Connection* c)
{
    if (!c->socket)
        return;
    const FakeReply& r = c->reply;
    const bool dropping = r.closeAfterBodyBytes >= 0;
    // The announced length stays that of the full body: a 10-byte body with closeMidBody(4)
    // promises 10, sends 4 and closes. A count beyond the body is cut to its size.
    const qint64 limit = dropping ? qMin<qint64>(r.closeAfterBodyBytes, r.body.size()) : r.body.size();
    if (c->bodySent < limit) {
        // A 10-byte body in pieces of 4 goes out as 4, 4 and 2, with the interval between them;
        // without a piece size it goes in one write.
        const qint64 size = r.chunkSize > 0 ? qMin<qint64>(r.chunkSize, limit - c->bodySent) : limit - c->bodySent;
        const QByteArray piece = r.body.mid(c->bodySent, size);
        // Each piece is one HTTP chunk with its size in hexadecimal, so 16 bytes are announced as
        // "10".
        if (r.chunkedEncoding)
            c->socket->write(QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n");
        else
            c->socket->write(piece);
        c->bodySent += size;
        if (c->bodySent < limit) {
            QTimer::singleShot(qMax(0, r.chunkIntervalMs), c->timers.get(), [this, c] { sendBodyPiece(c); });
            return;
        }
    }
    // For a chunked answer the final zero chunk is left out too, so the client can tell that the
    // body was cut short.
    if (dropping) {
        // the client was told the full length but gets only part of it
        c->busy = false;
        c->closing = true;
        c->pending.clear();
        c->socket->disconnectFromHost();
        return;
    }
    if (r.chunkedEncoding)
        c->socket->write("0\r\n\r\n");
    // This may start the next answer and overwrite c->reply, so `r` must not be read after it.
    finishReply(c);
}

void FakeHttpServer::finishReply(Connection* c)
{
    c->busy = false;
    if (!c->socket)
        return;
    // Requests already queued behind a closing answer are dropped unanswered. disconnectFromHost
    // sends what is still buffered before it closes, unlike abort().
    if (c->closeAfter) {
        c->closing = true;
        c->pending.clear();
        c->socket->disconnectFromHost();
        return;
    }
    dispatchNext(c);
}

// ---- FullBacklogListener ----

namespace {

int loopbackSocket()
{
    // Close-on-exec keeps programs started by a test from inheriting the socket and holding it
    // open.
    return ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
}

sockaddr_in loopbackAddress(quint16 port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// Starts a connection and answers whether it completed within `ms`.
bool connectsWithin(int fd, quint16 port, int ms)
{
    // Non-blocking, so connect() returns with EINPROGRESS and poll() can limit the wait; a
    // blocking one would wait for the system's own timeout.
    const int flags = ::fcntl(fd, F_GETFL, 0);
    ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    sockaddr_in address = loopbackAddress(port);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
        return true;
    if (errno != EINPROGRESS)
        return false;
    pollfd p{fd, POLLOUT, 0};
    if (::poll(&p, 1, ms) <= 0)
        return false;
    // A socket turns writable on failure as well as on success, so the pending error decides.
    int error = 0;
    socklen_t length = sizeof error;
    ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length);
    return error == 0;
}

} // namespace

FullBacklogListener::FullBacklogListener()
{
    m_listener = loopbackSocket();
    if (m_listener < 0)
        return;
    sockaddr_in address = loopbackAddress(0);
    // Backlog 0 asks for the shortest accept queue. Nothing here calls accept(), so completed
    // connections stay in it and use it up.
    if (::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(m_listener, 0) != 0)
        return;
    // The system chose the port, so it is read back for the fillers and for url().
    socklen_t length = sizeof address;
    ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
    m_port = ntohs(address.sin_port);
    // Fill the accept queue; the first attempt that does not complete shows it is full.
    for (int i = 0; i < 16; ++i) {
        const int fd = loopbackSocket();
        if (fd < 0)
            return;
        // Kept open until destruction, so that the fillers go on occupying their places in the
        // queue.
        m_fillers << fd;
        // m_valid is set only on this path; if all 16 attempts connect, the queue could not be
        // filled and the flag stays unset.
        if (!connectsWithin(fd, m_port, 200)) {
            m_valid = true;
            return;
        }
    }
}

FullBacklogListener::~FullBacklogListener()
{
    for (int fd : m_fillers)
        ::close(fd);
    // Negative when the socket could not be created.
    if (m_listener >= 0)
        ::close(m_listener);
}

QUrl FullBacklogListener::url(const QString& path) const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path));
}

} // namespace velorin::test
