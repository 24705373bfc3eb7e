#pragma once

#include "database/sqlite_connection.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace velorin {

enum class ConflictAlgorithm { none, rollback, abort, fail, ignore, replace };

// What a table query selects. Table and column names are program constants; values go in whereArgs.
struct QueryOptions {
    QStringList columns;         // empty selects every column
    QString where;               // without the word WHERE; one "?" per argument
    QVariantList whereArgs;
    QString orderBy;
    std::optional<int> limit;
    std::optional<int> offset;
};

// Statements and row writes queued in order and committed together in one transaction.
// A plain value: it is built on the caller's thread and applied on the database worker.
class Batch {
public:
    enum class Kind { execute, query, insert, update, remove };
    struct Operation {
        Kind kind;
        QString sql;
        QVariantList args;
    };

    void execute(const QString& sql, const QVariantList& args = {});
    void rawQuery(const QString& sql, const QVariantList& args = {});
    void query(const QString& table, const QueryOptions& options = {});
    void insert(const QString& table, const QVariantMap& values, ConflictAlgorithm conflict = ConflictAlgorithm::none);
    // An empty where updates (or deletes) every row.
    void update(const QString& table, const QVariantMap& values, const QString& where = {}, const QVariantList& whereArgs = {},
        ConflictAlgorithm conflict = ConflictAlgorithm::none);
    void remove(const QString& table, const QString& where = {}, const QVariantList& whereArgs = {});

    const QList<Operation>& operations() const { return m_operations; }
    bool isEmpty() const { return m_operations.isEmpty(); }
    int size() const { return int(m_operations.size()); }

    // Runs every operation on `connection`, which must already be inside a transaction.
    // One result per operation: the row id of an insert, the change count of an update, delete
    // or execute, the rows (as a QVariantList of QVariantMap) of a query.
    QVariantList applyTo(SqliteConnection& connection, bool collectResults) const;

private:
    QList<Operation> m_operations;
};

// The SQL texts the batch and the database share, so a single call and a batched one are the same statement.
namespace sql {
QString insert(const QString& table, const QVariantMap& values, ConflictAlgorithm conflict, QVariantList& args);
QString update(const QString& table, const QVariantMap& values, const QString& where, const QVariantList& whereArgs,
    ConflictAlgorithm conflict, QVariantList& args);
QString remove(const QString& table, const QString& where);
QString query(const QString& table, const QueryOptions& options);
// "?,?,?" for `count` values; callers with an empty list must use a false condition instead.
QString placeholders(qsizetype count);
// "column IN (?,?)" for a non-empty list, "0" (false for every row) for an empty one.
QString inList(const QString& column, qsizetype count);
} // namespace sql

} // namespace velorin
