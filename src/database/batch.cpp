/*
 * Builds SQL texts with a "?" for each row value, and queues them with their arguments for a later
 * run. Batch's methods call the sql functions at queue time, so an operation already holds its
 * finished statement, and applyTo only walks the list in order on a connection. Column names and
 * values are gathered in one pass over the map, which keeps each "?" matched to its argument.
 */
#include "database/batch.h"

namespace velorin {
namespace {

// The leading space lets the clause follow the verb directly: "INSERT%1 INTO" becomes "INSERT OR
// IGNORE INTO", or plain "INSERT INTO" for none.
QString conflictClause(ConflictAlgorithm conflict)
{
    switch (conflict) {
    case ConflictAlgorithm::none: return {};
    case ConflictAlgorithm::rollback: return QStringLiteral(" OR ROLLBACK");
    case ConflictAlgorithm::abort: return QStringLiteral(" OR ABORT");
    case ConflictAlgorithm::fail: return QStringLiteral(" OR FAIL");
    case ConflictAlgorithm::ignore: return QStringLiteral(" OR IGNORE");
    case ConflictAlgorithm::replace: return QStringLiteral(" OR REPLACE");
    }
    return {};
}

} // namespace

namespace sql {

QString placeholders(qsizetype count)
{
    QString text;
    // Room for a mark and a comma per value: 3 values need 5 characters of the 6 reserved.
    text.reserve(count * 2);
    for (qsizetype i = 0; i < count; ++i) {
        if (i)
            text += QLatin1Char(',');
        text += QLatin1Char('?');
    }
    return text;
}

QString inList(const QString& column, qsizetype count)
{
    // This text holds no "?", so an empty list must add no argument either.
    if (count == 0)
        return QStringLiteral("0");
    return column + QStringLiteral(" IN (") + placeholders(count) + QLatin1Char(')');
}

QString insert(const QString& table, const QVariantMap& values, ConflictAlgorithm conflict, QVariantList& args)
{
    // Leftover arguments would shift every value against its "?".
    args.clear();
    // SQLite has no form with empty column and value lists; DEFAULT VALUES is its way to insert
    // such a row.
    if (values.isEmpty())
        return QStringLiteral("INSERT%1 INTO %2 DEFAULT VALUES").arg(conflictClause(conflict), table);
    QStringList columns;
    // The map iterates in key order, so b=2 and a=1 give "(a,b) VALUES (?,?)" with arguments 1, 2,
    // whatever order they were set in.
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        columns << it.key();
        args << it.value();
    }
    return QStringLiteral("INSERT%1 INTO %2 (%3) VALUES (%4)")
        .arg(conflictClause(conflict), table, columns.join(QLatin1Char(',')), placeholders(columns.size()));
}

QString update(const QString& table, const QVariantMap& values, const QString& where, const QVariantList& whereArgs,
    ConflictAlgorithm conflict, QVariantList& args)
{
    args.clear();
    QStringList sets;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        sets << it.key() + QStringLiteral(" = ?");
        args << it.value();
    }
    // The condition's arguments go last because WHERE stands after SET in the text.
    args << whereArgs;
    QString text = QStringLiteral("UPDATE%1 %2 SET %3").arg(conflictClause(conflict), table, sets.join(QStringLiteral(", ")));
    if (!where.isEmpty())
        text += QStringLiteral(" WHERE ") + where;
    return text;
}

QString remove(const QString& table, const QString& where)
{
    QString text = QStringLiteral("DELETE FROM ") + table;
    if (!where.isEmpty())
        text += QStringLiteral(" WHERE ") + where;
    return text;
}

QString query(const QString& table, const QueryOptions& options)
{
    QString text = QStringLiteral("SELECT ")
        + (options.columns.isEmpty() ? QStringLiteral("*") : options.columns.join(QLatin1Char(',')))
        + QStringLiteral(" FROM ") + table;
    if (!options.where.isEmpty())
        text += QStringLiteral(" WHERE ") + options.where;
    if (!options.orderBy.isEmpty())
        text += QStringLiteral(" ORDER BY ") + options.orderBy;
    if (options.limit)
        text += QStringLiteral(" LIMIT %1").arg(*options.limit);
    // SQLite takes OFFSET only after a LIMIT, and -1 means no limit: an offset of 40 alone gives "
    // LIMIT -1 OFFSET 40".
    if (options.offset)
        text += (options.limit ? QString() : QStringLiteral(" LIMIT -1")) + QStringLiteral(" OFFSET %1").arg(*options.offset);
    return text;
}

} // namespace sql

void Batch::execute(const QString& text, const QVariantList& args)
{
    m_operations.append({Kind::execute, text, args});
}

void Batch::rawQuery(const QString& text, const QVariantList& args)
{
    m_operations.append({Kind::query, text, args});
}

void Batch::query(const QString& table, const QueryOptions& options)
{
    // Limit and offset are already written into the text as numbers, so only the condition's
    // arguments are bound.
    m_operations.append({Kind::query, sql::query(table, options), options.whereArgs});
}

void Batch::insert(const QString& table, const QVariantMap& values, ConflictAlgorithm conflict)
{
    Operation op{Kind::insert, {}, {}};
    op.sql = sql::insert(table, values, conflict, op.args);
    m_operations.append(std::move(op));
}

void Batch::update(const QString& table, const QVariantMap& values, const QString& where, const QVariantList& whereArgs,
    ConflictAlgorithm conflict)
{
    Operation op{Kind::update, {}, {}};
    op.sql = sql::update(table, values, where, whereArgs, conflict, op.args);
    m_operations.append(std::move(op));
}

void Batch::remove(const QString& table, const QString& where, const QVariantList& whereArgs)
{
    m_operations.append({Kind::remove, sql::remove(table, where), whereArgs});
}

// Neither begins nor commits a transaction. An exception from one operation leaves the loop, so
// the later ones do not run and no results are returned. Without collectResults every operation
// still runs and the list stays empty.
QVariantList Batch::applyTo(SqliteConnection& connection, bool collectResults) const
{
    QVariantList results;
    if (collectResults)
        results.reserve(m_operations.size());
    for (const Operation& op : m_operations) {
        switch (op.kind) {
        case Kind::query: {
            const SqlRows rows = connection.query(op.sql, op.args);
            if (collectResults) {
                QVariantList list;
                list.reserve(rows.size());
                for (const SqlRow& row : rows)
                    list.append(row);
                // The wrapping makes the whole query one element; appending the list itself would
                // add its rows one by one and break the one result per operation.
                results.append(QVariant(list));
            }
            break;
        }
        case Kind::insert: {
            // After an ignored insert SQLite still holds the id of an earlier one, so the change
            // count decides whether the id may be reported.
            const int changed = connection.execute(op.sql, op.args);
            // An ignored insert reports no row id.
            if (collectResults)
                results.append(changed > 0 ? QVariant(qlonglong(connection.lastInsertRowId())) : QVariant(qlonglong(0)));
            break;
        }
        case Kind::execute:
        case Kind::update:
        case Kind::remove: {
            const int changed = connection.execute(op.sql, op.args);
            if (collectResults)
                results.append(QVariant(qlonglong(changed)));
            break;
        }
        }
    }
    return results;
}

} // namespace velorin
