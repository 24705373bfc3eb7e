#include "cache/audio_proxy.h"

#include "base/logging.h"
#include "cache/audio_cache.h"
#include "cache/proxy_exchange.h"
#include "cache/proxy_gate.h"

#include <QNetworkAccessManager>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTimer>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>

namespace velorin {
namespace {

QByteArray newToken()
{
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    return QByteArray(reinterpret_cast<const char*>(words), sizeof(words)).toHex();
}

// How many connections may wait for their head: `wanted`, once the process may open that many
// descriptors besides its own (the soft limit is raised towards the hard one where it must be).
int waitingRoom(int wanted)
{
    constexpr rlim_t kOwnDescriptors = 1024;
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return std::min(wanted, 256);
    const rlim_t needed = rlim_t(wanted) + kOwnDescriptors;
    if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < needed) {
        rlimit raised = limit;
        raised.rlim_cur = limit.rlim_max == RLIM_INFINITY ? needed : std::min(needed, limit.rlim_max);
        if (::setrlimit(RLIMIT_NOFILE, &raised) == 0)
            limit = raised;
    }
    if (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= needed)
        return wanted;
    return int(std::max<rlim_t>(64, limit.rlim_cur > 2 * kOwnDescriptors ? limit.rlim_cur - kOwnDescriptors : limit.rlim_cur / 2));
}

// Hands each accepted descriptor on as it is, so that no Qt socket ever owns the player's
// connection: the exchange serves it from a thread of its own.
class ProxyListener : public QTcpServer {
public:
    using QTcpServer::QTcpServer;
    std::function<void(qintptr)> accepted;

protected:
    void incomingConnection(qintptr descriptor) override
    {
        if (accepted)
            accepted(descriptor);
        else
            ::close(int(descriptor));
    }
};

} // namespace

AudioProxy::AudioProxy(AudioProxyOptions options, QObject* parent) : QObject(parent), m_options(std::move(options))
{
    if (m_options.cacheFolder.isEmpty())
        m_options.cacheFolder = audioCacheFolder();
}

AudioProxy::~AudioProxy()
{
    closeServer();
}

bool AudioProxy::start()
{
    if (m_server) {
        closeServer();
        logWarning(QStringLiteral("代理服务已关闭"));
    }
    auto* session = new QObject(this);
    auto* client = new QNetworkAccessManager(session);
    client->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    auto* server = new ProxyListener(session);
    // Room for a burst of connections while the loop is busy: the gate sorts them out.
    server->setListenBacklogSize(1024);
    // 127.0.0.1, not "localhost": a name that resolves to ::1 first would refuse the player.
    if (!server->listen(QHostAddress::LocalHost, 0)) {
        logError(QStringLiteral("代理服务启动失败：") + server->errorString());
        delete session;
        return false;
    }
    m_session = session;
    m_client = client;
    m_server = server;
    m_token = newToken();
    auto* gate = new ProxyGate({m_token, m_options.headTimeoutMs, waitingRoom(m_options.maxWaiting)}, session);
    gate->hasRoom = [this] { return activeRequests() < m_options.maxConnections; };
    gate->refused = [this] { ++m_refusals; };
    gate->passed = [this](qintptr descriptor, QByteArray received) { serve(descriptor, std::move(received)); };
    m_gate = gate;
    server->accepted = [gate](qintptr descriptor) { gate->admit(descriptor); };
    if (!m_refusalReport) {
        m_refusalReport = new QTimer(this);
        connect(m_refusalReport, &QTimer::timeout, this, &AudioProxy::reportRefusals);
        m_refusalReport->start(m_options.refusalReportMs);
    }
    logInfo(QStringLiteral("代理服务已启动，端口号: ") + QString::number(server->serverPort()));
    return true;
}

void AudioProxy::reportRefusals()
{
    // Any local process can knock: a count now and then, not an error line per knock.
    if (m_refusals == 0)
        return;
    logWarning(QStringLiteral("[proxy] refused %1 request(s) without the proxy's token").arg(m_refusals));
    m_refusals = 0;
}

void AudioProxy::stop()
{
    closeServer();
}

void AudioProxy::closeServer()
{
    if (!m_session)
        return;
    if (m_server)
        m_server->close();
    // The requests go before the client they use.
    const auto exchanges = m_session->findChildren<ProxyExchange*>(Qt::FindDirectChildrenOnly);
    for (ProxyExchange* e : exchanges)
        delete e;
    delete m_session.data();
    m_token.clear();
}

bool AudioProxy::isRunning() const
{
    return m_server && m_server->isListening();
}

quint16 AudioProxy::port() const
{
    return isRunning() ? m_server->serverPort() : 0;
}

int AudioProxy::activeRequests() const
{
    return m_session ? int(m_session->findChildren<ProxyExchange*>(Qt::FindDirectChildrenOnly).size()) : 0;
}

QString AudioProxy::proxyUrlFor(const QUrl& streamUrl) const
{
    if (!isRunning())
        return {};
    QString url = QStringLiteral("http://127.0.0.1:") + QString::number(port()) + QLatin1Char('/') +
                  QString::fromLatin1(m_token);
    QString path = streamUrl.path(QUrl::FullyEncoded);
    if (!path.startsWith(u'/'))
        path.prepend(u'/');
    url += path;
    if (streamUrl.hasQuery())
        url += QLatin1Char('?') + streamUrl.query(QUrl::FullyEncoded);
    return url;
}

QByteArray AudioProxy::encodeSavePath(const QString& path)
{
    // Unreserved characters stay by default; the reserved ones of RFC 3986 stay too, but
    // not "[" and "]".
    return path.toUtf8().toPercentEncoding(":/?#@!$&'()*+,;=");
}

QString AudioProxy::decodeSavePath(const QByteArray& value)
{
    return QString::fromUtf8(QByteArray::fromPercentEncoding(value));
}

void AudioProxy::serve(qintptr descriptor, QByteArray received)
{
    ProxyExchange::Context ctx;
    ctx.onUnauthorized = [self = QPointer<AudioProxy>(this)] {
        if (self)
            ++self->m_refusals;
    };
    ctx.client = m_client;
    ctx.token = m_token;
    ctx.options = m_options;
    ctx.cacheFolder = m_options.cacheFolder;
    new ProxyExchange(descriptor, std::move(received), std::move(ctx), m_session);
}

int AudioProxy::waitingConnections() const
{
    return m_gate ? m_gate->waiting() : 0;
}

} // namespace velorin
