/*
 * Gives HTTP client tests an interceptor that logs each hook it passes and then continues, answers
 * or fails as its act fields say. The trace list belongs to the caller and can be shared by
 * several interceptors, which makes their order visible. failureOf() runs a request to its end and
 * hands back its HttpError as a value.
 */
#include "scripted_interceptor.h"

namespace velorin::test {

QCoro::Task<RequestDecision> ScriptedInterceptor::onRequest(HttpRequestOptions request)
{
    *m_trace << m_name + QStringLiteral(":request");
    const QByteArray seen = request.header("X-Trace");
    // Names pile up in passing order: "a" followed by "b" sends "a,b". This happens before the act
    // is looked at, so made and rejected requests carry the mark too.
    request.setHeader("X-Trace", seen.isEmpty() ? m_name.toUtf8() : seen + "," + m_name.toUtf8());
    if (requestAct == Act::resolve)
        co_return RequestDecision::resolve(made(request));
    if (requestAct == Act::reject)
        co_return RequestDecision::reject(rejection(request));
    co_return RequestDecision::next(std::move(request));
}

QCoro::Task<ResponseDecision> ScriptedInterceptor::onResponse(HttpResponse response)
{
    *m_trace << m_name + QStringLiteral(":response");
    if (responseAct == Act::resolve)
        co_return ResponseDecision::resolve(made(response.request));
    if (responseAct == Act::reject)
        co_return ResponseDecision::reject(rejection(response.request));
    co_return ResponseDecision::next(std::move(response));
}

QCoro::Task<ErrorDecision> ScriptedInterceptor::onError(HttpError error)
{
    *m_trace << m_name + QStringLiteral(":error");
    if (errorAct == Act::resolve)
        co_return ErrorDecision::resolve(made(error.request()));
    if (errorAct == Act::reject)
        co_return ErrorDecision::reject(rejection(error.request()));
    co_return ErrorDecision::next(std::move(error));
}

HttpResponse ScriptedInterceptor::made(const HttpRequestOptions& request) const
{
    HttpResponse response;
    response.status = 200;
    response.body = "made by " + m_name.toUtf8();
    response.data = QString::fromUtf8(response.body);
    response.request = request;
    return response;
}

HttpError ScriptedInterceptor::rejection(const HttpRequestOptions& request) const
{
    // The name goes into the message and the last argument, so a test can tell which interceptor
    // refused.
    return HttpError(HttpErrorKind::unknown, QStringLiteral("rejected by ") + m_name, request, std::nullopt, m_name);
}

// Only HttpError is turned into a value; other exceptions go through to the test.
std::optional<HttpError> failureOf(QCoro::Task<HttpResponse> task, int timeoutMs)
{
    try {
        runTask(std::move(task), timeoutMs);
    } catch (const HttpError& error) {
        return error;
    }
    return std::nullopt;
}

} // namespace velorin::test
