#include "server/http/http_client.h"

#include "base/secret_mask.h"
#include "base/worker_task.h"
#include "server/http/certificate_trust.h"
#include "server/http/http_cancel_token.h"
#include "server/http/url_origin.h"

#include <QCoroNetworkReply>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QTimer>

#include <algorithm>

namespace velorin {

namespace {

struct DeleteLater {
    void operator()(QObject* object) const
    {
        if (object)
            object->deleteLater();
    }
};

// Bodies from this size on are decoded off the loop: a library page of a few hundred items
// takes milliseconds to read, and a sync asks for hundreds of them.
constexpr qsizetype kDecodeOnWorkerBytes = 32 * 1024;

enum class Abort { none, connectTimeout, timeout, idle, tooLarge, cancelled };

// What one exchange on the wire gave, before any judgement.
struct Exchange {
    Abort abort = Abort::none;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QString errorString;
    int status = 0;
    QByteArray reason;
    HeaderList headers;
    QByteArray body;
};

struct Wire {
    QUrl url;
    QByteArray method;
    HeaderList headers;
    QByteArray body;
    QList<QSslCertificate> extraCaCertificates;
};

struct Outcome {
    std::optional<HttpResponse> response;
    std::optional<HttpError> error;
};

// Shared with the signal handlers, which may outlive the coroutine frame by a turn of the loop.
struct ExchangeState {
    Abort abort = Abort::none;
    QPointer<QNetworkReply> reply;
    // The body, taken as it arrives: the reply's own buffer never holds a second copy.
    QByteArray body;
    qint64 maxBodyBytes = 0;
    void take()
    {
        if (!reply || abort != Abort::none)
            return;
        const qint64 incoming = reply->bytesAvailable();
        if (maxBodyBytes > 0 && body.size() + incoming > maxBodyBytes) {
            abortWith(Abort::tooLarge);
            return;
        }
        // The buffer grows by half, never past the limit: doubling would reserve up to twice the
        // limit for a body that is then refused.
        const qint64 needed = body.size() + incoming;
        if (needed > body.capacity()) {
            qint64 next = std::max<qint64>(needed, body.capacity() + body.capacity() / 2);
            if (maxBodyBytes > 0)
                next = std::min<qint64>(next, maxBodyBytes);
            body.reserve(qsizetype(next));
        }
        while (reply->bytesAvailable() > 0) {
            const qsizetype at = body.size();
            const qint64 chunk = reply->bytesAvailable();
            body.resize(at + qsizetype(chunk));
            const qint64 got = reply->read(body.data() + at, chunk);
            body.resize(at + qsizetype(std::max<qint64>(got, 0)));
            if (got <= 0)
                break;
        }
    }
    // A declared length above the limit fails before any of the body is read.
    void checkDeclaredLength()
    {
        if (!reply || abort != Abort::none)
            return;
        bool ok = false;
        const qint64 declared = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&ok);
        if (!ok || declared <= 0)
            return;
        if (maxBodyBytes > 0 && declared > maxBodyBytes)
            abortWith(Abort::tooLarge);
        else if (body.isEmpty() && declared <= (maxBodyBytes > 0 ? maxBodyBytes : qint64(64) << 20))
            body.reserve(qsizetype(declared)); // one allocation of the declared size
    }
    void abortWith(Abort why)
    {
        if (abort == Abort::none)
            abort = why;
        if (reply)
            reply->abort();
    }
};

bool sendsBody(const QByteArray& method, const QByteArray& body)
{
    return !body.isEmpty() || method == "POST" || method == "PUT" || method == "PATCH";
}

struct Limits {
    int connectMs = 0;
    int overallMs = 0;
    int idleMs = 0;
    qint64 maxBodyBytes = 0;
};

QCoro::Task<Exchange> exchange(QPointer<QNetworkAccessManager> network, Wire wire, Limits limits,
                               QPointer<HttpCancelToken> cancelToken,
                               std::function<void(qint64, qint64)> onReceiveProgress)
{
    Exchange out;
    QNetworkRequest request(wire.url);
    for (const auto& [name, value] : wire.headers)
        request.setRawHeader(name, value);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // cookies travel only as the caller sets them, never from a shared jar
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    if (!wire.extraCaCertificates.isEmpty()) {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.addCaCertificates(wire.extraCaCertificates);
        request.setSslConfiguration(tls);
    }

    // HEAD goes through head(): as a custom verb the manager would wait for the body its
    // Content-Length announces, which never comes.
    std::unique_ptr<QNetworkReply, DeleteLater> reply(
        wire.method == "HEAD"              ? network->head(request)
        : sendsBody(wire.method, wire.body) ? network->sendCustomRequest(request, wire.method, wire.body)
                                            : network->sendCustomRequest(request, wire.method));
    // The network thread reads ahead only this far: without it, a server sending faster than
    // this loop takes the body piles up in queued events before any size check sees it.
    reply->setReadBufferSize(qint64(1) << 20);
    // A certificate no authority vouches for passes only when the user pinned it for this address.
    certificateTrust().guard(reply.get());
    auto state = std::make_shared<ExchangeState>();
    state->reply = reply.get();
    state->maxBodyBytes = limits.maxBodyBytes;
    const int connectMs = limits.connectMs;
    const int overallMs = limits.overallMs;
    // Context of every handler below; deleted later, so a handler that resumes this
    // coroutine never has its own timer destroyed under it.
    std::unique_ptr<QObject, DeleteLater> guard(new QObject);

    if (connectMs > 0) {
        auto* connectTimer = new QTimer(guard.get());
        connectTimer->setSingleShot(true);
        connectTimer->setTimerType(Qt::PreciseTimer);
        QObject::connect(connectTimer, &QTimer::timeout, guard.get(), [state] { state->abortWith(Abort::connectTimeout); });
        // Started at once as well: a request that waits in the network manager's queue for a
        // host whose earlier attempt never connected sees no socketStartedConnecting, and would
        // otherwise wait for ever. A real connection start gives the full time again.
        connectTimer->start(connectMs);
        QObject::connect(reply.get(), &QNetworkReply::socketStartedConnecting, connectTimer,
                         [connectTimer, connectMs] { connectTimer->start(connectMs); });
        // Any sign that the connection stands ends the connect phase.
        const auto stop = [connectTimer] { connectTimer->stop(); };
        QObject::connect(reply.get(), &QNetworkReply::requestSent, connectTimer, stop);
        QObject::connect(reply.get(), &QNetworkReply::encrypted, connectTimer, stop);
        QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, connectTimer, stop);
        QObject::connect(reply.get(), &QNetworkReply::readyRead, connectTimer, stop);
        QObject::connect(reply.get(), &QNetworkReply::uploadProgress, connectTimer, [connectTimer](qint64 sent, qint64) {
            if (sent > 0)
                connectTimer->stop();
        });
    }
    if (overallMs > 0) {
        auto* overallTimer = new QTimer(guard.get());
        overallTimer->setSingleShot(true);
        overallTimer->setTimerType(Qt::PreciseTimer);
        QObject::connect(overallTimer, &QTimer::timeout, guard.get(), [state] { state->abortWith(Abort::timeout); });
        overallTimer->start(overallMs);
    }
    if (limits.idleMs > 0) {
        // Any sign of life gives the full time again; a server that goes quiet, before its head
        // or in the middle of its body, is given up on.
        auto* idleTimer = new QTimer(guard.get());
        idleTimer->setSingleShot(true);
        QObject::connect(idleTimer, &QTimer::timeout, guard.get(), [state] { state->abortWith(Abort::idle); });
        idleTimer->start(limits.idleMs);
        const int idleMs = limits.idleMs;
        const auto alive = [idleTimer, idleMs] { idleTimer->start(idleMs); };
        QObject::connect(reply.get(), &QNetworkReply::socketStartedConnecting, idleTimer, alive);
        QObject::connect(reply.get(), &QNetworkReply::requestSent, idleTimer, alive);
        QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, idleTimer, alive);
        QObject::connect(reply.get(), &QNetworkReply::readyRead, idleTimer, alive);
        QObject::connect(reply.get(), &QNetworkReply::uploadProgress, idleTimer, alive);
    }
    QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, guard.get(), [state] { state->checkDeclaredLength(); });
    QObject::connect(reply.get(), &QNetworkReply::readyRead, guard.get(), [state] { state->take(); });
    if (cancelToken)
        QObject::connect(cancelToken, &HttpCancelToken::cancelled, guard.get(), [state] { state->abortWith(Abort::cancelled); });
    if (onReceiveProgress)
        QObject::connect(reply.get(), &QNetworkReply::downloadProgress, guard.get(), onReceiveProgress);

    if (!reply->isFinished())
        co_await reply.get();
    guard.reset();

    out.abort = state->abort;
    out.error = reply->error();
    out.errorString = reply->errorString();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    out.status = status.isValid() ? status.toInt() : 0;
    out.reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray();
    for (const auto& pair : reply->rawHeaderPairs())
        out.headers.append(pair);
    if (reply->isOpen())
        state->take();
    if (state->abort != Abort::none)
        out.abort = state->abort;
    out.body = std::move(state->body);
    co_return out;
}

