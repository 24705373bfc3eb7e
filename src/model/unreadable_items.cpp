#include "model/unreadable_items.h"

#include "base/logging.h"

#include <atomic>

namespace velorin {

namespace {

std::atomic<qint64> g_unreadable{0};
thread_local qint64 t_unreadable = 0;

} // namespace

void noteUnreadableItem(const QString& kind, const QString& id, const QString& why)
{
    ++g_unreadable;
    ++t_unreadable;
    logWarning(QStringLiteral("Skipped unreadable %1 %2: %3").arg(kind, id.isEmpty() ? QStringLiteral("(no id)") : id.left(64), why));
}

qint64 unreadableItemCount() { return g_unreadable.load(); }

qint64 unreadableItemCountOfThread() { return t_unreadable; }

} // namespace velorin
