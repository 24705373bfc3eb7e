#include "base/task.h"

#include "base/logging.h"
#include "base/secret_mask.h"

#include <exception>

namespace velorin {
namespace {

QCoro::Task<> guarded(QCoro::Task<> task, QString what)
{
    try {
        co_await std::move(task);
    } catch (const std::exception& e) {
        logError(what + QStringLiteral(": ") + maskSecrets(QString::fromUtf8(e.what())));
    } catch (...) {
        logError(what + QStringLiteral(": unknown error"));
    }
}

} // namespace

void spawn(QCoro::Task<> task, const QString& what)
{
    // The returned task is dropped; QCoro keeps the started coroutine alive until it finishes.
    guarded(std::move(task), what);
}

} // namespace velorin
