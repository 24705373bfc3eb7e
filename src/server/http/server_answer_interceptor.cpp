#include "server/http/server_answer_interceptor.h"

namespace velorin {

QCoro::Task<ResponseDecision> ServerAnswerInterceptor::onResponse(HttpResponse response)
{
    if (m_answered)
        m_answered();
    co_return ResponseDecision::next(std::move(response));
}

QCoro::Task<ErrorDecision> ServerAnswerInterceptor::onError(HttpError error)
{
    // A gateway's "unavailable" came over the network, but not from the server.
    if (m_answered && error.status() > 0)
        m_answered();
    if (m_unanswered && serverDidNotAnswer(error))
        m_unanswered(error);
    co_return ErrorDecision::next(std::move(error));
}

} // namespace velorin
