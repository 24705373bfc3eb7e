#pragma once

#include "server/http/http_client.h"
#include "support/run_task.h"

#include <QStringList>

#include <optional>

namespace velorin::test {

// Writes "<name>:<hook>" into a shared trace and does what it was told at one hook.
class ScriptedInterceptor : public HttpInterceptor {
public:
    enum class Act { next, resolve, reject };

    ScriptedInterceptor(QString name, QStringList* trace) : m_name(std::move(name)), m_trace(trace) {}

    Act requestAct = Act::next;
    Act responseAct = Act::next;
    Act errorAct = Act::next;

    QCoro::Task<RequestDecision> onRequest(HttpRequestOptions request) override;
    QCoro::Task<ResponseDecision> onResponse(HttpResponse response) override;
    QCoro::Task<ErrorDecision> onError(HttpError error) override;

private:
    HttpResponse made(const HttpRequestOptions& request) const;
    HttpError rejection(const HttpRequestOptions& request) const;

    QString m_name;
    QStringList* m_trace;
};

// The HttpError a request ends with, or none when it succeeds.
std::optional<HttpError> failureOf(QCoro::Task<HttpResponse> task, int timeoutMs = 10000);

} // namespace velorin::test
