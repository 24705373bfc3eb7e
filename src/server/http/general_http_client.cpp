/*
 * Keeps one shared HTTP client and its request log, creating the client on demand. Start-up
 * configuration is applied once per client.
 */
#include "server/http/general_http_client.h"

#include <QCoreApplication>
#include <QPointer>

namespace velorin {

namespace {
struct General {
    QPointer<HttpClient> client;
    std::shared_ptr<RequestLogInterceptor> log;
};

General& general()
{
    static General g;
    return g;
}
} // namespace

HttpClient& generalHttpClient()
{
    General& g = general();
    // The pointer turns null when the application deletes the client. A new client has no
    // interceptor yet, so the old log is dropped; otherwise initGeneralHttpClient would take its
    // early return and skip the connect time-out and the log.
    if (!g.client) {
        // owned by the application, so its network manager goes before Qt shuts down
        HttpClientOptions options;
        options.idleTimeoutMs = kGeneralIdleTimeoutMs;
        options.timeoutMs = kGeneralTimeoutMs;
        options.maxBodyBytes = kGeneralMaxReplyBytes;
        g.client = new HttpClient(options, QCoreApplication::instance());
        g.log.reset();
    }
    return *g.client;
}

void initGeneralHttpClient(LyricUrlProvider lyricUrl)
{
    HttpClient& client = generalHttpClient();
    General& g = general();
    if (g.log) {
        g.log->setLyricUrlProvider(std::move(lyricUrl));
        return;
    }
    client.setConnectTimeout(kGeneralConnectTimeoutMs);
    g.log = std::make_shared<RequestLogInterceptor>(std::move(lyricUrl));
    client.addInterceptor(g.log);
}

} // namespace velorin
