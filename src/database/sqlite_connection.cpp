/*
 * Wraps one SQLite connection with its prepared statements, transactions, remembered results and
 * text search. Work runs through statements cached by their SQL text: bind, step until done,
 * reset, with failures thrown as SqliteError. Counts and row id lists are remembered under the
 * connection's change count and so expire with the next write. The update hook notes changed rows,
 * so that rowsContaining can refresh its text index instead of building it again. The connection
 * is opened without SQLite's own mutex, so two threads must not use it at the same time.
 */
#include "database/sqlite_connection.h"

#include "database/text_match.h"

#include "base/logging.h"

#include <QStringEncoder>

#include <sqlite3.h>

#include <algorithm>
#include <map>
#include <utility>

namespace velorin {
namespace {

// The message belongs to the latest call on the connection, so fail() has to run before another
// call replaces it.
[[noreturn]] void fail(sqlite3* db, int code, const QString& what)
{
    const QString detail = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(code));
    throw SqliteError(code, what + QStringLiteral(": ") + detail);
}

} // namespace

SqliteError::SqliteError(int code, const QString& message)
    : std::runtime_error(message.toStdString())
    , m_code(code)
{
}

SqliteStatement::SqliteStatement(sqlite3* db, const QString& sql)
    : m_db(db)
    , m_sql(sql)
{
    const QByteArray text = sql.toUtf8();
    // On failure SQLite leaves m_stmt null, so nothing leaks although the destructor does not run
    // for a constructor that throws. Only the first statement of the text is compiled.
    const int rc = sqlite3_prepare_v2(db, text.constData(), int(text.size()), &m_stmt, nullptr);
    if (rc != SQLITE_OK)
        fail(db, rc, QStringLiteral("prepare \"%1\"").arg(sql));
}

BoundKind boundKindOf(const QVariant& v)
{
    // isNull() speaks of the variant, not of the value inside: a variant holding a null QString
    // counts as text and is stored as '', not as NULL.
    if (!v.isValid() || v.isNull())
        return BoundKind::null;
    switch (v.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::ULong:
    case QMetaType::ULongLong: return BoundKind::integer;
    case QMetaType::Double:
    case QMetaType::Float: return BoundKind::real;
    case QMetaType::QByteArray: return BoundKind::blob;
    case QMetaType::QString: return BoundKind::text;
    default: return BoundKind::none;
    }
}

SqliteStatement::~SqliteStatement()
{
    sqlite3_finalize(m_stmt);
}

