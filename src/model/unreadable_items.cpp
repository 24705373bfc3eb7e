#include "model/unreadable_items.h"

#include "base/logging.h"

#include <atomic>

namespace velorin {

namespace {

std::atomic<qint64> g_unreadable{0};
thread_local qint64 t_unreadable = 0;
thread_local UnreadableTally* t_tally = nullptr;

} // namespace

UnreadableTally::UnreadableTally() : m_outer(t_tally) { t_tally = this; }

UnreadableTally::~UnreadableTally() { t_tally = m_outer; }

void noteUnreadableItem(const QString& kind, const QString& id, const QString& why)
{
    ++g_unreadable;
    ++t_unreadable;
    for (UnreadableTally* tally = t_tally; tally; tally = tally->m_outer) {
        ++tally->m_items.count;
        if (!id.isEmpty())
            tally->m_items.ids.append(id);
    }
    logWarning(QStringLiteral("Skipped unreadable %1 %2: %3").arg(kind, id.isEmpty() ? QStringLiteral("(no id)") : id.left(64), why));
}

qint64 unreadableItemCount() { return g_unreadable.load(); }

qint64 unreadableItemCountOfThread() { return t_unreadable; }

} // namespace velorin
