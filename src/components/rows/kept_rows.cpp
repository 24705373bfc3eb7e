/*
 * Turns the replacement of the whole list into row-level model signals by comparing old and new
 * rows position by position. Surplus rows leave first, then changed rows are rewritten, then extra
 * rows are appended.
 */
#include "components/rows/kept_rows.h"

namespace velorin {

void KeptRows::setRows(const QVariantList& rows)
{
    if (rows == m_rows)
        return;
    const int before = int(m_rows.size());
    const int after = int(rows.size());
    // Both ends of the range are inclusive: going from 5 rows to 3 removes rows 3 to 4.
    if (after < before) {
        beginRemoveRows({}, after, before - 1);
        m_rows.erase(m_rows.begin() + after, m_rows.end());
        endRemoveRows();
    }
    // Only positions present in both lists are compared; equal rows send no signal.
    for (int i = 0; i < std::min(before, after); ++i) {
        if (m_rows[i] == rows[i])
            continue;
        m_rows[i] = rows[i];
        emit dataChanged(index(i), index(i), {RowRole});
    }
    if (after > before) {
        beginInsertRows({}, before, after - 1);
        for (int i = before; i < after; ++i)
            m_rows << rows[i];
        endInsertRows();
    }
    emit rowsChanged();
}

int KeptRows::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

QVariant KeptRows::data(const QModelIndex& index, int role) const
{
    if (role != RowRole || !index.isValid() || index.row() >= m_rows.size())
        return {};
    return m_rows[index.row()];
}

QHash<int, QByteArray> KeptRows::roleNames() const { return {{RowRole, QByteArrayLiteral("row")}}; }

} // namespace velorin
