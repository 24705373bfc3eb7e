/*
 * Lets one coroutine at a time into handleError, using a busy flag and a queue of suspended
 * coroutines. onError takes the turn, runs the subclass's handler and gives the turn back. Nothing
 * here locks, so all errors must arrive on one thread.
 */
#include "server/http/serial_error_interceptor.h"

#include <QTimer>

namespace velorin {

struct SerialErrorInterceptor::Turn {
    SerialErrorInterceptor& owner;
    bool await_ready()
    {
        if (owner.m_busy)
            return false;
        owner.m_busy = true;
        return true;
    }
    // The turn is handed over in release(), so m_busy stays set for the resumed waiter.
    void await_suspend(std::coroutine_handle<> waiter) { owner.m_waiters.push_back(waiter); }
    void await_resume() {}
};

SerialErrorInterceptor::SerialErrorInterceptor() = default;
SerialErrorInterceptor::~SerialErrorInterceptor() = default;

SerialErrorInterceptor::Turn SerialErrorInterceptor::acquire()
{
    return Turn{*this};
}

void SerialErrorInterceptor::release()
{
    if (m_waiters.empty()) {
        m_busy = false;
        return;
    }
    // m_busy stays true here, so an error arriving before the timer fires queues up instead of
    // overtaking this waiter.
    const std::coroutine_handle<> next = m_waiters.front();
    m_waiters.pop_front();
    QTimer::singleShot(0, &m_context, [next] { next.resume(); });
}

QCoro::Task<ErrorDecision> SerialErrorInterceptor::onError(HttpError error)
{
    co_await acquire();
    // A destructor gives the turn back even when handleError throws; otherwise the waiters would
    // stay suspended.
    struct Release {
        SerialErrorInterceptor* owner;
        ~Release() { owner->release(); }
    } release{this};
    co_return co_await handleError(std::move(error));
}

} // namespace velorin
