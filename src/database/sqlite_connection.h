#pragma once

#include "database/change_stamped_cache.h"
#include "database/folded_text_index.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <map>
#include <memory>
#include <string_view>
#include <stdexcept>

struct sqlite3;
struct sqlite3_context;
struct sqlite3_stmt;
struct sqlite3_value;

namespace velorin {

// A result row: column name to value (TEXT as QString, INTEGER as qlonglong, REAL as double, NULL as a null QVariant).
using SqlRow = QVariantMap;
using SqlRows = QList<SqlRow>;

class SqliteError : public std::runtime_error {
public:
    SqliteError(int code, const QString& message);
    int code() const { return m_code; }

private:
    int m_code;
};

// How bind() hands a value to SQLite; none for a type it refuses.
enum class BoundKind { null, integer, real, blob, text, none };
BoundKind boundKindOf(const QVariant& value);

// One prepared statement. Values reach SQL only through bind().
class SqliteStatement {
public:
    SqliteStatement(sqlite3* db, const QString& sql);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    void bind(const QVariantList& args);
    // Binding one parameter at a time (1-based), for writers of many rows of one shape that
    // bind straight from their values: clearBindings(), a value per parameter, then run().
    void clearBindings();
    void bindNull(int index);
    void bindInt(int index, qint64 value);
    void bindReal(int index, double value);
    void bindText(int index, const QString& text);
    // UTF-8 text that is not copied: the bytes must stay as they are until the statement has
    // run and its bindings were cleared.
    void bindUtf8InPlace(int index, const char* data, qsizetype size);
    // Steps to the end and resets, for a statement that answers no rows.
    void run();
    // Steps once; true while a row is available.
    bool step();
    SqlRow currentRow() const;
    // The current row's columns by position, for readers that resolve the names once.
    int columnCount() const;
    QString columnName(int column) const;
    // SQLITE_INTEGER, SQLITE_FLOAT, SQLITE_TEXT, SQLITE_BLOB or SQLITE_NULL.
    int columnType(int column) const;
    // The column as currentRow() holds it.
    QVariant columnValue(int column) const;
    qint64 columnInt64(int column) const;
    double columnDouble(int column) const;
    // The column as UTF-8 text, valid until the next step; nullptr for NULL.
    std::string_view columnUtf8(int column) const;
    // The same text as a QString (a null one for NULL).
    QString columnText(int column) const;
    void reset();
    // Runs to the end and collects every row.
    SqlRows all(const QVariantList& args);

private:
    sqlite3* m_db;
    sqlite3_stmt* m_stmt = nullptr;
    QString m_sql;
    mutable QStringList m_names;
    mutable QList<int> m_sortedColumns;
    QList<QByteArray> m_boundText;   // per parameter: bindText's bytes, which SQLite reads in place
};

// The connection itself. Lives on, and is used from, exactly one thread (the database worker).
class SqliteConnection {
public:
    explicit SqliteConnection(const QString& path);
    ~SqliteConnection();
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    QString path() const { return m_path; }

    // Runs one statement; answers the number of rows it changed.
    int execute(const QString& sql, const QVariantList& args = {});
    SqlRows query(const QString& sql, const QVariantList& args = {});
    qint64 lastInsertRowId() const;
    int changes() const;
    // The running total of rows changed on this connection since it opened.
    qint64 totalChanges() const;
    // The first column of the first row of a count query, as a number. Answered from memory
    // while no row has changed since the same query last ran (never inside a transaction,
    // whose changes may still roll back).
    qint64 count(const QString& sql, const QVariantList& args = {});
    // The first column of every row as a number (a row-id list), remembered the same way.
    QList<qint64> rowIds(const QString& sql, const QVariantList& args = {});
    // The rows of `table` where one of `columns` holds `needle` (see FoldedTextIndex), from an
    // index of those columns kept in memory; the rows changed since the last search are read
    // again before it runs.
    QList<qint64> rowsContaining(const QString& table, const QStringList& columns, const QString& needle);
    bool inTransaction() const;

    // A scalar SQL function (UTF-8, deterministic) for this connection's statements: a statement
    // that calls it keeps its rows inside SQLite instead of handing each one to C++ and back.
    // Defined once: a later call with the same name keeps the first, as redefining a function
    // would make SQLite prepare every cached statement again.
    using ScalarFunction = void (*)(sqlite3_context*, int, sqlite3_value**);
    void defineFunction(const char* name, int arguments, ScalarFunction function);

    int userVersion();
    void setUserVersion(int version);

    // A statement prepared once per connection and reused; reset before it is handed out.
    SqliteStatement& cached(const QString& sql);

    // After each commit SQLite checkpoints once the WAL holds 1000 pages. A hook takes its
    // place: it is told the WAL's page count after each commit, on this thread. An empty hook
    // brings SQLite's own back.
    void setWalHook(std::function<void(int walPages)> hook);
    // "PRAGMA wal_autocheckpoint" puts SQLite's own checkpoints in the hook's place; this gives
    // the place back to the hook set last (or SQLite's default, 1000 pages, when there is none).
    void resumeWalHook();
    // A passive checkpoint on this connection.
    void checkpointPassive();
    // Frees the pages the connection's cache holds and no statement uses (read again from the
    // file, mostly from the system's cache, when next needed).
    void releaseCacheMemory();

private:
    // `compute()`, or its answer remembered under `key` and `args` while no row has changed.
    template <class Value, class Compute>
    Value stamped(ChangeStampedCache<Value>& cache, const QString& key, const QVariantList& args, Compute compute);

    QString m_path;
    sqlite3* m_db = nullptr;
    QHash<QString, SqliteStatement*> m_cache;
    QList<QByteArray> m_functions;
    ChangeStampedCache<qint64> m_counts{64};
    ChangeStampedCache<QList<qint64>> m_rowIds{4};
    struct FoldedText {
        std::unique_ptr<FoldedTextIndex> index;
        FoldedTextChanges changes;
        // totalChanges() and m_toldChanges when the index last caught up.
        qint64 changesAt = 0;
        qint64 toldAt = 0;
    };
    qint64 m_toldChanges = 0; // row changes the update hook told of
    static void noteRowChange(void* self, int operation, const char* database, const char* table, long long row);
    static int noteCommit(void* self, sqlite3* db, const char* database, int walPages);
    std::function<void(int)> m_walHook;
    // Per table, then per column list.
    std::map<QString, std::map<QString, FoldedText>> m_foldedText;
};

// Begins on construction; rolls back on destruction unless commit() succeeded.
class SqliteTransaction {
public:
    explicit SqliteTransaction(SqliteConnection& connection);
    ~SqliteTransaction();
    SqliteTransaction(const SqliteTransaction&) = delete;
    SqliteTransaction& operator=(const SqliteTransaction&) = delete;

    void commit();

private:
    SqliteConnection& m_connection;
    bool m_open = true;
};

} // namespace velorin
