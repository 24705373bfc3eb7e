#include "cache/proxy_exchange.h"

#include "base/app_paths.h"
#include "base/event_bus.h"
#include "base/logging.h"
#include "base/secret_mask.h"
#include "cache/audio_tags.h"
#include "cache/cache_events.h"

#include <QCoreApplication>
#include <QFile>
#include <QThreadPool>
#include <QNetworkAccessManager>
#include <QNetworkRequest>

namespace velorin {
namespace {

// Above this much waiting on the player's socket, upstream reads pause.
constexpr qint64 kMaxPendingToPlayer = 1024 * 1024;
// Per-read slice and the network client's own buffer for one reply.
constexpr qint64 kReadSlice = 256 * 1024;
constexpr qint64 kUpstreamBuffer = 1024 * 1024;
// A request body (players send none) is taken up to this size.
constexpr qint64 kMaxRequestBody = 8 * 1024 * 1024;

bool sameText(const QByteArray& a, const char* b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Transport failures, as opposed to HTTP error statuses that arrived as complete answers.
bool isTransportError(QNetworkReply::NetworkError e)
{
    const int code = int(e);
    if (code == 0)
        return false;
    const bool httpStatus = (code >= 201 && code <= 299) || (code >= 401 && code <= 499);
    return !httpStatus;
}

QByteArray headerValue(const ProxyHeaders& headers, const char* name)
{
    for (const auto& [k, v] : headers) {
        if (sameText(k, name))
            return v;
    }
    return {};
}

bool hasHeader(const ProxyHeaders& headers, const char* name)
{
    for (const auto& h : headers) {
        if (sameText(h.first, name))
            return true;
    }
    return false;
}

} // namespace

ProxyExchange::ProxyExchange(QTcpSocket* socket, Context context, QObject* parent)
    : QObject(parent), m_ctx(std::move(context)), m_socket(socket)
{
    socket->setParent(this);
    connect(socket, &QTcpSocket::readyRead, this, &ProxyExchange::onRequestBytes);
    connect(socket, &QTcpSocket::disconnected, this, &ProxyExchange::onPlayerGone);
    connect(socket, &QTcpSocket::bytesWritten, this, [this] {
        if (m_paused && m_socket && m_socket->bytesToWrite() <= kMaxPendingToPlayer) {
            m_paused = false;
            pump();
        }
    });
    if (socket->bytesAvailable() > 0)
        QMetaObject::invokeMethod(this, &ProxyExchange::onRequestBytes, Qt::QueuedConnection);
}

ProxyExchange::~ProxyExchange()
{
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
    }
    // An unfinished body leaves no cache file behind.
    m_writer.reset();
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->abort();
    }
}

bool ProxyExchange::playerAlive() const
{
    return m_socket && !m_playerGone && m_socket->state() == QAbstractSocket::ConnectedState;
}

void ProxyExchange::onRequestBytes()
{
    if (!m_socket)
        return;
    if (m_headParsed && !m_request.chunkedBody && m_body.size() >= m_request.contentLength) {
        m_socket->readAll(); // one request per connection: pipelined bytes are dropped
        return;
    }
    m_buffer += m_socket->readAll();
    if (!m_headParsed) {
        qsizetype consumed = 0;
        const HeadParse result = parseRequestHead(m_buffer, m_request, consumed);
        if (result == HeadParse::incomplete)
            return;
        if (result == HeadParse::invalid) {
            answerPlainly(400, "Bad Request");
            return;
        }
        m_headParsed = true;
        m_buffer.remove(0, consumed);
        if (m_request.chunkedBody) {
            answerPlainly(411, "Length Required");
            return;
        }
        if (m_request.contentLength > kMaxRequestBody) {
            answerPlainly(413, "Payload Too Large");
            return;
        }
    }
    m_body += m_buffer;
    m_buffer.clear();
    if (m_body.size() >= m_request.contentLength) {
        m_body.truncate(m_request.contentLength);
        handleRequest();
    }
}

