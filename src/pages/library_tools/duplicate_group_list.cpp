/*
 * A flat list model with one row per group of songs. m_opened remembers rows by number, which
 * works because rows are not moved or removed one by one: setGroups() replaces them all and clears
 * the marks, and removeSongs() only shortens the id lists inside the groups.
 */
#include "pages/library_tools/duplicate_group_list.h"

namespace velorin {

int DuplicateGroupList::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_groups.size());
}

QVariant DuplicateGroupList::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_groups.size())
        return {};
    const DuplicateGroup& group = m_groups[index.row()];
    switch (role) {
    case TitleRole: return group.title;
    case CoverRole: return group.cover.toMap();
    // A group of 14 songs has badge 9 but song count 14.
    case BadgeRole: return duplicateBadgeCount(group.songIds.size());
    case OpenedRole: return m_opened.contains(index.row());
    case SongCountRole: return int(group.songIds.size());
    }
    return {};
}

QHash<int, QByteArray> DuplicateGroupList::roleNames() const
{
    return {{TitleRole, "title"}, {CoverRole, "cover"}, {BadgeRole, "badge"}, {OpenedRole, "opened"},
            {SongCountRole, "songCount"}};
}

void DuplicateGroupList::setGroups(QList<DuplicateGroup> groups)
{
    beginResetModel();
    m_groups = std::move(groups);
    // The marks are row numbers of the old list and would otherwise land on unrelated groups.
    m_opened.clear();
    endResetModel();
}

void DuplicateGroupList::markOpened(int row)
{
    if (row < 0 || row >= m_groups.size() || m_opened.contains(row))
        return;
    m_opened.insert(row);
    emit dataChanged(index(row), index(row), {OpenedRole});
}

void DuplicateGroupList::removeSongs(const QStringList& itemIds)
{
    const QSet<QString> gone(itemIds.cbegin(), itemIds.cend());
    for (int row = 0; row < m_groups.size(); ++row) {
        QStringList& songIds = m_groups[row].songIds;
        const auto removed = songIds.removeIf([&gone](const QString& id) { return gone.contains(id); });
        // Title and cover stay even if the song they came from is gone, so only the two count
        // roles are announced.
        if (removed > 0)
            emit dataChanged(index(row), index(row), {BadgeRole, SongCountRole});
    }
}

} // namespace velorin
