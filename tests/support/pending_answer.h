#pragma once

#include <QCoro/QCoroTask>

#include <memory>

namespace velorin::test {

// The answer of a dialog task that a test starts and then drives by clicks: `done` turns true
// when the task returns. The state is shared, so the task may end after the test's scope.
template <class T>
struct PendingAnswer {
    struct State {
        bool done = false;
        T value{};
    };
    std::shared_ptr<State> state = std::make_shared<State>();

    bool done() const { return state->done; }
    // The task's result once `done`.
    const T& value() const { return state->value; }
};

template <class T>
PendingAnswer<T> startAnswer(QCoro::Task<T> task)
{
    PendingAnswer<T> answer;
    auto run = [](QCoro::Task<T> task, std::shared_ptr<typename PendingAnswer<T>::State> state) -> QCoro::Task<> {
        state->value = co_await std::move(task);
        state->done = true;
    };
    run(std::move(task), answer.state);
    return answer;
}

} // namespace velorin::test