void ProxyExchange::answerPlainly(int status, const QByteArray& reason, const QByteArray& body)
{
    m_headSent = true;
    m_upstreamDone = true;
    m_completed = true;
    if (playerAlive()) {
        QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason + "\r\n";
        out += "Content-Type: text/plain; charset=utf-8\r\nContent-Length: " + QByteArray::number(body.size()) +
               "\r\nConnection: close\r\n\r\n";
        if (m_request.method != "HEAD")
            out += body;
        m_socket->write(out);
        m_socket->disconnectFromHost();
    }
    logRequest(status, status >= 400);
    maybeDelete();
}

void ProxyExchange::handleRequest()
{
    // The token is the whole first path segment.
    const QByteArray prefix = '/' + m_ctx.token;
    QByteArray rest;
    const QByteArray& t = m_request.target;
    if (t.startsWith(prefix + '/'))
        rest = t.mid(prefix.size() + 1);
    else if (t == prefix || t.startsWith(prefix + '?'))
        rest = t.mid(prefix.size());
    else {
        answerPlainly(403, "Forbidden");
        return;
    }

    const QString baseText = m_ctx.options.baseUrl ? m_ctx.options.baseUrl() : QString();
    m_base = QUrl(baseText);
    if (baseText.isEmpty() || !m_base.isValid() || m_base.host().isEmpty()) {
        logError(QStringLiteral("缓存失败：") + QStringLiteral("no current server"));
        answerPlainly(500, "Internal Server Error");
        return;
    }
    m_target = resolveProxyTarget(m_base, rest);

    QNetworkRequest request(m_target);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    for (const auto& [name, value] : forwardedRequestHeaders(m_request.headers))
        request.setRawHeader(name, value);
    m_songId = QString::fromUtf8(m_request.header("X-Velorin-AudioId"));

    QNetworkReply* reply = nullptr;
    if (m_request.method == "HEAD")
        reply = m_ctx.client->head(request);
    else if (m_request.method == "GET" && m_body.isEmpty())
        reply = m_ctx.client->get(request);
    else
        reply = m_ctx.client->sendCustomRequest(request, m_request.method, m_body);
    m_body.clear();
    m_reply = reply; // stays the client's child: the client may go first at a restart
    reply->setReadBufferSize(kUpstreamBuffer);
    connect(reply, &QNetworkReply::metaDataChanged, this, &ProxyExchange::onUpstreamHead);
    connect(reply, &QNetworkReply::readyRead, this, &ProxyExchange::pump);
    connect(reply, &QNetworkReply::finished, this, &ProxyExchange::onUpstreamFinished);
}

void ProxyExchange::onUpstreamHead()
{
    if (m_headSent || !m_reply)
        return;
    const QVariant statusAttr = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!statusAttr.isValid())
        return;
    m_headSent = true;
    m_status = statusAttr.toInt();
    QByteArray reason = m_reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray();
    if (reason.isEmpty() || reason.contains('\r') || reason.contains('\n'))
        reason = "Status";

    bool decoded = false;
    const ProxyHeaders upstream = m_reply->rawHeaderPairs();
    const ProxyHeaders headers =
        rewriteResponseHeaders(upstream, m_target, m_base, '/' + m_ctx.token + '/', &decoded);

    const bool isHead = m_request.method == "HEAD";
    const bool noBody = isHead || m_status == 204 || m_status == 304 || m_status < 200;
    if (noBody)
        m_framing = Framing::none;
    else if (hasHeader(headers, "content-length"))
        m_framing = Framing::identity;
    else
        m_framing = Framing::chunked;

    if (!isHead)
        decideTee(m_status, upstream, decoded);

    if (playerAlive()) {
        QByteArray out = "HTTP/1.1 " + QByteArray::number(m_status) + ' ' + reason + "\r\n";
        for (const auto& [name, value] : headers)
            out += name + ": " + value + "\r\n";
        if (m_framing == Framing::chunked)
            out += "Transfer-Encoding: chunked\r\n";
        out += "Connection: close\r\n\r\n";
        m_socket->write(out);
    }
}

