#include "cache/proxy_exchange.h"

#include "base/app_paths.h"
#include "base/event_bus.h"
#include "base/logging.h"
#include "base/secret_mask.h"
#include "cache/audio_tags.h"
#include "cache/cache_events.h"
#include "cache/proxy_gate.h"

#include <QCoreApplication>
#include <QFile>
#include <QThreadPool>
#include <QTimer>

namespace velorin {
namespace {

// Per-read slice.
constexpr qint64 kReadSlice = 1024 * 1024;

} // namespace

ProxyExchange::ProxyExchange(qintptr descriptor, QByteArray received, Context context, QObject* parent)
    : QObject(parent), m_ctx(std::move(context)), m_player(new PlayerConnection(descriptor, this))
{
    m_buffer = std::move(received);
    connect(m_player, &PlayerConnection::inputArrived, this, &ProxyExchange::onRequestBytes);
    connect(m_player, &PlayerConnection::gone, this, &ProxyExchange::onPlayerGone);
    connect(m_player, &PlayerConnection::closed, this, &ProxyExchange::maybeDelete);
    connect(m_player, &PlayerConnection::roomAvailable, this, [this] {
        if (m_paused) {
            m_paused = false;
            pump();
        }
    });
    // A caller that opens a connection and never finishes its request is not waited for.
    auto* headTimer = new QTimer(this);
    headTimer->setSingleShot(true);
    connect(headTimer, &QTimer::timeout, this, [this] {
        if (m_headParsed || m_completed)
            return;
        m_completed = true;
        m_upstreamDone = true;
        if (m_player)
            m_player->abort();
        logTrace(QStringLiteral("[proxy] request head not complete in time, dropped"));
        maybeDelete();
    });
    headTimer->start(m_ctx.options.headTimeoutMs);
    if (!m_buffer.isEmpty())
        QMetaObject::invokeMethod(this, &ProxyExchange::onRequestBytes, Qt::QueuedConnection);
}

ProxyExchange::~ProxyExchange()
{
    if (m_upstream)
        m_upstream->abort();
    // An unfinished body leaves no cache file behind.
    m_writer.reset();
    if (m_player) {
        m_player->disconnect(this);
        delete m_player.data(); // cuts a connection still open
    }
}

bool ProxyExchange::playerAlive() const
{
    return m_player && !m_playerGone && !m_player->isGone() && !m_player->isClosed();
}

void ProxyExchange::onRequestBytes()
{
    if (!m_player || m_completed)
        return;
    if (m_headParsed) {
        m_player->dropInput(); // one request per connection: pipelined bytes are dropped
        return;
    }
    m_buffer += m_player->takeInput();
    qsizetype consumed = 0;
    const HeadParse result = parseRequestHead(m_buffer, m_request, consumed);
    if (result == HeadParse::incomplete)
        return;
    if (result == HeadParse::invalid) {
        answerPlainly(400, "Bad Request");
        return;
    }
    m_headParsed = true;
    m_buffer.clear();
    m_player->dropInput();
    // A player asks for audio and sends nothing with it: a body is refused rather than
    // waited for, so that no caller holds a serving slot by promising one.
    if (m_request.chunkedBody || m_request.contentLength > 0) {
        answerPlainly(413, "Payload Too Large");
        return;
    }
    handleRequest();
}

void ProxyExchange::answerPlainly(int status, const QByteArray& reason, const QByteArray& body, bool logged)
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
        m_player->send(out);
        m_player->finish();
    }
    if (logged)
        logRequest(status, status >= 400);
    maybeDelete();
}

void ProxyExchange::handleRequest()
{
    // The token is the whole first path segment (the gate let only such requests in).
    const QByteArray& t = m_request.target;
    if (!hasProxyToken(t, m_ctx.token)) {
        if (m_ctx.onUnauthorized)
            m_ctx.onUnauthorized();
        answerPlainly(403, "Forbidden", {}, false);
        return;
    }
    const qsizetype after = 1 + m_ctx.token.size();
    const QByteArray rest = after < t.size() && t[after] == '/' ? t.mid(after + 1) : t.mid(after);

    const QString baseText = m_ctx.options.baseUrl ? m_ctx.options.baseUrl() : QString();
    m_base = QUrl(baseText);
    if (baseText.isEmpty() || !m_base.isValid() || m_base.host().isEmpty()) {
        logError(QStringLiteral("缓存失败：") + QStringLiteral("no current server"));
        answerPlainly(500, "Internal Server Error");
        return;
    }
    m_target = resolveProxyTarget(m_base, rest);
    // Only the server's own host is relayed to, whatever the path says.
    if (m_target.scheme() != m_base.scheme() || m_target.host().compare(m_base.host(), Qt::CaseInsensitive) != 0 ||
        m_target.port(-1) != m_base.port(-1) || !m_target.userInfo().isEmpty()) {
        logWarning(QStringLiteral("[proxy] refused a request for another host: ") + maskUrl(m_target));
        answerPlainly(403, "Forbidden", {}, false);
        return;
    }

    m_songId = QString::fromUtf8(m_request.header("X-Velorin-AudioId"));
    ProxyUpstream::Request request{m_request.method, m_target, forwardedRequestHeaders(m_request.headers), {},
                                   m_ctx.options.streamIdleMs};
    m_upstream = ProxyUpstream::start(request, m_ctx.client, this);
    connect(m_upstream, &ProxyUpstream::readyRead, this, &ProxyExchange::pump);
}

