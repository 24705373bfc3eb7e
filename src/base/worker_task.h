#pragma once

#include "base/background_priority.h"

#include <QCoroFuture>
#include <QCoro/QCoroTask>
#include <QFuture>
#include <QPromise>
#include <QThreadPool>

#include <exception>
#include <memory>
#include <optional>
#include <type_traits>

namespace velorin {

// Runs `work` on the process's thread pool and resumes the caller on its own thread with the
// result; what `work` throws is raised to the caller. For reading work that would otherwise keep
// the UI loop from running; `work` owns (copies) everything it reads. It runs below the window's
// threads, so it never takes a busy machine's core from a frame.
template <class Work>
QCoro::Task<std::invoke_result_t<Work>> onWorker(Work work)
{
    using T = std::invoke_result_t<Work>;
    struct Outcome {
        std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
        std::exception_ptr error;
    };
    auto outcome = std::make_shared<Outcome>();
    auto promise = std::make_shared<QPromise<void>>();
    QFuture<void> done = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, outcome, work = std::move(work)]() mutable {
        runThisThreadBelowTheWindow(BackgroundPriority::pool);
        try {
            if constexpr (std::is_void_v<T>) {
                work();
                outcome->value.emplace(true);
            } else {
                outcome->value.emplace(work());
            }
        } catch (...) {
            outcome->error = std::current_exception();
        }
        promise->finish();
    });
    if (!done.isFinished())
        co_await done;
    if (outcome->error)
        std::rethrow_exception(outcome->error);
    if constexpr (!std::is_void_v<T>)
        co_return std::move(*outcome->value);
}

} // namespace velorin