void SqliteStatement::bind(const QVariantList& args)
{
    // SQLite refuses to bind while a statement is part way through its rows, and a reset alone
    // keeps the old values, hence both calls.
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
    // SQLite would take a missing argument as NULL: "a = ? AND b = ?" with one value would quietly
    // match nothing. The count must therefore agree exactly.
    const int expected = sqlite3_bind_parameter_count(m_stmt);
    if (expected != args.size())
        throw SqliteError(SQLITE_RANGE, QStringLiteral("\"%1\" takes %2 arguments, got %3").arg(m_sql).arg(expected).arg(args.size()));
    for (int i = 0; i < args.size(); ++i) {
        const QVariant& v = args[i];
        const int index = i + 1;
        int rc = SQLITE_OK;
        switch (boundKindOf(v)) {
        case BoundKind::null: rc = sqlite3_bind_null(m_stmt, index); break;
        case BoundKind::integer: rc = sqlite3_bind_int64(m_stmt, index, v.toLongLong()); break;
        case BoundKind::real: rc = sqlite3_bind_double(m_stmt, index, v.toDouble()); break;
        case BoundKind::blob: {
            const QByteArray bytes = v.toByteArray();
            // SQLITE_TRANSIENT makes SQLite copy the bytes, which are gone at the end of this
            // case; the text below needs the same.
            rc = sqlite3_bind_blob64(m_stmt, index, bytes.constData(), sqlite3_uint64(bytes.size()), SQLITE_TRANSIENT);
            break;
        }
        case BoundKind::text: {
            const QByteArray text = v.toString().toUtf8();
            rc = sqlite3_bind_text64(m_stmt, index, text.constData(), sqlite3_uint64(text.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
            break;
        }
        case BoundKind::none:
            throw SqliteError(SQLITE_MISMATCH, QStringLiteral("cannot bind a value of type %1").arg(QString::fromUtf8(v.typeName())));
        }
        if (rc != SQLITE_OK)
            fail(m_db, rc, QStringLiteral("bind"));
    }
}

// The single bind functions below do not reset the statement, so one that has been stepped must be
// reset first. Parameters not bound after this are NULL.
void SqliteStatement::clearBindings()
{
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
}

void SqliteStatement::bindNull(int index)
{
    if (const int rc = sqlite3_bind_null(m_stmt, index); rc != SQLITE_OK)
        fail(m_db, rc, QStringLiteral("bind"));
}

void SqliteStatement::bindInt(int index, qint64 value)
{
    if (const int rc = sqlite3_bind_int64(m_stmt, index, value); rc != SQLITE_OK)
        fail(m_db, rc, QStringLiteral("bind"));
}

void SqliteStatement::bindReal(int index, double value)
{
    if (const int rc = sqlite3_bind_double(m_stmt, index, value); rc != SQLITE_OK)
        fail(m_db, rc, QStringLiteral("bind"));
}

void SqliteStatement::bindText(int index, const QString& text)
{
    // UTF-8, the file's encoding, into the parameter's own buffer: SQLite reads it in place. Bound
    // as UTF-16 it was copied and converted by SQLite on every bind, allocating twice a value.
    if (index < 1)
        fail(m_db, SQLITE_RANGE, QStringLiteral("bind"));
    // Growing the list moves the QByteArray objects but not the bytes they own, so parameters
    // bound earlier still point at valid text.
    if (m_boundText.size() < index)
        m_boundText.resize(index);
    QByteArray& utf8 = m_boundText[index - 1];
    QStringEncoder encoder(QStringEncoder::Utf8, QStringConverter::Flag::Stateless);
    // requiredSpace is an upper bound. appendToBuffer returns the end of what it wrote, and the
    // second resize cuts the buffer to that length.
    utf8.resize(encoder.requiredSpace(text.size()));
    utf8.resize(encoder.appendToBuffer(utf8.data(), text) - utf8.constData());
    // A null QString is the empty text, as bind() stores it, never NULL: the pointer is never null.
    static const char empty[] = "";
    const char* data = utf8.isEmpty() ? empty : utf8.constData();
    // SQLITE_STATIC means SQLite keeps this pointer. The buffer stays as it is until the next
    // bindText for the same index, which must come after a reset.
    const int rc = sqlite3_bind_text64(m_stmt, index, data, sqlite3_uint64(utf8.size()), SQLITE_STATIC, SQLITE_UTF8);
    if (rc != SQLITE_OK)
        fail(m_db, rc, QStringLiteral("bind"));
}

// The caller keeps the bytes alive and unchanged until the parameter is bound again or cleared. A
// null pointer binds NULL, unlike a null QString in bindText.
void SqliteStatement::bindUtf8InPlace(int index, const char* data, qsizetype size)
{
    const int rc = sqlite3_bind_text64(m_stmt, index, data, sqlite3_uint64(size), SQLITE_STATIC, SQLITE_UTF8);
    if (rc != SQLITE_OK)
        fail(m_db, rc, QStringLiteral("bind"));
}

// Result rows are thrown away. The bindings survive, so a following run repeats the values that
// are not bound anew.
void SqliteStatement::run()
{
    while (step()) { }
    sqlite3_reset(m_stmt);
}

bool SqliteStatement::step()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // Ends the failed run so that a cached statement holds no lock and can be used again.
    // sqlite3_reset reports the same error once more, so fail() still finds the right message.
    sqlite3_reset(m_stmt);
    fail(m_db, rc, QStringLiteral("run \"%1\"").arg(m_sql));
}

// Valid only after step() has returned true.
SqlRow SqliteStatement::currentRow() const
{
    const int count = sqlite3_column_count(m_stmt);
    // Names and their sorted order are worked out once per run: a row of a wide table has
    // dozens of columns, and a map filled in key order costs no comparisons.
    if (m_names.size() != count) {
        m_names.clear();
        for (int i = 0; i < count; ++i)
            m_names.append(QString::fromUtf8(sqlite3_column_name(m_stmt, i)));
        m_sortedColumns.clear();
        for (int i = 0; i < count; ++i)
            m_sortedColumns.append(i);
        // Of two columns with one name the later one wins, as a map insert would have it.
        std::stable_sort(m_sortedColumns.begin(), m_sortedColumns.end(), [this](int a, int b) { return m_names[a] < m_names[b]; });
        QList<int> unique;
        // The stable sort leaves equal names in column order, so skipping all but the last of a
        // run keeps the later column. Example: "_id, title, _id" sorts to 0, 2, 1 and leaves 2, 1.
        for (qsizetype k = 0; k < m_sortedColumns.size(); ++k) {
            if (k + 1 < m_sortedColumns.size() && m_names[m_sortedColumns[k]] == m_names[m_sortedColumns[k + 1]])
                continue;
            unique.append(m_sortedColumns[k]);
        }
        m_sortedColumns = unique;
    }
    std::map<QString, QVariant> values;
    for (const int i : m_sortedColumns)
        values.emplace_hint(values.end(), m_names[i], columnValue(i));
    return SqlRow(std::move(values));
}

// The view points into SQLite's memory and ends with the next step or reset. NULL and '' both give
// an empty view; columnType tells them apart. The text is fetched before its length because
// fetching may convert the value.
std::string_view SqliteStatement::columnUtf8(int column) const
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
    if (!text)
        return {};
    return std::string_view(text, size_t(sqlite3_column_bytes(m_stmt, column)));
}

