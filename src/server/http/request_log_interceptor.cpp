/*
 * Observes a client's traffic and passes every value on unchanged. The request hook writes the
 * debug line. The response and error hooks both compare the request with the configured lyric
 * address and, on a match, store the exchange in place of the one before.
 */
#include "server/http/request_log_interceptor.h"

#include "base/logging.h"
#include "base/secret_mask.h"
#include "base/viewer_header_mask.h"
#include "server/http/last_lyric_api_request.h"

namespace velorin {

RequestLogInterceptor::RequestLogInterceptor(LyricUrlProvider lyricUrl)
    : m_lyricUrl(std::move(lyricUrl))
{
}

QCoro::Task<RequestDecision> RequestLogInterceptor::onRequest(HttpRequestOptions request)
{
    if (request.method.toUpper() != "HEAD")
        logDebug(QString::fromLatin1(request.method) + QLatin1Char(':') + maskUrl(request.fullUrl()));
    co_return RequestDecision::next(std::move(request));
}

QCoro::Task<ResponseDecision> RequestLogInterceptor::onResponse(HttpResponse response)
{
    if (isLyricRequest(response.request))
        record(response.request, response);
    co_return ResponseDecision::next(std::move(response));
}

QCoro::Task<ErrorDecision> RequestLogInterceptor::onError(HttpError error)
{
    // an absent or empty lyric address matches nothing, or every failure would be recorded
    if (isLyricRequest(error.request()))
        record(error.request(), error.response());
    co_return ErrorDecision::next(std::move(error));
}

bool RequestLogInterceptor::isLyricRequest(const HttpRequestOptions& request) const
{
    // The provider is asked at each check, so a changed setting counts from the next answer on.
    const QString lyricUrl = m_lyricUrl ? m_lyricUrl().trimmed() : QString();
    if (lyricUrl.isEmpty())
        return false;
    const QUrl url = request.fullUrl();
    // The address may be set with or without percent-escapes, so both forms are compared: one
    // ending in "/a b" matches the decoded text, one ending in "/a%20b" the encoded.
    return url.toString(QUrl::FullyEncoded).startsWith(lyricUrl) || url.toString().startsWith(lyricUrl);
}

void RequestLogInterceptor::record(const HttpRequestOptions& request, const std::optional<HttpResponse>& response) const
{
    LastLyricApiRequest last;
    last.url = maskUrl(request.fullUrl());
    last.method = QString::fromLatin1(request.method);
    last.requestHeaders = maskHeadersForViewer(request.headers);
    // A failure without an answer, such as a time-out, leaves status, headers and body unset.
    if (response) {
        last.statusCode = response->status;
        last.responseHeaders = maskHeadersForViewer(response->headers);
        last.responseBody = QString::fromUtf8(response->body);
    }
    setLastLyricApiRequest(std::move(last));
}

} // namespace velorin
