#pragma once

#include <QCoro/QCoroTask>
#include <QString>

namespace velorin {

// Starts a coroutine from code that cannot await it. Whatever escapes the task is logged
// with `what` in front, so a failure is never silently lost.
void spawn(QCoro::Task<> task, const QString& what);

} // namespace velorin