QString SqliteStatement::columnText(int column) const
{
    const std::string_view utf8 = columnUtf8(column);
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

int SqliteStatement::columnCount() const
{
    return sqlite3_column_count(m_stmt);
}

QString SqliteStatement::columnName(int column) const
{
    return QString::fromUtf8(sqlite3_column_name(m_stmt, column));
}

int SqliteStatement::columnType(int column) const
{
    return sqlite3_column_type(m_stmt, column);
}

// Goes by the type of the value in this row, not by the column's declared type. NULL becomes an
// invalid QVariant, which bind() writes back as NULL.
QVariant SqliteStatement::columnValue(int column) const
{
    switch (sqlite3_column_type(m_stmt, column)) {
    case SQLITE_INTEGER:
        return qlonglong(sqlite3_column_int64(m_stmt, column));
    case SQLITE_FLOAT:
        return sqlite3_column_double(m_stmt, column);
    case SQLITE_TEXT:
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column)),
                                 sqlite3_column_bytes(m_stmt, column));
    case SQLITE_BLOB:
        return QByteArray(static_cast<const char*>(sqlite3_column_blob(m_stmt, column)), sqlite3_column_bytes(m_stmt, column));
    default:
        return {};
    }
}

double SqliteStatement::columnDouble(int column) const
{
    return sqlite3_column_double(m_stmt, column);
}

// NULL reads as 0 here and in columnDouble.
qint64 SqliteStatement::columnInt64(int column) const
{
    return sqlite3_column_int64(m_stmt, column);
}

void SqliteStatement::reset()
{
    // The return code only repeats an error that step() has already thrown.
    sqlite3_reset(m_stmt);
    // A schema change re-prepares the statement, which may change its columns.
    m_names.clear();
    m_sortedColumns.clear();
}

SqlRows SqliteStatement::all(const QVariantList& args)
{
    bind(args);
    SqlRows rows;
    while (step())
        rows.append(currentRow());
    reset();
    return rows;
}

SqliteConnection::SqliteConnection(const QString& path)
    : m_path(path)
{
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &m_db,
        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        // Even a failed open usually leaves a handle. It holds the message, so that is read first,
        // and it must be closed here because the destructor will not run.
        const QString message = QStringLiteral("open %1: %2").arg(path, QString::fromUtf8(m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(rc)));
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        throw SqliteError(rc, message);
    }
    // From here on errors carry extended codes, such as SQLITE_CONSTRAINT_UNIQUE in place of
    // SQLITE_CONSTRAINT.
    sqlite3_extended_result_codes(m_db, 1);
    // Waits up to 5 seconds for another connection's lock before a call fails as busy.
    sqlite3_busy_timeout(m_db, 5000);
    registerTextMatch(m_db);
    // SQLite keeps `this`, so the object must stay at its address while the connection is open.
    sqlite3_update_hook(m_db, &SqliteConnection::noteRowChange, this);
}

