#include "server/removal/server_removal.h"

#include "base/logging.h"
#include "server/config/server_config_list.h"
#include "server/data/list_indexes.h"

#include <QPointer>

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
    {"download_task", "_id IN (SELECT _id FROM song WHERE server_id = ?)", "个下载任务"},
    {"local_song", "_id IN (SELECT _id FROM song WHERE server_id = ?)", "条本地歌曲记录"},
    {"folder", "server_id = ?", "个文件夹记录"},
    {"artist", "server_id = ?", "条艺术家记录"},
    {"album", "server_id = ?", "条专辑记录"},
    {"song", "server_id = ?", "条歌曲记录"},
};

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
            SqliteTransaction transaction(connection);
            // Every song row sits in a dozen list-order indexes; deleting most of the table row
            // by row through all of them is what makes removing a large library slow. When the
            // server holds at least half the songs they go first and are built again over the rest.
            const qint64 leaving = connection.count(QStringLiteral("SELECT count(*) FROM song WHERE server_id = ?"), {serverId});
            const qint64 staying = connection.count(QStringLiteral("SELECT count(*) FROM song WHERE server_id != ?"), {serverId});
            QStringList rebuilt;
            if (leaving >= staying && leaving > 0) {
                for (const QString& statement : songListIndexStatements()) {
                    const QString name = indexNameOf(statement);
                    if (connection.query(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = ?"), {name}).isEmpty())
                        continue;
                    connection.execute(QStringLiteral("DROP INDEX ") + name);
                    rebuilt << statement;
                }
            }
            QList<int> removed;
            for (const RemovalStep& step : kSteps)
                removed << connection.execute(QStringLiteral("DELETE FROM ") + QString::fromLatin1(step.table)
                                                  + QStringLiteral(" WHERE ") + QString::fromLatin1(step.where),
                                              {serverId});
            for (const QString& statement : rebuilt)
                connection.execute(statement);
            transaction.commit();
            return removed;
        });
        for (qsizetype i = 0; i < counts.size() && i < qsizetype(std::size(kSteps)); ++i)
            logDebug(QStringLiteral("清理") + QString::number(counts.at(i)) + QString::fromUtf8(kSteps[i].unit));
    }
    removeServerConfig(*config, serverId);
}

} // namespace velorin
