#include "server/removal/server_removal.h"

#include "base/logging.h"
#include "server/config/server_config_list.h"

#include <QPointer>
#include <QScopeGuard>

namespace velorin {

namespace {

// Table, condition and the unit text of the log line ("清理" + count + unit).
struct RemovalStep {
    const char* table;
    const char* where;
    const char* unit;
};

constexpr RemovalStep kSteps[] = {
    {"song_list_relation", "song_list_id IN (SELECT _id FROM song_list WHERE server_id = ?)", "条歌单关联记录"},
    {"local_playlist", "_id IN (SELECT _id FROM song_list WHERE server_id = ?)", "条本地歌单排序记录"},
    {"song_list", "server_id = ?", "条歌单记录"},
    // by each row's song: far fewer lookups than listing every song of the server first
    {"download_task", "EXISTS (SELECT 1 FROM song WHERE song._id = download_task._id AND song.server_id = ?)", "个下载任务"},
    {"local_song", "EXISTS (SELECT 1 FROM song WHERE song._id = local_song._id AND song.server_id = ?)", "条本地歌曲记录"},
    {"folder", "server_id = ?", "个文件夹记录"},
    {"artist", "server_id = ?", "条艺术家记录"},
    {"album", "server_id = ?", "条专辑记录"},
    {"song", "server_id = ?", "条歌曲记录"},
};

// Deleting most of a table row by row walks its b-tree and every index once per row, which is
// what makes removing a large library slow. When at least half the rows leave, the rows that
// stay are set aside, the table is emptied at once (SQLite frees its pages whole) and they go
// back with their row ids.
int deleteRows(SqliteConnection& connection, const QString& table, const QString& where, const QString& serverId)
{
    const qint64 leaving = connection.count(QStringLiteral("SELECT count(*) FROM ") + table + QStringLiteral(" WHERE ") + where,
                                            {serverId});
    if (leaving == 0)
        return 0;
    const qint64 total = connection.count(QStringLiteral("SELECT count(*) FROM ") + table);
    if (total - leaving > leaving)
        return connection.execute(QStringLiteral("DELETE FROM ") + table + QStringLiteral(" WHERE ") + where, {serverId});
    QStringList columns;
    for (const QVariantMap& column : connection.query(QStringLiteral("SELECT name FROM pragma_table_info(?)"), {table}))
        columns << QLatin1Char('"') + column.value(QStringLiteral("name")).toString() + QLatin1Char('"');
    const QString list = columns.join(QLatin1Char(','));
    // "IS NOT 1" keeps a row whose condition is unknown, as DELETE ... WHERE would
    connection.execute(QStringLiteral("CREATE TEMP TABLE removal_keep AS SELECT rowid AS keep_rowid, ") + list
                           + QStringLiteral(" FROM ") + table + QStringLiteral(" WHERE (") + where + QStringLiteral(") IS NOT 1"),
                       {serverId});
    connection.execute(QStringLiteral("DELETE FROM ") + table);
    connection.execute(QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (rowid, ") + list + QStringLiteral(") SELECT keep_rowid, ")
                       + list + QStringLiteral(" FROM temp.removal_keep"));
    connection.execute(QStringLiteral("DROP TABLE temp.removal_keep"));
    return int(leaving);
}

} // namespace

Batch serverDataDeletes(const QString& serverId)
{
    Batch batch;
    for (const RemovalStep& step : kSteps)
        batch.remove(QString::fromLatin1(step.table), QString::fromLatin1(step.where), {serverId});
    return batch;
}

QCoro::Task<> removeServerWithData(MusicServiceConfig& configRef, QString serverId, std::shared_ptr<Database> db)
{
    MusicServiceConfig* config = &configRef;
    if (db) {
        const QList<int> counts = co_await db->run<QList<int>>([serverId](SqliteConnection& connection) {
            // Debian's SQLite zeroes every freed page, which writes a removed library over once
            // more at commit; the rows' own pages are still cleared, only the free list keeps traces.
            const SqlRows setting = connection.query(QStringLiteral("PRAGMA secure_delete"));
            const int secureDelete = setting.isEmpty() ? 1 : setting.first().value(QStringLiteral("secure_delete")).toInt();
            connection.query(QStringLiteral("PRAGMA secure_delete = FAST"));
            const auto restore = qScopeGuard([&connection, secureDelete] {
                try {
                    connection.query(QStringLiteral("PRAGMA secure_delete = %1").arg(secureDelete));
                } catch (const std::exception& e) {
                    logWarning(QStringLiteral("secure_delete not restored: ") + QString::fromUtf8(e.what()));
                }
            });
            SqliteTransaction transaction(connection);
            QList<int> removed;
            for (const RemovalStep& step : kSteps)
                removed << deleteRows(connection, QString::fromLatin1(step.table), QString::fromLatin1(step.where), serverId);
            transaction.commit();
            return removed;
        });
        for (qsizetype i = 0; i < counts.size() && i < qsizetype(std::size(kSteps)); ++i)
            logDebug(QStringLiteral("清理") + QString::number(counts.at(i)) + QString::fromUtf8(kSteps[i].unit));
    }
    removeServerConfig(*config, serverId);
}

} // namespace velorin
