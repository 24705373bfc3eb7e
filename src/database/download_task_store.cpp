/*
 * Keeps the download queue in the download_task table: tasks are turned into rows and back, read
 * in order of status and creation, and inserted, updated or removed. The query functions are
 * coroutines that take the app database and await its work. A bulk insert runs as one job in one
 * transaction through DownloadTaskWriter, which holds tasks back and sends them off 64 to a
 * statement. Whoever uses the writer must flush it before the commit, or the tasks still held are
 * not written.
 */
#include "database/download_task_store.h"

#include "database/database.h"
#include "database/row_values.h"
#include "database/schema.h"
#include "database/sql_filters.h"

namespace velorin {

namespace {

const QString kTable = QStringLiteral("download_task");
const QString kOrder = QStringLiteral("download_status, create_time");

// A number that is no value of E becomes the fallback, so a row holding one still loads and no
// invalid enum gets into a task.
template <class E>
E enumOr(qint64 index, E fallback)
{
    return isValidEnumIndex<E>(index) ? static_cast<E>(index) : fallback;
}

QList<DownloadTask> tasksOf(const SqlRows& rows)
{
    QList<DownloadTask> tasks;
    tasks.reserve(rows.size());
    for (const SqlRow& row : rows)
        tasks.append(DownloadTask::fromRow(row));
    return tasks;
}

} // namespace

// Enums go in as their numbers and the time as milliseconds since the epoch. Both failure columns
// hang on failureKind: when it is empty both are NULL, so a detail without a kind is not stored.
// retryWaiting has no column and is left out.
QVariantMap DownloadTask::toRow() const
{
    return {{QStringLiteral("_id"), id},
            {QStringLiteral("title"), title},
            {QStringLiteral("quality"), qlonglong(static_cast<int>(quality))},
            {QStringLiteral("download_url"), downloadUrl},
            {QStringLiteral("suffix"), suffix},
            {QStringLiteral("create_time"), qlonglong(createTime.toMSecsSinceEpoch())},
            {QStringLiteral("downloaded_bytes"), qlonglong(downloadedBytes)},
            {QStringLiteral("total_bytes"), qlonglong(totalBytes)},
            {QStringLiteral("download_status"), qlonglong(static_cast<int>(status))},
            {QStringLiteral("failure_kind"), failureKind.isEmpty() ? QVariant() : QVariant(failureKind)},
            {QStringLiteral("failure_detail"), failureKind.isEmpty() ? QVariant() : QVariant(failureDetail)}};
}

DownloadTask DownloadTask::fromRow(const QVariantMap& row)
{
    using column::intOrZero;
    using column::textOrEmpty;
    DownloadTask task;
    task.id = textOrEmpty(row, QStringLiteral("_id"));
    task.title = textOrEmpty(row, QStringLiteral("title"));
    task.quality = enumOr(intOrZero(row, QStringLiteral("quality")), AudioQuality::unknown);
    task.downloadUrl = textOrEmpty(row, QStringLiteral("download_url"));
    task.suffix = textOrEmpty(row, QStringLiteral("suffix"));
    task.createTime = QDateTime::fromMSecsSinceEpoch(intOrZero(row, QStringLiteral("create_time")));
    task.downloadedBytes = intOrZero(row, QStringLiteral("downloaded_bytes"));
    task.totalBytes = intOrZero(row, QStringLiteral("total_bytes"));
    // An unknown status reads as failed. nextDownloadTasks picks by the stored number, so it does
    // not hand out such a row either.
    task.status = enumOr(intOrZero(row, QStringLiteral("download_status")), DownloadStatus::failed);
    task.failureKind = textOrEmpty(row, QStringLiteral("failure_kind"));
    task.failureDetail = textOrEmpty(row, QStringLiteral("failure_detail"));
    return task;
}

QCoro::Task<QList<DownloadTask>> allDownloadTasks()
{
    auto db = requireAppDatabase();
    QueryOptions options;
    options.orderBy = kOrder;
    // Thousands of rows: made into tasks on the database's thread, not the window's (the list
    // reloads whenever a song finishes, while the user scrolls it).
    const QString text = sql::query(kTable, options);
    co_return co_await db->run<QList<DownloadTask>>([text](SqliteConnection& c) { return tasksOf(c.query(text)); });
}

QCoro::Task<QList<DownloadTask>> nextDownloadTasks(QStringList skipped, int limit)
{
    auto db = requireAppDatabase();
    QueryOptions options;
    // The skipped ids travel as one JSON array in one parameter, so the statement's text stays the
    // same however many there are, and an empty array excludes nothing.
    options.where = QStringLiteral("download_status IN (?,?) AND _id NOT IN (SELECT value FROM json_each(?))");
    options.whereArgs = {qlonglong(static_cast<int>(DownloadStatus::pending)),
                         qlonglong(static_cast<int>(DownloadStatus::downloading)), jsonTextArray(skipped)};
    options.orderBy = kOrder;
    options.limit = limit;
    co_return tasksOf(co_await db->query(kTable, options));
}

QCoro::Task<qint64> countDownloadTasks()
{
    auto db = requireAppDatabase();
    co_return co_await db->count(QStringLiteral("SELECT COUNT(*) FROM download_task"));
}

// Writes every column that toRow gives, not only the changed ones: a task read earlier puts its
// old values back over whatever was stored since.
QCoro::Task<> updateDownloadTask(DownloadTask task)
{
    auto db = requireAppDatabase();
    co_await db->update(kTable, task.toRow(), QStringLiteral("_id = ?"), {task.id});
}

QCoro::Task<int> removeDownloadTask(QString taskId)
{
    auto db = requireAppDatabase();
    co_return co_await db->remove(kTable, QStringLiteral("_id = ?"), {taskId});
}

namespace {

// Rows a statement: 9 parameters each, far below SQLite's limit of parameters.
constexpr int kRowsAStatement = 64;

// The column order here must match the order in which bindRow binds, nine to a row; two rows make
// 18 parameters. The failure columns are not named, so a new row gets the table's defaults for
// them.
QString insertTasksSql(int rows)
{
    QStringList values;
    for (int i = 0; i < rows; ++i)
        values << QStringLiteral("(?,?,?,?,?,?,?,?,?)");
    // OR IGNORE: a song already queued keeps its row; of two rows of one song in a batch the
    // first is kept, as when they are written one by one
    return QStringLiteral("INSERT OR IGNORE INTO download_task (_id, title, quality, download_url, suffix, create_time, "
                          "downloaded_bytes, total_bytes, download_status) VALUES ")
        + values.join(u',');
}

} // namespace

DownloadTaskWriter::DownloadTaskWriter(SqliteConnection& connection)
    : m_connection(connection)
{
    m_held.reserve(kRowsAStatement);
}

void DownloadTaskWriter::bindRow(SqliteStatement& statement, int row, const DownloadTask& task)
{
    // a batch shares its creation time: converted once, not per row
    if (!m_lastTime || task.createTime != *m_lastTime) {
        m_lastTime = task.createTime;
        m_lastMs = task.createTime.toMSecsSinceEpoch();
    }
    // SQLite counts parameters from 1: row 0 takes 1 to 9, row 2 has first = 18 and takes 19 to
    // 27.
    const int first = row * 9;
    statement.bindText(first + 1, task.id);
    statement.bindText(first + 2, task.title);
    statement.bindInt(first + 3, static_cast<int>(task.quality));
    statement.bindText(first + 4, task.downloadUrl);
    statement.bindText(first + 5, task.suffix);
    statement.bindInt(first + 6, m_lastMs);
    statement.bindInt(first + 7, task.downloadedBytes);
    statement.bindInt(first + 8, task.totalBytes);
    statement.bindInt(first + 9, static_cast<int>(task.status));
}

// The 64th task held triggers a flush, so at most 63 wait between calls. Of 150 tasks, 128 go out
// in two batches and the last 22 wait for the caller's flush.
void DownloadTaskWriter::write(const DownloadTask& task)
{
    m_held.append(task);
    if (m_held.size() == kRowsAStatement)
        flush();
}

void DownloadTaskWriter::flush()
{
    if (m_held.isEmpty())
        return;
    // a full batch in one statement; what is left of a selection row by row, so that only two
    // statements are ever prepared
    const bool full = m_held.size() == kRowsAStatement;
    // Both texts are built once, at the first flush that has rows, and shared by all writers.
    static const QString batchSql = insertTasksSql(kRowsAStatement);
    static const QString rowSql = insertTasksSql(1);
    SqliteStatement& statement = m_connection.cached(full ? batchSql : rowSql);
    if (full) {
        statement.clearBindings();
        for (qsizetype i = 0; i < m_held.size(); ++i)
            bindRow(statement, int(i), m_held[i]);
        statement.run();
    } else {
        // Each task left over reuses the one-row statement, so it is bound as row 0 whatever its
        // place in the list.
        for (const DownloadTask& task : std::as_const(m_held)) {
            statement.clearBindings();
            bindRow(statement, 0, task);
            statement.run();
        }
    }
    // Emptied after writing, so a further flush with nothing new returns at once.
    m_held.clear();
}

QCoro::Task<int> insertDownloadTasks(QList<DownloadTask> tasks)
{
    auto db = requireAppDatabase();
    if (tasks.isEmpty())
        co_return 0;
    // Taken before the list is moved into the job. It counts the tasks handed in, including those
    // that OR IGNORE passes over.
    const int count = int(tasks.size());
    co_await db->run<void>([tasks = std::move(tasks)](SqliteConnection& connection) {
        // A whole library's selection: statements bound row by row, no map per row.
        SqliteTransaction transaction(connection);
        DownloadTaskWriter writer(connection);
        for (const DownloadTask& task : tasks)
            writer.write(task);
        // Sends the last tasks, fewer than 64, while the transaction is still open, so the whole
        // list is committed together.
        writer.flush();
        transaction.commit();
    });
    co_return count;
}

// Finds the tasks through the song table, so it has to run while the section's songs are still
// there: a task whose song row is gone is not matched.
QCoro::Task<int> deleteDownloadTasksOfSection(QString serverId, QString sectionId)
{
    auto db = requireAppDatabase();
    co_return co_await db->remove(kTable,
        QStringLiteral("_id in (select _id from song where server_id = ? and section_id = ?)"), {serverId, sectionId});
}

QCoro::Task<int> deleteDownloadTasks(QStringList taskIds)
{
    auto db = requireAppDatabase();
    // With no ids there is nothing to delete, so no statement is sent.
    if (taskIds.isEmpty())
        co_return 0;
    co_return co_await db->remove(kTable, QStringLiteral("_id IN (SELECT value FROM json_each(?))"), {jsonTextArray(taskIds)});
}

} // namespace velorin
