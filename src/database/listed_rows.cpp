#include "database/listed_rows.h"

#include "database/schema.h"

#include <QHash>
#include <QStringList>

namespace velorin {

namespace {

QString listedTable(const QString& table) { return QStringLiteral("temp.listed_") + table; }

void createListedTable(SqliteConnection& connection, const QString& table)
{
    connection.execute(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS listed_%1 (_id TEXT PRIMARY KEY)").arg(table));
}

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

} // namespace

QCoro::Task<> forgetListedRows(QString table)
{
    co_await requireAppDatabase()->run<void>([table](SqliteConnection& connection) {
        createListedTable(connection, table);
        connection.execute(QStringLiteral("DELETE FROM ") + listedTable(table));
    });
}

QCoro::Task<> saveListedRows(QString table, QList<SqlRow> rows)
{
    if (rows.isEmpty())
        co_return;
    co_await requireAppDatabase()->run<void>([table, rows = std::move(rows)](SqliteConnection& connection) mutable {
        createListedTable(connection, table);
        SqliteTransaction transaction(connection);
        const QString noteSql = QStringLiteral("INSERT OR IGNORE INTO %1 (_id) VALUES (?)").arg(listedTable(table));
        // A map's keys come sorted: rows of one shape share one statement.
        QHash<QStringList, QString> writeSql;
        for (const SqlRow& row : std::as_const(rows)) {
            const QStringList columns = row.keys();
            auto sql = writeSql.find(columns);
            if (sql == writeSql.end())
                sql = writeSql.insert(columns, upsertSql(table, columns));
            // Each statement is used before the next is asked for: the cache may drop old ones.
            SqliteStatement& write = connection.cached(*sql);
            write.bind(row.values());
            write.run();
            SqliteStatement& note = connection.cached(noteSql);
            note.bind({row.value(QStringLiteral("_id"))});
            note.run();
        }
        transaction.commit();
        rows = {};
    });
}

QCoro::Task<int> deleteRowsNotListed(QString table, QString sectionId, QString serverId)
{
    co_return co_await requireAppDatabase()->run<int>([table, sectionId, serverId](SqliteConnection& connection) {
        createListedTable(connection, table);
        SqliteTransaction transaction(connection);
        const int removed = connection.execute(
            QStringLiteral("DELETE FROM %1 WHERE server_id = ? AND section_id = ? AND _id NOT IN (SELECT _id FROM %2)")
                .arg(table, listedTable(table)),
            {serverId, sectionId});
        connection.execute(QStringLiteral("DELETE FROM ") + listedTable(table));
        transaction.commit();
        return removed;
    });
}

} // namespace velorin
