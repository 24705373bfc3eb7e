#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>

namespace velorin {

class SqliteConnection;

// A few text columns of every row of a table, ASCII-folded and packed into one buffer, so a
// keyword search is one pass over memory instead of a table scan. It answers what contains_text
// does: rows where any of the columns holds the needle, ASCII case ignored.
//
// Rows that change after the build are read again one by one (`refresh`) and searched apart
// from the packed buffer, so the first search after a change costs the changed rows, not the
// table; once many rows have changed, the buffer is packed again from memory.
class FoldedTextIndex {
public:
    static std::unique_ptr<FoldedTextIndex> build(SqliteConnection& db, const QString& table, const QStringList& columns);

    // Reads `rows` (changed, added or deleted) again from the table.
    void refresh(SqliteConnection& db, const QSet<qint64>& rows);

    // Whether `needle` can be searched here: non-empty, and without the bytes that separate the
    // columns (any other needle goes to SQL).
    static bool canSearch(const QString& needle);
    // The matching row ids, in rowid order.
    QList<qint64> rowsContaining(const QString& needle) const;

private:
    FoldedTextIndex(QString table, QStringList columns) : m_table(std::move(table)), m_columns(std::move(columns)) {}
    QString selectSql() const;
    void repack();

    QString m_table;
    QStringList m_columns;
    QByteArray m_text;             // per row: '\x01' + folded column, for each non-NULL column
    QList<qint64> m_rowIds;
    QList<qsizetype> m_rowStarts;  // where each row's text starts in m_text
    // Rows of the packed buffer that are no longer as packed, and the text of every row changed
    // or added since (a deleted row has none).
    QSet<qint64> m_stale;
    std::map<qint64, QByteArray> m_changed;
};

// The changes a connection saw since an index last caught up: the rows, or a note that so
// many changed that a new build is cheaper.
struct FoldedTextChanges {
    // Beyond this many changed rows the index is built again.
    static constexpr qsizetype kMaxRows = 4096;
    QSet<qint64> rows;
    bool overflow = false;

    void note(qint64 row)
    {
        if (overflow)
            return;
        rows.insert(row);
        if (rows.size() > kMaxRows) {
            overflow = true;
            rows.clear();
        }
    }
};

} // namespace velorin
