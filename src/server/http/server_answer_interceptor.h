#pragma once

#include "server/http/http_interceptor.h"

#include <functional>

namespace velorin {

// Tells of every answer a server gave, whatever its status: a server that answers is
// reachable, whatever the platform says of the network. A request that got no answer (refused,
// timed out, no route, a gateway's 502/503/504) is told to `unanswered`.
class ServerAnswerInterceptor : public HttpInterceptor {
public:
    explicit ServerAnswerInterceptor(std::function<void()> answered,
                                     std::function<void(const HttpError&)> unanswered = {})
        : m_answered(std::move(answered)), m_unanswered(std::move(unanswered))
    {
    }

    QCoro::Task<ResponseDecision> onResponse(HttpResponse response) override;
    QCoro::Task<ErrorDecision> onError(HttpError error) override;

private:
    std::function<void()> m_answered;
    std::function<void(const HttpError&)> m_unanswered;
};

} // namespace velorin
