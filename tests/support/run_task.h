#pragma once

#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <exception>
#include <optional>
#include <type_traits>

namespace velorin::test {

// Runs a task to completion on a local event loop, at most `timeoutMs`.
// Its exception is rethrown; a task that outlives the bound aborts the test binary,
// because its frame may still point into the test's stack.
template <class T>
T runTask(QCoro::Task<T> task, int timeoutMs = 10000)
{
    QEventLoop loop;
    bool done = false;
    std::exception_ptr error;
    std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> result{};
    auto runner = [&]() -> QCoro::Task<> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await std::move(task);
            } else {
                result.emplace(co_await std::move(task));
            }
        } catch (...) {
            error = std::current_exception();
        }
        done = true;
        loop.quit();
    };
    auto started = runner();
    if (!done) {
        QTimer timer;
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        timer.start(timeoutMs);
        loop.exec();
        if (!done)
            qFatal("runTask: the task did not finish within %d ms", timeoutMs);
    }
    if (error)
        std::rethrow_exception(error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*result);
}

// Spins the event loop until `pred` holds or `timeoutMs` passes; answers whether it held.
template <class Pred>
bool waitUntil(Pred pred, int timeoutMs = 5000)
{
    QElapsedTimer clock;
    clock.start();
    while (!pred()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

// Lets queued calls (event-bus delivery, deleteLater) run for a moment.
inline void processEvents(int ms = 20)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace velorin::test