// SQLite calls this in the middle of the changing statement, when the connection must not be used.
// It therefore only notes the row id, and reading the row waits for the next search.
void SqliteConnection::noteRowChange(void* self, int, const char*, const char* table, long long row)
{
    // Rows that REPLACE deletes are not told (nor counted as changes); the index may then name
    // a row that no longer exists, which the search's own query by row id drops. A DELETE
    // without WHERE is counted but not told: rowsContaining then builds the index again.
    auto* connection = static_cast<SqliteConnection*>(self);
    // Counted before the early returns, so that the number stays comparable with totalChanges even
    // while no index exists.
    ++connection->m_toldChanges;
    if (connection->m_foldedText.empty())
        return;
    const auto it = connection->m_foldedText.find(QString::fromUtf8(table));
    if (it == connection->m_foldedText.end())
        return;
    for (auto& [columns, folded] : it->second)
        folded.changes.note(row);
}

// SQLite has one slot for this hook and its automatic checkpoint, so setting a hook turns the
// latter off: whoever sets one must see to checkpointPassive. An empty function brings the
// automatic checkpoint back, at 1000 pages.
void SqliteConnection::setWalHook(std::function<void(int walPages)> hook)
{
    m_walHook = std::move(hook);
    resumeWalHook();
}

void SqliteConnection::resumeWalHook()
{
    if (m_walHook)
        sqlite3_wal_hook(m_db, &SqliteConnection::noteCommit, this);
    else
        sqlite3_wal_autocheckpoint(m_db, 1000);
}

// Runs after the commit is done, called from C code, so the hook must not throw.
int SqliteConnection::noteCommit(void* self, sqlite3*, const char*, int walPages)
{
    auto* connection = static_cast<SqliteConnection*>(self);
    if (connection->m_walHook)
        connection->m_walHook(walPages);
    return SQLITE_OK;
}