void ProxyExchange::decideTee(int status, const ProxyHeaders& upstream, bool decoded)
{
    const QByteArray saveHeader = m_request.header("X-Velorin-SavePath");
    if (saveHeader.isEmpty())
        return;
    const QString path = AudioProxy::decodeSavePath(saveHeader);
    if (!AppPaths::isInside(path, m_ctx.cacheFolder)) {
        logWarning(QStringLiteral("缓存路径不在缓存目录内，已忽略：") + path);
        return;
    }
    if (m_request.method != "GET" || !requestsWholeBody(m_request.header("Range")) ||
        isTextEnvelope(headerValue(upstream, "content-type")))
        return;
    // Only the whole file, from its first byte, may become a cache file.
    qint64 expected = -1;
    const QByteArray lengthText = headerValue(upstream, "content-length");
    bool haveLength = false;
    const qint64 length = lengthText.toLongLong(&haveLength);
    if (status == 200) {
        if (haveLength && !decoded)
            expected = length;
    } else if (status == 206) {
        const auto range = parseContentRange(headerValue(upstream, "content-range"));
        if (!range || range->first != 0 || range->total <= 0 || range->last != range->total - 1)
            return;
        if (haveLength && !decoded && length != range->total)
            return;
        expected = range->total;
    } else {
        return;
    }
    m_writer = CacheWriter::tryOpen(path);
    if (!m_writer)
        return; // another request is writing this song; this one passes through
    m_expected = expected;
}

void ProxyExchange::writeToPlayer(const QByteArray& data)
{
    if (!playerAlive() || data.isEmpty())
        return;
    if (m_framing == Framing::chunked) {
        m_socket->write(QByteArray::number(data.size(), 16) + "\r\n");
        m_socket->write(data);
        m_socket->write("\r\n", 2);
    } else if (m_framing == Framing::identity) {
        m_socket->write(data);
    }
}

void ProxyExchange::pump()
{
    if (m_pumping || !m_reply || m_completed)
        return;
    if (!m_headSent)
        onUpstreamHead();
    if (!m_headSent)
        return;
    m_pumping = true;
    while (m_reply && m_reply->bytesAvailable() > 0) {
        const bool alive = playerAlive();
        if (!alive && !m_writer) {
            // Nobody wants the rest.
            m_reply->disconnect(this);
            m_reply->abort();
            m_upstreamDone = true;
            m_completed = true;
            logRequest(m_status, false, QStringLiteral("player left"));
            m_pumping = false;
            maybeDelete();
            return;
        }
        if (alive && m_socket->bytesToWrite() > kMaxPendingToPlayer) {
            m_paused = true;
            break;
        }
        const QByteArray chunk = m_reply->read(kReadSlice);
        if (chunk.isEmpty())
            break;
        m_received += chunk.size();
        writeToPlayer(chunk);
        if (m_writer && !m_writer->write(chunk.constData(), chunk.size())) {
            logError(QStringLiteral("缓存失败：") + QStringLiteral("write error ") + m_writer->path());
            m_writer.reset();
        }
    }
    m_pumping = false;
    if (m_upstreamDone && m_reply && m_reply->bytesAvailable() == 0)
        complete();
}

void ProxyExchange::onUpstreamFinished()
{
    if (!m_reply)
        return;
    m_upstreamDone = true;
    if (!m_headSent)
        onUpstreamHead();
    if (!m_headSent) {
        // No answer from the server at all (refused, unreachable, no such host).
        const QString error = maskSecrets(m_reply->errorString());
        logError(QStringLiteral("缓存失败：") + error);
        answerPlainly(500, "Internal Server Error", error.toUtf8());
        return;
    }
    pump();
}

