/*
 * Passes each request, response or error on unchanged, moved into a next decision.
 */
#include "server/http/http_interceptor.h"

namespace velorin {

// The parameter is taken by value, so it lives in the coroutine frame.
QCoro::Task<RequestDecision> HttpInterceptor::onRequest(HttpRequestOptions request)
{
    co_return RequestDecision::next(std::move(request));
}

QCoro::Task<ResponseDecision> HttpInterceptor::onResponse(HttpResponse response)
{
    co_return ResponseDecision::next(std::move(response));
}

QCoro::Task<ErrorDecision> HttpInterceptor::onError(HttpError error)
{
    co_return ErrorDecision::next(std::move(error));
}

} // namespace velorin
