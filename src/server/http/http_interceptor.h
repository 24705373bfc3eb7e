#pragma once

#include "server/http/http_error.h"

#include <QCoro/QCoroTask>

#include <variant>

namespace velorin {

// What an interceptor does with what it was given: pass it on (changed or not) to the next
// interceptor, resolve the request with an answer, or reject it with an error. Resolving and
// rejecting end the chain at once: no later interceptor of any kind sees the request.
template <class T>
class InterceptorDecision {
public:
    static InterceptorDecision next(T value) { return InterceptorDecision(Next{std::move(value)}); }
    static InterceptorDecision resolve(HttpResponse response) { return InterceptorDecision(Resolve{std::move(response)}); }
    static InterceptorDecision reject(HttpError error) { return InterceptorDecision(Reject{std::move(error)}); }

    bool isNext() const { return std::holds_alternative<Next>(m_step); }
    bool isResolve() const { return std::holds_alternative<Resolve>(m_step); }
    bool isReject() const { return std::holds_alternative<Reject>(m_step); }
    T& value() { return std::get<Next>(m_step).value; }
    HttpResponse& response() { return std::get<Resolve>(m_step).response; }
    HttpError& error() { return std::get<Reject>(m_step).error; }

private:
    struct Next { T value; };
    struct Resolve { HttpResponse response; };
    struct Reject { HttpError error; };
    explicit InterceptorDecision(std::variant<Next, Resolve, Reject> step) : m_step(std::move(step)) {}
    std::variant<Next, Resolve, Reject> m_step;
};

using RequestDecision = InterceptorDecision<HttpRequestOptions>;
using ResponseDecision = InterceptorDecision<HttpResponse>;
using ErrorDecision = InterceptorDecision<HttpError>;

// One link of a client's chain. Every hook passes on unless overridden.
// Request hooks run before sending, response hooks on a 2xx answer, error hooks on any
// failure (bad status, time-out, network error); each kind in the order the interceptors were added.
class HttpInterceptor {
public:
    virtual ~HttpInterceptor() = default;
    virtual QCoro::Task<RequestDecision> onRequest(HttpRequestOptions request);
    virtual QCoro::Task<ResponseDecision> onResponse(HttpResponse response);
    virtual QCoro::Task<ErrorDecision> onError(HttpError error);
};

} // namespace velorin
