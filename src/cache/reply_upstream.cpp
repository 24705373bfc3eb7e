/*
 * Picks the transport for a proxied request and implements the one that runs over Qt's network
 * client. The constructor sends the request at once, and the reply's signals all become
 * `readyRead`, after which the proxy polls head, body and end state. The accessors check `m_reply`
 * first, since it turns null after `abort` or when the client is destroyed; the stream then reads
 * as ended and failed.
 */
#include "cache/reply_upstream.h"

#include "cache/socket_upstream.h"
#include "server/http/certificate_trust.h"

#include <QNetworkAccessManager>
#include <QNetworkRequest>

namespace velorin {
namespace {

// The network client's own buffer for one reply; reads beyond it wait for the proxy.
constexpr qint64 kReplyBuffer = 1024 * 1024;

// Transport failures, as opposed to HTTP error statuses that arrived as complete answers.
bool isTransportError(QNetworkReply::NetworkError e)
{
    const int code = int(e);
    if (code == 0)
        return false;
    // Qt numbers content errors 201-299 and server errors 401-499: a 404 gives 203, so it is no
    // transport failure, while a connection closed early gives 2 and is one.
    const bool httpStatus = (code >= 201 && code <= 299) || (code >= 401 && code <= 499);
    return !httpStatus;
}

} // namespace

ProxyUpstream* ProxyUpstream::start(const Request& request, QNetworkAccessManager* client, QObject* parent)
{
#if VELORIN_PROXY_OWN_UPSTREAM
    if (request.target.scheme() == QLatin1String("http"))
        return new SocketUpstream(request, parent);
#endif
    return new ReplyUpstream(request, client, parent);
}

ReplyUpstream::ReplyUpstream(const Request& request, QNetworkAccessManager* client, QObject* parent)
    : ProxyUpstream(parent)
{
    QNetworkRequest r(request.target);
    // A redirect must reach the proxy as an answer, so that its location can be rewritten; Qt
    // would otherwise follow it itself.
    r.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    for (const auto& [name, value] : request.headers)
        r.setRawHeader(name, value);
    QNetworkReply* reply = nullptr;
    if (request.method == "HEAD")
        reply = client->head(r);
    else if (request.method == "GET" && request.body.isEmpty())
        reply = client->get(r);
    else
        reply = client->sendCustomRequest(r, request.method, request.body);
    m_reply = reply;
    // a server's own certificate, pinned from the sign-in, serves its streams too
    certificateTrust().guard(reply);
    reply->setReadBufferSize(kReplyBuffer);
    connect(reply, &QNetworkReply::metaDataChanged, this, &ProxyUpstream::readyRead);
    connect(reply, &QNetworkReply::readyRead, this, &ProxyUpstream::readyRead);
    connect(reply, &QNetworkReply::finished, this, [this] {
        // Set before the signal, so that a slot calling `atEnd` or `failed` already sees the end.
        m_finished = true;
        emit readyRead();
    });
}

ReplyUpstream::~ReplyUpstream()
{
    abort();
}

bool ReplyUpstream::hasHead() const
{
    return m_reply && m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
}

int ReplyUpstream::status() const
{
    return m_reply ? m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() : 0;
}

QByteArray ReplyUpstream::reason() const
{
    return m_reply ? m_reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray() : QByteArray();
}

ProxyHeaders ReplyUpstream::headers() const
{
    return m_reply ? m_reply->rawHeaderPairs() : ProxyHeaders();
}

QByteArray ReplyUpstream::read(qint64 maxSize)
{
    return m_reply ? m_reply->read(maxSize) : QByteArray();
}

bool ReplyUpstream::atEnd() const
{
    // A finished reply may still hold unread bytes, so both conditions are needed.
    return !m_reply || (m_finished && m_reply->bytesAvailable() == 0);
}

bool ReplyUpstream::failed() const
{
    return !m_reply || (m_finished && isTransportError(m_reply->error()));
}

QString ReplyUpstream::errorString() const
{
    return m_reply ? m_reply->errorString() : QStringLiteral("Operation canceled");
}

void ReplyUpstream::abort()
{
    if (!m_reply)
        return;
    // Disconnected first because aborting a running reply emits `finished`, which would send a
    // `readyRead` after the abort.
    m_reply->disconnect(this);
    m_reply->abort();
    // Deferred, as the call may come from a slot of this very reply.
    m_reply->deleteLater();
    m_reply = nullptr;
}

} // namespace velorin