// Errors QNetworkReply derives from an HTTP status: the answer itself is what counts.
bool isStatusError(QNetworkReply::NetworkError error)
{
    const int code = int(error);
    return error == QNetworkReply::NoError || (code >= 201 && code <= 299) || (code >= 301 && code <= 399 && code != QNetworkReply::ProtocolFailure)
        || (code >= 401 && code <= 499);
}

bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

HeaderList mergedHeaders(const HeaderList& defaults, const HeaderList& own)
{
    HeaderList merged;
    for (const auto& h : defaults)
        if (!hasHeader(own, h.first))
            merged.append(h);
    merged += own;
    return merged;
}

// `url` without its user info and without any secret query value.
QUrl withoutCredentials(QUrl url)
{
    url.setUserInfo({});
    if (url.hasQuery()) {
        QByteArrayList kept;
        for (const QByteArray& pair : url.query(QUrl::FullyEncoded).toLatin1().split('&')) {
            const QByteArray key = pair.left(pair.indexOf('='));
            if (!isSecretQueryKey(QString::fromUtf8(QByteArray::fromPercentEncoding(key))))
                kept << pair;
        }
        url.setQuery(kept.isEmpty() ? QString() : QString::fromLatin1(kept.join('&')));
    }
    return url;
}

QString where(const QUrl& url)
{
    return maskUrl(url);
}

