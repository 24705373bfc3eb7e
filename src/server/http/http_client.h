#pragma once

#include "base/reply_limits.h"
#include "server/http/http_interceptor.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QSslCertificate>

#include <memory>
#include <vector>

class QNetworkAccessManager;

namespace velorin {

// What API clients use unless told otherwise: a server silent this long is given up on, and an
// answer larger than this is refused.
constexpr int kApiIdleTimeoutMs = 30000;
constexpr qint64 kDefaultMaxApiReplyBytes = qint64(kDefaultApiReplyLimitMiB) * 1024 * 1024;

struct HttpClientOptions {
    // From the moment the socket starts connecting until the request is on its way; 0: none.
    int connectTimeoutMs = 0;
    // The whole request, redirects and body included; 0: none.
    int timeoutMs = 0;
    // Longest wait for the next byte (the answer's head included) once connected; 0: none.
    int idleTimeoutMs = 0;
    // Largest body an answer may have; a larger one fails as `tooLarge` without being held; 0: none.
    qint64 maxBodyBytes = 0;
    HeaderList headers;   // sent with every request unless the request sets the same name
    int maxRedirects = 5;
    // Trusted besides the system's authorities (a server with its own authority).
    QList<QSslCertificate> extraCaCertificates;
};

// The program's HTTP client over QNetworkAccessManager.
// A request runs the request interceptors, is sent (following redirects itself: never from
// https to http, and never with credentials to another origin), and its 2xx answer runs the
// response interceptors; anything else becomes an HttpError that runs the error interceptors.
// Interceptors run in the order added. TLS certificates are checked; errors are never ignored.
class HttpClient : public QObject {
    Q_OBJECT
public:
    explicit HttpClient(HttpClientOptions options = {}, QObject* parent = nullptr);
    ~HttpClient() override;

    const HttpClientOptions& options() const { return m_options; }
    void setOptions(HttpClientOptions options) { m_options = std::move(options); }
    void setConnectTimeout(int ms) { m_options.connectTimeoutMs = ms; }

    void addInterceptor(std::shared_ptr<HttpInterceptor> interceptor);
    const std::vector<std::shared_ptr<HttpInterceptor>>& interceptors() const { return m_interceptors; }

    // Throws HttpError (or whatever an interceptor throws).
    QCoro::Task<HttpResponse> send(HttpRequestOptions options);
    QCoro::Task<HttpResponse> get(QUrl url, HttpRequestOptions options = {});
    QCoro::Task<HttpResponse> post(QUrl url, QByteArray body, HttpRequestOptions options = {});

    QNetworkAccessManager* network() const { return m_network; }

private:
    HttpClientOptions m_options;
    std::vector<std::shared_ptr<HttpInterceptor>> m_interceptors;
    QNetworkAccessManager* m_network;
};

} // namespace velorin
