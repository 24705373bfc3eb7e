#pragma once

#include "pages/library_tools/duplicate_groups.h"

#include <QAbstractListModel>
#include <QSet>

namespace velorin {

// The rows of the duplicate detection page: one per group, with its badge and opened mark.
class DuplicateGroupList : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { TitleRole = Qt::UserRole + 1, CoverRole, BadgeRole, OpenedRole, SongCountRole };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<DuplicateGroup>& groups() const { return m_groups; }
    void setGroups(QList<DuplicateGroup> groups);
    void markOpened(int row);
    // Drops the songs with these item ids from every group; groups stay, however small.
    void removeSongs(const QStringList& itemIds);

private:
    QList<DuplicateGroup> m_groups;
    QSet<int> m_opened;
};

} // namespace velorin