QCoro::Task<Outcome> transfer(QPointer<QNetworkAccessManager> network, HttpClientOptions defaults,
                              HttpRequestOptions options)
{
    const int connectMs = options.connectTimeoutMs.value_or(defaults.connectTimeoutMs);
    const int overallMs = options.timeoutMs.value_or(defaults.timeoutMs);
    const int idleMs = options.idleTimeoutMs.value_or(defaults.idleTimeoutMs);
    const qint64 maxBodyBytes = options.maxBodyBytes.value_or(defaults.maxBodyBytes);
    QElapsedTimer clock;
    clock.start();
    Wire wire{options.fullUrl(), options.method.toUpper(), mergedHeaders(defaults.headers, options.headers), options.body,
              defaults.extraCaCertificates};
    QList<QUrl> redirects;
    auto fail = [&](HttpErrorKind kind, const QString& message, std::optional<HttpResponse> response = std::nullopt) {
        return Outcome{std::nullopt, HttpError(kind, message, options, std::move(response))};
    };

    for (int hop = 0;; ++hop) {
        if (!network)
            co_return fail(HttpErrorKind::cancelled, QStringLiteral("The HTTP client is gone"));
        if (options.cancelToken && options.cancelToken->isCancelled())
            co_return fail(HttpErrorKind::cancelled, QStringLiteral("Request cancelled"));
        int remainingMs = 0;
        if (overallMs > 0) {
            remainingMs = overallMs - int(clock.elapsed());
            if (remainingMs <= 0)
                co_return fail(HttpErrorKind::timeout, QStringLiteral("Request timed out after %1 ms").arg(overallMs));
        }
        const Exchange got = co_await exchange(network, wire, Limits{connectMs, remainingMs, idleMs, maxBodyBytes},
                                               options.cancelToken, options.onReceiveProgress);

        std::optional<HttpResponse> response;
        if (got.status > 0) {
            HttpResponse r;
            r.status = got.status;
            r.reasonPhrase = got.reason;
            r.headers = got.headers;
            // a part of an oversized body is neither kept nor decoded
            if (got.abort != Abort::tooLarge) {
                r.body = got.body;
                // A large body is decoded on a worker: its tree takes seconds to build, and the
                // loop meanwhile draws the window.
                if (got.body.size() >= kDecodeOnWorkerBytes && options.responseType != ResponseType::bytes)
                    r.data = co_await onWorker([body = got.body, type = options.responseType] {
                        return decodeResponseBody(body, type);
                    });
                else
                    r.data = decodeResponseBody(got.body, options.responseType);
            }
            r.request = options;
            r.finalUrl = wire.url;
            r.redirects = redirects;
            response = std::move(r);
        }

        switch (got.abort) {
        case Abort::connectTimeout:
            co_return fail(HttpErrorKind::connectTimeout,
                           QStringLiteral("Connecting to %1 timed out after %2 ms").arg(where(wire.url), QString::number(connectMs)));
        case Abort::timeout:
            co_return fail(HttpErrorKind::timeout, QStringLiteral("Request timed out after %1 ms").arg(overallMs), response);
        case Abort::idle:
            co_return fail(HttpErrorKind::timeout,
                           QStringLiteral("No data from %1 for %2 ms").arg(where(wire.url), QString::number(idleMs)), response);
        case Abort::tooLarge:
            co_return fail(HttpErrorKind::tooLarge,
                           QStringLiteral("The answer from %1 is larger than the limit of %2 bytes")
                               .arg(where(wire.url), QString::number(maxBodyBytes)),
                           response);
        case Abort::cancelled:
            co_return fail(HttpErrorKind::cancelled, QStringLiteral("Request cancelled"), response);
        case Abort::none:
            break;
        }

        if (!response || !isStatusError(got.error)) {
            if (got.error == QNetworkReply::OperationCanceledError)
                co_return fail(HttpErrorKind::cancelled, QStringLiteral("Request cancelled"), response);
            const HttpErrorKind kind = got.error == QNetworkReply::SslHandshakeFailedError ? HttpErrorKind::badCertificate
                : got.error == QNetworkReply::TimeoutError ? HttpErrorKind::timeout
                                                             : HttpErrorKind::connectionError;
            co_return fail(kind, maskSecrets(got.errorString), response);
        }

        const int status = got.status;
        const QByteArray location = headerValue(got.headers, "Location");
        if (isRedirect(status) && !location.isEmpty()) {
            const QUrl target = wire.url.resolved(QUrl::fromEncoded(location));
            if (hop >= defaults.maxRedirects)
                co_return fail(HttpErrorKind::badResponse, QStringLiteral("Too many redirects (%1)").arg(hop + 1), response);
            const QString scheme = target.scheme();
            if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
                co_return fail(HttpErrorKind::badResponse, QStringLiteral("Refused redirect to %1").arg(where(target)), response);
            if (wire.url.scheme() == QLatin1String("https") && scheme == QLatin1String("http"))
                co_return fail(HttpErrorKind::badResponse,
                               QStringLiteral("Refused redirect from https to http: %1").arg(where(target)), response);
            QUrl next = target;
            if (!sameOrigin(wire.url, target)) {
                // Another origin gets nothing meant for this one: a body kept by 307/308 (a
                // sign-in's password) is not sent at all, and secret headers and query values go.
                if ((status == 307 || status == 308) && sendsBody(wire.method, wire.body))
                    co_return fail(HttpErrorKind::badResponse,
                                   QStringLiteral("The server sent the request on to another address (%1); it was not "
                                                  "followed, so that what it carries stays with this server")
                                       .arg(where(target)),
                                   response);
                wire.headers = neutralHeaders(wire.headers);
                next = withoutCredentials(target);
            }
            if (status == 303 || ((status == 301 || status == 302) && wire.method != "GET" && wire.method != "HEAD")) {
                if (wire.method != "HEAD")
                    wire.method = "GET";
                wire.body.clear();
                removeHeader(wire.headers, "Content-Type");
                removeHeader(wire.headers, "Content-Length");
            }
            wire.url = next;
            redirects << next;
            continue;
        }

        if (status >= 200 && status < 300)
            co_return Outcome{std::move(response), std::nullopt};
        co_return fail(HttpErrorKind::badResponse,
                       QStringLiteral("HTTP %1 %2").arg(status).arg(QString::fromUtf8(got.reason)).trimmed(), response);
    }
}

} // namespace

