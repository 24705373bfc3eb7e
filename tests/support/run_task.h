#pragma once

#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <exception>
#include <optional>
#include <type_traits>

namespace velorin::test {

// How long the kit's waits allow by default. They only turn a hang into a failure before the
// folder's time limit ends the program: the program runs its worker and database threads below
// the window (nice +10 and +5), so with every core busy their work takes 20 to 30 times as long
// as on a quiet machine (a 0.2 s read of 5,000 rows took 5 s at load 48).
inline constexpr int kTaskBoundMs = 60000;
inline constexpr int kConditionBoundMs = 30000;

// Runs a task to completion on a local event loop, at most `timeoutMs`.
// Its exception is rethrown; a task that outlives the bound aborts the test binary,
// because its frame may still point into the test's stack.
template <class T>
T runTask(QCoro::Task<T> task, int timeoutMs = kTaskBoundMs)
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
bool waitUntil(Pred pred, int timeoutMs = kConditionBoundMs)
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
