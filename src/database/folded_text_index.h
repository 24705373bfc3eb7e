#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

namespace velorin {

class SqliteConnection;

// A few text columns of every row of a table, ASCII-folded and packed into one buffer, so a
// keyword search is one pass over memory instead of a table scan. The connection keeps it until
// a row changes. It answers what contains_text does: rows where any of the columns holds the
// needle, ASCII case ignored.
class FoldedTextIndex {
public:
    static std::shared_ptr<const FoldedTextIndex> build(SqliteConnection& db, const QString& table, const QStringList& columns);

    // Whether `needle` can be searched here: non-empty, and without the bytes that separate the
    // columns (any other needle goes to SQL).
    static bool canSearch(const QString& needle);
    // The matching row ids, in rowid order.
    QList<qint64> rowsContaining(const QString& needle) const;

private:
    QByteArray m_text;             // per row: '\x01' + folded column, for each non-NULL column
    QList<qint64> m_rowIds;
    QList<qsizetype> m_rowStarts;  // where each row's text starts in m_text
};

} // namespace velorin
