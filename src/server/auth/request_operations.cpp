/*
 * Builds a request from separate parts and hands it to the client. The four public functions
 * differ only in the method name and in whether they take a body; prepared does the merging for
 * them. They are plain functions, not coroutines, and return the client's own task.
 */
#include "server/auth/request_operations.h"

namespace velorin {

namespace {

// Merges by two rules: method and body replace what the options hold, while query items are added
// after those already there. Headers and other settings in the options pass through unchanged.
HttpRequestOptions prepared(QByteArray method, QString url, QueryItems query, QByteArray body,
                            HttpRequestOptions options)
{
    options.method = std::move(method);
    // Assigning an empty text would wipe the URL that a prebuilt request already carries.
    if (!url.isEmpty())
        options.url = QUrl(url);
    options.query.append(query);
    options.body = std::move(body);
    return options;
}

} // namespace

QCoro::Task<HttpResponse> httpGet(HttpClient& client, QString url, QueryItems query, HttpRequestOptions options)
{
    // The empty body also clears one left in the options, so a GET built from a reused request
    // carries none.
    return client.send(prepared("GET", std::move(url), std::move(query), {}, std::move(options)));
}

QCoro::Task<HttpResponse> httpPost(HttpClient& client, QString url, QueryItems query, QByteArray body,
                                   HttpRequestOptions options)
{
    return client.send(prepared("POST", std::move(url), std::move(query), std::move(body), std::move(options)));
}

QCoro::Task<HttpResponse> httpPut(HttpClient& client, QString url, QueryItems query, QByteArray body,
                                  HttpRequestOptions options)
{
    return client.send(prepared("PUT", std::move(url), std::move(query), std::move(body), std::move(options)));
}

QCoro::Task<HttpResponse> httpDelete(HttpClient& client, QString url, QueryItems query, QByteArray body,
                                     HttpRequestOptions options)
{
    return client.send(prepared("DELETE", std::move(url), std::move(query), std::move(body), std::move(options)));
}

} // namespace velorin