void SqliteConnection::checkpointPassive()
{
    const int rc = sqlite3_wal_checkpoint_v2(m_db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    // A passive checkpoint copies what it can without waiting for others; being busy just leaves
    // the rest for a later one.
    if (rc != SQLITE_OK && rc != SQLITE_BUSY)
        fail(m_db, rc, QStringLiteral("checkpoint"));
}

void SqliteConnection::releaseCacheMemory()
{
    sqlite3_db_release_memory(m_db);
}

SqliteConnection::~SqliteConnection()
{
    // The statements go first, because sqlite3_close_v2 keeps the connection open in the
    // background while any of them remains.
    qDeleteAll(m_cache);
    m_cache.clear();
    sqlite3_close_v2(m_db);
}

int SqliteConnection::execute(const QString& sql, const QVariantList& args)
{
    SqliteStatement& statement = cached(sql);
    statement.bind(args);
    while (statement.step()) { }
    statement.reset();
    return sqlite3_changes(m_db);
}

SqlRows SqliteConnection::query(const QString& sql, const QVariantList& args)
{
    return cached(sql).all(args);
}

qint64 SqliteConnection::lastInsertRowId() const
{
    return sqlite3_last_insert_rowid(m_db);
}

int SqliteConnection::changes() const
{
    return sqlite3_changes(m_db);
}

// The name alone decides whether a function is known, so a second definition with another argument
// count is ignored. SQLITE_DETERMINISTIC promises equal results for equal arguments, which lets
// SQLite reuse them.
void SqliteConnection::defineFunction(const char* name, int arguments, ScalarFunction function)
{
    if (m_functions.contains(QByteArray(name)))
        return;
    const int rc = sqlite3_create_function_v2(m_db, name, arguments, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
        function, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        throw SqliteError(rc, QString::fromUtf8(sqlite3_errmsg(m_db)));
    m_functions << QByteArray(name);
}

// Counts changes made through this connection alone; writes by another connection do not move it.
qint64 SqliteConnection::totalChanges() const
{
    return sqlite3_total_changes64(m_db);
}

// Answers from the cache while SQL, arguments and change count are the same. A count stored at
// stamp 40 serves until a write moves the stamp to 41.
template <class Value, class Compute>
Value SqliteConnection::stamped(ChangeStampedCache<Value>& cache, const QString& key, const QVariantList& args, Compute compute)
{
    // Changes inside an open transaction may still roll back without moving the stamp.
    const bool cacheable = !inTransaction();
    const qint64 stamp = totalChanges();
    if (cacheable) {
        if (auto known = cache.find(key, args, stamp))
            return std::move(*known);
    }
    Value value = compute();
    if (cacheable)
        cache.store(key, args, stamp, value);
    return value;
}

qint64 SqliteConnection::count(const QString& sql, const QVariantList& args)
{
    return stamped(m_counts, sql, args, [&] {
        SqliteStatement& s = cached(sql);
        s.bind(args);
        const qint64 value = s.step() ? s.columnInt64(0) : 0;
        s.reset();
        return value;
    });
}

QList<qint64> SqliteConnection::rowIds(const QString& sql, const QVariantList& args)
{
    return stamped(m_rowIds, sql, args, [&] {
        SqliteStatement& s = cached(sql);
        s.bind(args);
        QList<qint64> ids;
        while (s.step())
            ids.append(s.columnInt64(0));
        s.reset();
        return ids;
    });
}

QList<qint64> SqliteConnection::rowsContaining(const QString& table, const QStringList& columns, const QString& needle)
{
    // Inside a transaction the rows read may still roll back, which no hook tells: such a
    // search gets an index of its own and leaves the kept one and its changes as they are.
    if (inTransaction())
        return FoldedTextIndex::build(*this, table, columns)->rowsContaining(needle);
    // One index for each table and column list; the same columns in another order make a second
    // one. The table name must be spelled as in the schema, since the hook looks it up by the name
    // SQLite reports.
    FoldedText& folded = m_foldedText[table][columns.join(QLatin1Char(','))];
    const qint64 changes = totalChanges();
    // Compares how far SQLite's count and the hook's count have moved since the last search. Five
    // updated rows move both by 5; a DELETE without WHERE of 30 rows moves only the first, and the
    // index is rebuilt.
    const bool untold = changes - folded.changesAt != m_toldChanges - folded.toldAt;
    folded.changesAt = changes;
    folded.toldAt = m_toldChanges;
    if (!folded.index || folded.changes.overflow || untold) {
        folded.changes = {};
        folded.index = FoldedTextIndex::build(*this, table, columns);
    } else if (!folded.changes.rows.isEmpty()) {
        // The exchange empties the list as it hands it over, so each change is read once.
        folded.index->refresh(*this, std::exchange(folded.changes.rows, {}));
    }
    return folded.index->rowsContaining(needle);
}

bool SqliteConnection::inTransaction() const
{
    return sqlite3_get_autocommit(m_db) == 0;
}

int SqliteConnection::userVersion()
{
    const SqlRows rows = query(QStringLiteral("PRAGMA user_version"));
    return rows.isEmpty() ? 0 : rows.first().value(QStringLiteral("user_version")).toInt();
}

void SqliteConnection::setUserVersion(int version)
{
    // A pragma takes no bound argument; the value is an integer we produce ourselves.
    execute(QStringLiteral("PRAGMA user_version = %1").arg(version));
}

// The reference holds only until a later call with new SQL text, which may empty the cache. The
// same text gives the same statement, so using it again inside its own loop would restart that
// loop.
SqliteStatement& SqliteConnection::cached(const QString& sql)
{
    auto it = m_cache.find(sql);
    if (it == m_cache.end()) {
        // Schema changes invalidate nothing here: sqlite3_prepare_v2 statements re-prepare themselves.
        if (m_cache.size() > 200) {
            qDeleteAll(m_cache);
            m_cache.clear();
        }
        it = m_cache.insert(sql, new SqliteStatement(m_db, sql));
    }
    (*it)->reset();
    return **it;
}

SqliteTransaction::SqliteTransaction(SqliteConnection& connection)
    : m_connection(connection)
{
    // Takes the write lock at once, so waiting for it happens here and not at the first write.
    // SQLite does not nest transactions: a second one on the same connection throws.
    m_connection.execute(QStringLiteral("BEGIN IMMEDIATE"));
}

SqliteTransaction::~SqliteTransaction()
{
    if (!m_open)
        return;
    try {
        // SQLite ends the transaction itself after some errors, such as a full disk, and a
        // ROLLBACK would then fail. Exceptions are caught because a destructor must not throw.
        if (m_connection.inTransaction())
            m_connection.execute(QStringLiteral("ROLLBACK"));
    } catch (const std::exception& e) {
        logError(QStringLiteral("数据库回滚失败: ") + QString::fromUtf8(e.what()));
    }
}

void SqliteTransaction::commit()
{
    // If COMMIT throws, m_open stays set and the destructor rolls back.
    m_connection.execute(QStringLiteral("COMMIT"));
    m_open = false;
}

} // namespace velorin
