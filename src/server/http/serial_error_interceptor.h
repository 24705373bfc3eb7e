#pragma once

#include "server/http/http_interceptor.h"

#include <QObject>

#include <coroutine>
#include <deque>

namespace velorin {

// An error interceptor that handles one failed request at a time, in arrival order: while
// `handleError` runs for one error, every other error reaching this interceptor (from any
// client it is attached to) waits. Subclasses implement `handleError`.
class SerialErrorInterceptor : public HttpInterceptor {
public:
    SerialErrorInterceptor();
    ~SerialErrorInterceptor() override;

    QCoro::Task<ErrorDecision> onError(HttpError error) final;

    // Errors waiting for their turn, not counting the one being handled.
    int waitingCount() const { return int(m_waiters.size()); }

protected:
    virtual QCoro::Task<ErrorDecision> handleError(HttpError error) = 0;

private:
    struct Turn;
    Turn acquire();
    void release();

    bool m_busy = false;
    std::deque<std::coroutine_handle<>> m_waiters;
    QObject m_context; // resumes the next waiter from the event loop, not from inside release()
};

} // namespace velorin