HttpClient::HttpClient(HttpClientOptions options, QObject* parent)
    : QObject(parent)
    , m_options(std::move(options))
    , m_network(new QNetworkAccessManager(this))
{
    // redirects are followed by transfer(), which enforces the rules
    m_network->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

HttpClient::~HttpClient()
{
    // A client can be destroyed by a coroutine that a reply's own signal resumed (a time-out
    // aborts the reply, whose `finished` resumes the owner of a short-lived client). Deleting the
    // manager now would delete that reply in the middle of its emission, so it goes later.
    m_network->setParent(nullptr);
    m_network->deleteLater();
    // the waiting requests fail as cancelled instead of hanging for ever
    for (QNetworkReply* reply : m_network->findChildren<QNetworkReply*>())
        reply->abort();
}

void HttpClient::addInterceptor(std::shared_ptr<HttpInterceptor> interceptor)
{
    m_interceptors.push_back(std::move(interceptor));
}

namespace {

// Where a chain of one hook kind ended: passed through every interceptor, or resolved early.
// A rejection is thrown.
template <class T>
struct ChainEnd {
    std::optional<T> passed;
    std::optional<HttpResponse> resolved;
};

template <class T, class Hook>
QCoro::Task<ChainEnd<T>> runChain(std::vector<std::shared_ptr<HttpInterceptor>> chain, T value, Hook hook)
{
    for (const auto& interceptor : chain) {
        InterceptorDecision<T> decision = co_await hook(*interceptor, std::move(value));
        if (decision.isResolve())
            co_return ChainEnd<T>{std::nullopt, std::move(decision.response())};
        if (decision.isReject())
            throw std::move(decision.error());
        value = std::move(decision.value());
    }
    co_return ChainEnd<T>{std::move(value), std::nullopt};
}

} // namespace

QCoro::Task<HttpResponse> HttpClient::send(HttpRequestOptions options)
{
    // Only copies are used past the first suspension, so a client that goes away mid-request is harmless.
    const auto chain = m_interceptors;
    const HttpClientOptions defaults = m_options;
    const QPointer<QNetworkAccessManager> network = m_network;

    auto requested = co_await runChain(chain, std::move(options),
                                       [](HttpInterceptor& i, HttpRequestOptions o) { return i.onRequest(std::move(o)); });
    if (requested.resolved)
        co_return std::move(*requested.resolved);

    Outcome outcome = co_await transfer(network, defaults, std::move(*requested.passed));

    if (outcome.response) {
        auto answered = co_await runChain(chain, std::move(*outcome.response),
                                          [](HttpInterceptor& i, HttpResponse r) { return i.onResponse(std::move(r)); });
        co_return std::move(answered.resolved ? *answered.resolved : *answered.passed);
    }
    auto failed = co_await runChain(chain, std::move(*outcome.error),
                                    [](HttpInterceptor& i, HttpError e) { return i.onError(std::move(e)); });
    if (failed.resolved)
        co_return std::move(*failed.resolved);
    throw std::move(*failed.passed);
}

QCoro::Task<HttpResponse> HttpClient::get(QUrl url, HttpRequestOptions options)
{
    options.method = "GET";
    options.url = std::move(url);
    return send(std::move(options));
}

QCoro::Task<HttpResponse> HttpClient::post(QUrl url, QByteArray body, HttpRequestOptions options)
{
    options.method = "POST";
    options.url = std::move(url);
    options.body = std::move(body);
    return send(std::move(options));
}

} // namespace velorin
