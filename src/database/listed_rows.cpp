#include "database/listed_rows.h"

#include "base/worker_task.h"
#include "database/schema.h"

#include <QHash>
#include <QStringEncoder>
#include <QStringList>

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <optional>

namespace velorin {

namespace {

// Like INSERT OR REPLACE, but a row whose stored columns are all as they come is not written.
QString upsertSql(const QString& table, const QStringList& columns)
{
    QStringList marks;
    QStringList sets;
    QStringList differs;
    for (const QString& column : columns) {
        marks << QStringLiteral("?");
        if (column == QLatin1String("_id"))
            continue;
        sets << column + QStringLiteral(" = excluded.") + column;
        if (column != QLatin1String("sync_id"))
            differs << table + QLatin1Char('.') + column + QStringLiteral(" IS NOT excluded.") + column;
    }
    return QStringLiteral("INSERT OR REPLACE INTO %1 (%2) VALUES (%3) ON CONFLICT(_id) DO UPDATE SET %4 WHERE %5")
        .arg(table, columns.join(QLatin1Char(',')), marks.join(QLatin1Char(',')), sets.join(QStringLiteral(", ")),
             differs.isEmpty() ? QStringLiteral("0") : differs.join(QStringLiteral(" OR ")));
}

bool isSyncId(QStringView column) { return column == QLatin1String("sync_id"); }

// A fingerprint of a row's columns (by name, the sync id left out) and values, as SQLite holds
// them: NULL, a number (an integral one the same whether it came as an integer or a real, as
// the numeric columns keep it), or text. A value that would be stored otherwise gets none, and
// its row is then always written.
class Fingerprint {
public:
    // Starts the next row, keeping the buffer.
    void clear() { m_bytes.truncate(0); }
    void column(QStringView name)
    {
        tag('c');
        appendText(name);
    }
    void null() { tag('0'); }
    void integer(qint64 value)
    {
        tag('i');
        m_bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
    }
    void real(double value)
    {
        if (std::isfinite(value) && value == std::trunc(value) && std::abs(value) < 9.0e18)
            return integer(qint64(value));
        tag('r');
        m_bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
    }
    void text(const char* utf8, qsizetype size)
    {
        tag('t');
        appendSize(size);
        m_bytes.append(utf8, size);
    }
    void text(QStringView value)
    {
        tag('t');
        appendText(value);
    }
    // Two hashes of the bytes, so that two different rows sharing one is not a worry.
    std::pair<quint64, quint64> value() const
    {
        return {qHashBits(m_bytes.constData(), size_t(m_bytes.size()), 0x51ed27),
                qHashBits(m_bytes.constData(), size_t(m_bytes.size()), 0x2545f491)};
    }

private:
    void tag(char t) { m_bytes.append(t); }
    void appendSize(qsizetype size) { m_bytes.append(reinterpret_cast<const char*>(&size), sizeof size); }
    // As UTF-8 with its size in front, the way the stored texts read.
    void appendText(QStringView text)
    {
        const qsizetype sizeAt = m_bytes.size();
        appendSize(0);
        const qsizetype at = m_bytes.size();
        m_bytes.resize(at + m_encoder.requiredSpace(text.size()));
        char* end = m_encoder.appendToBuffer(m_bytes.data() + at, text);
        m_bytes.truncate(end - m_bytes.constData());
        const qsizetype size = m_bytes.size() - at;
        std::memcpy(m_bytes.data() + sizeAt, &size, sizeof size);
    }
    QByteArray m_bytes;
    QStringEncoder m_encoder{QStringConverter::Utf8, QStringConverter::Flag::Stateless};
};

using RowPrint = std::pair<quint64, quint64>;

// The fingerprint the row would have once written; none when a value is of no kind bound as is.
std::optional<RowPrint> fingerprintOf(const SqlRow& row, Fingerprint& print)
{
    print.clear();
    for (auto it = row.constBegin(); it != row.constEnd(); ++it) {
        if (isSyncId(it.key()))
            continue;
        print.column(it.key());
        const QVariant& v = it.value();
        switch (boundKindOf(v)) {
        case BoundKind::null: print.null(); break;
        case BoundKind::integer: print.integer(v.toLongLong()); break;
        case BoundKind::real: print.real(v.toDouble()); break;
        case BoundKind::text: print.text(*static_cast<const QString*>(v.constData())); break;
        case BoundKind::blob:
        case BoundKind::none: return std::nullopt;
        }
    }
    return print.value();
}

// Writes the rows in the order they came, inside the caller's transaction.
void writeRows(SqliteConnection& connection, const QString& table, const QList<SqlRow>& rows)
{
    // A map's keys come sorted: rows of one shape share one statement.
    QHash<QStringList, QString> writeSql;
    for (const SqlRow& row : rows) {
        const QStringList columns = row.keys();
        auto sql = writeSql.find(columns);
        if (sql == writeSql.end())
            sql = writeSql.insert(columns, upsertSql(table, columns));
        SqliteStatement& write = connection.cached(*sql);
        write.bind(row.values());
        write.run();
    }
}

} // namespace

struct ListedRows::Held {
    struct Row {
        // As begin found it; none for a row new since.
        std::optional<qint64> rowId;
        // As stored, when known.
        std::optional<RowPrint> fingerprint;
        bool listed = false;
    };
    // By item id, unique within the section.
    QHash<QString, Row> rows;
};

ListedRows::ListedRows(QString table, QString sectionId, QString serverId)
    : m_table(std::move(table))
    , m_sectionId(std::move(sectionId))
    , m_serverId(std::move(serverId))
    , m_held(std::make_shared<Held>())
{
}

ListedRows::~ListedRows() = default;

QCoro::Task<> ListedRows::begin()
{
    // Beside the worker: nothing queued there writes this list, and a long song commit may be.
    co_await requireAppDatabase()->readBeside<void>([table = m_table, sectionId = m_sectionId, serverId = m_serverId,
                                                     held = m_held](SqliteConnection& connection) {
        held->rows.clear();
        SqliteStatement& select = connection.cached(
            QStringLiteral("SELECT rowid AS _row, * FROM %1 WHERE server_id = ? AND section_id = ?").arg(table));
        select.bind({serverId, sectionId});
        // The columns in the order a row map keeps its keys, so both fingerprints read alike.
        QList<QPair<QString, int>> columns;
        int itemColumn = -1;
        for (int c = 1; c < select.columnCount(); ++c) {
            const QString name = select.columnName(c);
            if (name == QLatin1String("item_id"))
                itemColumn = c;
            if (!isSyncId(name))
                columns.append({name, c});
        }
        std::sort(columns.begin(), columns.end());
        Fingerprint print;
        while (select.step()) {
            print.clear();
            bool known = true;
            for (const auto& [name, c] : std::as_const(columns)) {
                print.column(name);
                switch (select.columnType(c)) {
                case SQLITE_NULL: print.null(); break;
                case SQLITE_INTEGER: print.integer(select.columnInt64(c)); break;
                case SQLITE_FLOAT: print.real(select.columnDouble(c)); break;
                case SQLITE_TEXT: {
                    const std::string_view text = select.columnUtf8(c);
                    print.text(text.data(), qsizetype(text.size()));
                    break;
                }
                default: known = false;   // a blob, which no page brings
                }
            }
            Held::Row row;
            row.rowId = select.columnInt64(0);
            if (known)
                row.fingerprint = print.value();
            held->rows.insert(select.columnText(itemColumn), row);
        }
        select.reset();
    });
}

QCoro::Task<> ListedRows::save(QList<SqlRow> rows)
{
    if (rows.isEmpty())
        co_return;
    QList<SqlRow> changed = co_await onWorker([held = m_held, rows = std::move(rows)]() mutable {
        QList<SqlRow> out;
        Fingerprint scratch;
        for (SqlRow& row : rows) {
            const std::optional<RowPrint> print = fingerprintOf(row, scratch);
            Held::Row& known = held->rows[row.value(QStringLiteral("item_id")).toString()];
            known.listed = true;
            if (print && known.fingerprint == print)
                continue;
            // As it will be stored: the same row again (a server may list it twice) costs nothing.
            known.fingerprint = print;
            out.append(std::move(row));
        }
        rows = {};
        return out;
    });
    m_pending.append(std::move(changed));
    if (m_pending.size() >= kRowsPerWrite)
        co_await flush();
}

QCoro::Task<> ListedRows::flush()
{
    if (m_pending.isEmpty())
        co_return;
    co_await requireAppDatabase()->run<void>([table = m_table, rows = std::exchange(m_pending, {})](SqliteConnection& connection) mutable {
        SqliteTransaction transaction(connection);
        writeRows(connection, table, rows);
        transaction.commit();
        rows = {};
    });
}

QCoro::Task<int> ListedRows::deleteNotListed(QStringList spared)
{
    co_return co_await requireAppDatabase()->run<int>([table = m_table, held = m_held, spared = std::move(spared),
                                                       rows = std::exchange(m_pending, {})](SqliteConnection& connection) mutable {
        for (const QString& itemId : std::as_const(spared))
            if (const auto row = held->rows.find(itemId); row != held->rows.end())
                row->listed = true;
        SqliteTransaction transaction(connection);
        writeRows(connection, table, rows);
        rows = {};
        int removed = 0;
        // The row id and the item together: a row id another row took since is left alone.
        const QString sql = QStringLiteral("DELETE FROM %1 WHERE rowid = ? AND item_id = ?").arg(table);
        for (auto it = held->rows.constBegin(); it != held->rows.constEnd(); ++it) {
            if (!it->listed && it->rowId)
                removed += connection.execute(sql, {*it->rowId, it.key()});
        }
        transaction.commit();
        held->rows.clear();
        return removed;
    });
}

} // namespace velorin