void ProxyExchange::onPlayerGone()
{
    m_playerGone = true;
    m_paused = false;
    if (m_completed) {
        maybeDelete();
        return;
    }
    // A cache writer keeps reading to the end; otherwise the upstream is dropped.
    pump();
    if (!m_writer && m_reply && !m_completed) {
        m_reply->disconnect(this);
        m_reply->abort();
        m_upstreamDone = true;
        m_completed = true;
        logRequest(m_status, false, QStringLiteral("player left"));
    }
    maybeDelete();
}

void ProxyExchange::complete()
{
    if (m_completed)
        return;
    m_completed = true;
    const QNetworkReply::NetworkError error = m_reply ? m_reply->error() : QNetworkReply::OperationCanceledError;
    const bool transportOk = !isTransportError(error);

    if (playerAlive()) {
        if (transportOk) {
            if (m_framing == Framing::chunked)
                m_socket->write("0\r\n\r\n");
            m_socket->disconnectFromHost();
        } else {
            // Cut the connection so the player sees the body as broken, not as ended.
            m_socket->abort();
        }
    }

    if (m_writer) {
        const bool whole = transportOk && (m_expected < 0 || m_writer->written() == m_expected);
        const QString path = m_writer->path();
        if (whole && m_writer->commit()) {
            m_writer.reset();
            finishStreamCache(path);
        } else {
            m_writer.reset(); // deletes the file and its marker
            logError(QStringLiteral("缓存失败：") +
                     (transportOk ? QStringLiteral("incomplete body") : maskSecrets(m_reply->errorString())));
        }
    }
    logRequest(m_status, !transportOk, transportOk ? QString() : maskSecrets(m_reply->errorString()));
    maybeDelete();
}

void ProxyExchange::finishStreamCache(const QString& path)
{
    if (!QFile::exists(path))
        return;
    const QString songId = m_songId;
    const auto keep = m_ctx.options.saveWhenStreaming;
    // Runs on the UI thread once the tags are read.
    auto finish = [path, songId, keep](const QString& lyric, const QString& tagError) {
        if (!tagError.isEmpty())
            logError(QStringLiteral("标签解析失败：") + tagError);
        if (!lyric.isEmpty())
            appEventBus().fire(SongCachedEvent{songId, lyric});
        if (!keep || keep())
            logDebug(QStringLiteral("缓存文件保存成功：") + path);
        else
            QFile::remove(path);
        if (!songId.isEmpty())
            appEventBus().fire(SongStreamCompletedEvent{songId});
    };
    if (songId.isEmpty()) {
        finish({}, {});
        return;
    }
    // TagLib may scan a long file for its first frame; that stays off the UI loop.
    QThreadPool::globalInstance()->start([path, finish] {
        QString lyric;
        QString error;
        try {
            lyric = readLyricsFromTags(path);
        } catch (const std::exception& e) {
            error = QString::fromUtf8(e.what());
        }
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [finish, lyric, error] { finish(lyric, error); }, Qt::QueuedConnection);
    });
}

void ProxyExchange::logRequest(int status, bool failed, const QString& detail)
{
    // Trace lines are below every threshold; errors always reach the log.
    QString line = QStringLiteral("[proxy] ") + QString::fromLatin1(m_request.method) + QLatin1Char(' ') +
                   (m_target.isValid() ? maskUrl(m_target) : maskSecrets(QString::fromUtf8(m_request.target)));
    if (status > 0)
        line += QStringLiteral(" → ") + QString::number(status);
    if (!detail.isEmpty())
        line += QStringLiteral(" (") + detail + QLatin1Char(')');
    if (failed)
        logError(line);
    else
        logTrace(line);
}

void ProxyExchange::maybeDelete()
{
    if (!m_completed)
        return;
    if (m_socket && m_socket->state() != QAbstractSocket::UnconnectedState)
        return; // deleted when the socket has closed
    deleteLater();
}

} // namespace velorin
