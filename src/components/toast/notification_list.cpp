/*
 * Holds the open toasts as a list model and runs each through its life on timers. add appends an
 * entry and starts the open timer, markClosing flags it and starts the fade timer, and remove
 * takes it out.
 */
#include "components/toast/notification_list.h"

#include <QTimer>

namespace velorin {

int NotificationList::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant NotificationList::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= count())
        return {};
    const Entry& entry = m_entries[size_t(index.row())];
    switch (role) {
    case EntryIdRole: return entry.id;
    case KindRole: return toastKindName(entry.kind);
    case MessageRole: return entry.message;
    case ClosingRole: return entry.closing;
    default: return {};
    }
}

QHash<int, QByteArray> NotificationList::roleNames() const
{
    return {{EntryIdRole, "entryId"}, {KindRole, "kind"}, {MessageRole, "message"}, {ClosingRole, "closing"}};
}

int NotificationList::add(ToastKind kind, const QString& message)
{
    // Timers carry this tag instead of a row, because rows shift: once entry 1 leaves, entry 2
    // moves from row 1 to row 0.
    const int id = m_nextId++;
    // count() is still the old size here, which is the row the new entry will take.
    beginInsertRows({}, count(), count());
    m_entries.push_back({id, kind, message});
    endInsertRows();
    emit countChanged();
    // Precise: a coarse timer may fire up to 5 % early.
    QTimer::singleShot(openMs, Qt::PreciseTimer, this, [this, id] { markClosing(id); });
    return id;
}

int NotificationList::rowOf(int entryId) const
{
    for (size_t i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].id == entryId)
            return int(i);
    }
    return -1;
}

void NotificationList::markClosing(int entryId)
{
    // An entry that is already gone is ignored.
    const int row = rowOf(entryId);
    if (row < 0)
        return;
    m_entries[size_t(row)].closing = true;
    emit dataChanged(index(row), index(row), {ClosingRole});
    emit closing(entryId);
    // With this list as the context object, a pending timer does not fire after the list is
    // destroyed.
    QTimer::singleShot(fadeMs, this, [this, entryId] { remove(entryId); });
}

void NotificationList::remove(int entryId)
{
    const int row = rowOf(entryId);
    if (row < 0)
        return;
    beginRemoveRows({}, row, row);
    m_entries.erase(m_entries.begin() + row);
    endRemoveRows();
    emit countChanged();
}

} // namespace velorin
