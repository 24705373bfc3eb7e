/*
 * Parks coroutines on the opened signal; open() clears the flag before emitting it, so later
 * pass() calls don't wait.
 */
#include "support/answer_gate.h"

#include <QCoro/QCoroSignal>

namespace velorin::test {

void AnswerGate::open()
{
    holding = false;
    emit opened();
}

QCoro::Task<> AnswerGate::pass()
{
    if (holding)
        co_await qCoro(this, &AnswerGate::opened);
}

} // namespace velorin::test
