/*
 * Answers a 401 by renewing the credentials and sending the request again, so the original caller
 * receives the repeat's answer. An error that cannot be renewed is passed on as it was, while an
 * HttpError from the refresh or from the repeat takes its place.
 */
#include "server/errors/relogin_interceptor.h"

#include "server/auth/request_extra.h"

namespace velorin {

std::unique_ptr<HttpClient> createPlainHttpClient(const PlainClientTimeouts& timeouts)
{
    HttpClientOptions options;
    options.connectTimeoutMs = timeouts.connectTimeoutMs;
    options.timeoutMs = timeouts.overallTimeoutMs;
    options.idleTimeoutMs = timeouts.idleTimeoutMs;
    options.maxBodyBytes = timeouts.maxBodyBytes;
    return std::make_unique<HttpClient>(options);
}

ReloginInterceptor::ReloginInterceptor(std::function<void()> notifyTokenExpired, PlainClientTimeouts timeouts)
    : m_notifyTokenExpired(std::move(notifyTokenExpired)), m_timeouts(timeouts)
{
}

QCoro::Task<ErrorDecision> ReloginInterceptor::handleError(HttpError error)
{
    if (!error.response() || error.response()->status != 401)
        co_return ErrorDecision::next(std::move(error));
    const TokenRefreshCallback callback = tokenRefreshOf(error.request().extras);
    if (!callback.refresh)
        co_return ErrorDecision::next(std::move(error));

    // Placed after both checks, so the notice goes out only when a re-login is about to run.
    if (m_notifyTokenExpired)
        m_notifyTokenExpired();

    bool renewed = false;
    try {
        renewed = co_await callback.refresh();
    } catch (const HttpError& refreshError) {
        co_return ErrorDecision::reject(refreshError);
    }
    if (!renewed)
        co_return ErrorDecision::next(std::move(error));

    // The copy still holds the old authentication until renewAuthentication replaces it, so that
    // call has to come before the send.
    HttpRequestOptions repeat = error.request();
    if (callback.renewAuthentication)
        callback.renewAuthentication(repeat);
    // The repeat's own time-outs may only be tighter than the plain client's.
    if (!repeat.connectTimeoutMs || *repeat.connectTimeoutMs <= 0 || *repeat.connectTimeoutMs > m_timeouts.connectTimeoutMs)
        repeat.connectTimeoutMs = m_timeouts.connectTimeoutMs;
    // A missing, zero or negative time-out takes the bound as well: with the default of 30000, a
    // value of 10000 stays, while 0 and 60000 both become 30000.
    if (!repeat.timeoutMs || *repeat.timeoutMs <= 0 || *repeat.timeoutMs > m_timeouts.overallTimeoutMs)
        repeat.timeoutMs = m_timeouts.overallTimeoutMs;

    // Held by the coroutine, so the client outlives the send that is awaited on it.
    const std::unique_ptr<HttpClient> plain = createPlainHttpClient(m_timeouts);
    try {
        HttpResponse response = co_await plain->send(std::move(repeat));
        co_return ErrorDecision::resolve(std::move(response));
    } catch (const HttpError& repeatError) {
        co_return ErrorDecision::reject(repeatError);
    }
}

} // namespace velorin