void ProxyExchange::sendHead()
{
    m_headSent = true;
    m_status = m_upstream->status();
    QByteArray reason = m_upstream->reason();
    if (reason.isEmpty() || reason.contains('\r') || reason.contains('\n'))
        reason = "Status";

    bool decoded = false;
    const ProxyHeaders upstream = m_upstream->headers();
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
        m_player->send(out);
        // Where the upstream can, the body bypasses this loop on its way to the player.
        if (m_framing != Framing::none)
            m_forwarding = m_upstream->forwardTo(m_player->sink(), m_framing == Framing::chunked,
                                                 m_writer ? m_writer->sink() : nullptr);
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
        m_player->send(QByteArray::number(data.size(), 16) + "\r\n");
        m_player->send(data);
        m_player->send(QByteArrayLiteral("\r\n"));
    } else if (m_framing == Framing::identity) {
        m_player->send(data);
    }
}

void ProxyExchange::pump()
{
    if (m_pumping || !m_upstream || m_completed)
        return;
    if (!m_headSent) {
        if (m_upstream->hasHead()) {
            sendHead();
        } else if (m_upstream->failed() || m_upstream->atEnd()) {
            // No answer from the server at all (refused, unreachable, no such host).
            const QString error = maskSecrets(m_upstream->errorString());
            logError(QStringLiteral("缓存失败：") + error);
            answerPlainly(500, "Internal Server Error", error.toUtf8());
            return;
        } else {
            return;
        }
    }
    if (m_forwarding) {
        // The body goes to the player and the cache from the upstream's own thread; this
        // loop only hears of a cache that gave up, and of the end.
        if (m_writer && m_writer->failed()) {
            logError(QStringLiteral("缓存失败：") + QStringLiteral("write error ") + m_writer->path());
            m_writer.reset();
        }
        if (m_upstream->atEnd())
            complete();
        else if (!playerAlive() && !m_writer) {
            dropUpstream();
            maybeDelete();
        }
        return;
    }
    m_pumping = true;
    while (!m_upstream->atEnd()) {
        const bool alive = playerAlive();
        if (!alive && !m_writer) {
            // Nobody wants the rest.
            dropUpstream();
            m_pumping = false;
            maybeDelete();
            return;
        }
        if (alive && m_player->queuedBytes() > PlayerConnection::kMaxQueued) {
            m_paused = true;
            m_player->notifyWhenBelow(PlayerConnection::kMaxQueued / 2);
            break;
        }
        if (m_writer && m_writer->queuedBytes() > CacheWriter::kMaxQueued) {
            QPointer<ProxyExchange> self(this);
            // Reads go on once half of it is written.
            m_writer->notifyWhenDrained(CacheWriter::kMaxQueued / 2, [self] {
                if (self)
                    self->pump();
            });
            break;
        }
        const QByteArray chunk = m_upstream->read(kReadSlice);
        if (chunk.isEmpty())
            break;
        writeToPlayer(chunk);
        if (m_writer && !m_writer->write(chunk)) {
            logError(QStringLiteral("缓存失败：") + QStringLiteral("write error ") + m_writer->path());
            m_writer.reset();
        }
    }
    m_pumping = false;
    if (m_upstream && m_upstream->atEnd())
        complete();
}

void ProxyExchange::dropUpstream()
{
    m_upstream->disconnect(this);
    m_upstream->abort();
    m_upstreamDone = true;
    m_completed = true;
    logRequest(m_status, false, QStringLiteral("player left"));
}

void ProxyExchange::onPlayerGone()
{
    m_playerGone = true;
    m_paused = false;
    if (m_completed) {
        maybeDelete();
        return;
    }
    if (!m_upstream) {
        // Gone before its request was complete.
        m_completed = true;
        m_upstreamDone = true;
        maybeDelete();
        return;
    }
    // A cache writer keeps reading to the end; otherwise the upstream is dropped.
    pump();
    if (!m_writer && m_upstream && !m_completed)
        dropUpstream();
    maybeDelete();
}

void ProxyExchange::complete()
{
    if (m_completed)
        return;
    m_completed = true;
    m_upstreamDone = true;
    const bool transportOk = m_upstream && !m_upstream->failed();
    const QString error = m_upstream ? maskSecrets(m_upstream->errorString()) : QStringLiteral("Operation canceled");

    if (playerAlive()) {
        if (transportOk) {
            if (m_framing == Framing::chunked)
                m_player->send(QByteArrayLiteral("0\r\n\r\n"));
            m_player->finish();
        } else {
            // Cut the connection so the player sees the body as broken, not as ended.
            m_player->abort();
        }
    }

    if (m_writer) {
        const bool whole = transportOk && (m_expected < 0 || m_writer->written() == m_expected);
        if (whole) {
            // The rest of the file reaches the disk on the writer's thread; the tags and
            // events follow once it is closed.
            const QString path = m_writer->path();
            const QString songId = m_songId;
            const auto keep = m_ctx.options.saveWhenStreaming;
            CacheWriter::commit(std::move(m_writer), [path, songId, keep](bool ok) {
                if (ok)
                    finishStreamCache(path, songId, keep);
                else
                    logError(QStringLiteral("缓存失败：") + QStringLiteral("write error ") + path);
            });
        } else {
            m_writer.reset(); // deletes the file and its marker
            logError(QStringLiteral("缓存失败：") + (transportOk ? QStringLiteral("incomplete body") : error));
        }
    }
    logRequest(m_status, !transportOk, transportOk ? QString() : error);
    maybeDelete();
}

void ProxyExchange::finishStreamCache(const QString& path, const QString& songId,
                                      const std::function<bool()>& keep)
{
    if (!QFile::exists(path))
        return;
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
                   (m_target.isValid() ? maskUrl(m_target) : maskSecrets(QString::fromUtf8(withoutProxyToken(m_request.target))));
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
    if (m_player && !m_player->isClosed())
        return; // deleted when the player's connection has closed
    deleteLater();
}

} // namespace velorin
