#pragma once

#include "base/worker_task.h"
#include "database/batch.h"
#include "database/sqlite_connection.h"
#include "database/wal_checkpointer.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QThread>

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace velorin {

// The page cache of the app's connection, in KiB: a list page of a large library reads most of
// the song table, and the default 2 MiB makes every such scan go back to the file.
constexpr int kPageCacheKiB = 65536;

// The steps an open runs inside its one transaction, on the database worker.
struct DatabaseOpenOptions {
    int version = 0;
    std::function<void(SqliteConnection&, int version)> onCreate;                    // file at version 0
    std::function<void(SqliteConnection&, int oldVersion, int newVersion)> onUpgrade; // file below `version`
    std::function<void(SqliteConnection&, int fileVersion)> onNewer;                 // file above `version`: left as it is
    std::function<void(SqliteConnection&)> onOpen;                                   // after the transaction
    // Run SQLite's quick check first and refuse a damaged file (DatabaseProblem).
    bool checkFile = false;
    // With checkFile, on a file the open does not write (one at `version`): the check is the
    // worker's first job after the open instead, so the open answers without reading the whole
    // file; every job waits behind the check, and Database::checked() tells its verdict.
    bool checkAfterOpen = false;
    // Refuse a file above `version` before anything is written (DatabaseProblem), after onNewer.
    bool refuseNewer = false;
};

// The asynchronous access layer: one worker thread owns the connection, every call is a job
// posted to it, and the awaiting coroutine resumes on the thread that opened the database.
class Database {
public:
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Opens (creating when missing) the file and runs the version steps in one transaction.
    // A second open of the same path while the first is alive answers the same connection.
    static QCoro::Task<std::shared_ptr<Database>> open(QString path, DatabaseOpenOptions options);

    // With checkAfterOpen: completes once the file's check is done, raising DatabaseProblem
    // when it found the file damaged (the connection is closed then). At once otherwise.
    // Awaited once.
    QCoro::Task<> checked();

    QString path() const { return m_path; }

    QCoro::Task<SqlRows> query(QString table, QueryOptions options = {});
    QCoro::Task<SqlRows> rawQuery(QString sql, QVariantList args = {});
    // A count(*) query, remembered until a row changes (see SqliteConnection::count).
    QCoro::Task<qint64> count(QString sql, QVariantList args = {});
    // The row ids a query selects, remembered the same way.
    QCoro::Task<QList<qint64>> rowIds(QString sql, QVariantList args = {});
    // See SqliteConnection::rowsContaining.
    QCoro::Task<QList<qint64>> rowsContaining(QString table, QStringList columns, QString needle);
    QCoro::Task<qint64> insert(QString table, QVariantMap values, ConflictAlgorithm conflict = ConflictAlgorithm::replace);
    QCoro::Task<int> update(QString table, QVariantMap values, QString where = {}, QVariantList whereArgs = {});
    QCoro::Task<int> remove(QString table, QString where = {}, QVariantList whereArgs = {});
    QCoro::Task<> execute(QString sql, QVariantList args = {});
    // Commits the whole batch in one transaction; nothing of it stays when one operation fails.
    QCoro::Task<QVariantList> commit(Batch batch, bool collectResults = true);

    // The worker's commits leave the WAL of a database file to checkpoints on a connection of
    // their own (WalCheckpointer), asked for whenever it holds 1000 pages, so no commit waits
    // for the copy and its two syncs; from 65536 pages (256 MiB) on, for when those cannot keep
    // up, the worker checkpoints too. A database in memory keeps SQLite's own. This awaits the
    // checkpoints running beside.
    QCoro::Task<> settleCheckpointsBeside();

    // Runs `work` on the worker with the connection. The layer's own building block, public for
    // the few callers (and tests) that need several statements without a transaction.
    template <class T>
    QCoro::Task<T> run(std::function<T(SqliteConnection&)> work);
    // Runs a read on a connection of its own in the thread pool: it sees what was last
    // committed, and neither waits for the worker's jobs nor holds them up (the WAL lets a
    // reader run beside the writer). For a read no queued job may change. On a database in
    // memory, on the worker.
    template <class T>
    QCoro::Task<T> readBeside(std::function<T(SqliteConnection&)> work);

private:
    class Worker;
    template <class T>
    struct JobAwaiter;

    static QCoro::Task<> runDeferredCheck(Database* db);

    Database(const QString& path);
    using Slot = std::unique_ptr<SqliteConnection>;
    void post(std::function<void(Slot&)> job);

    QString m_path;
    // Only for a database file (which readBeside tells by it); waited for before the
    // connection closes.
    std::shared_ptr<WalCheckpointer> m_checkpointer;
    QThread m_thread;
    Worker* m_worker = nullptr;
    QObject* m_resumeContext = nullptr; // lives on the opening thread
    std::optional<QCoro::Task<>> m_check;   // the check left for after the open
};

template <class T>
struct Database::JobAwaiter {
    Database* db;
    std::function<T(Slot&)> work;
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
    std::exception_ptr error;

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle)
    {
        QObject* context = db->m_resumeContext;
        db->post([this, handle, context](Slot& connection) {
            try {
                if constexpr (std::is_void_v<T>) {
                    work(connection);
                    value.emplace(true);
                } else {
                    value.emplace(work(connection));
                }
            } catch (...) {
                error = std::current_exception();
            }
            // The context outlives every job: the database stops its worker before deleting it.
            QMetaObject::invokeMethod(context, [handle]() { handle.resume(); }, Qt::QueuedConnection);
        });
    }
    T await_resume()
    {
        if (error)
            std::rethrow_exception(error);
        if constexpr (!std::is_void_v<T>)
            return std::move(*value);
    }
};

template <class T>
QCoro::Task<T> Database::readBeside(std::function<T(SqliteConnection&)> work)
{
    if (!m_checkpointer) {
        if constexpr (std::is_void_v<T>) {
            co_await run<T>(std::move(work));
            co_return;
        } else {
            co_return co_await run<T>(std::move(work));
        }
    }
    const auto read = [path = m_path, work = std::move(work)]() -> T {
        SqliteConnection connection(path);
        return work(connection);
    };
    if constexpr (std::is_void_v<T>) {
        co_await onWorker(read);
    } else {
        co_return co_await onWorker(read);
    }
}

template <class T>
QCoro::Task<T> Database::run(std::function<T(SqliteConnection&)> work)
{
    std::function<T(Slot&)> guarded = [work = std::move(work)](Slot& connection) -> T {
        if (!connection)
            throw SqliteError(21, QStringLiteral("the database is closed"));
        return work(*connection);
    };
    if constexpr (std::is_void_v<T>) {
        co_await JobAwaiter<T>{this, std::move(guarded), {}, {}};
    } else {
        co_return co_await JobAwaiter<T>{this, std::move(guarded), {}, {}};
    }
}

} // namespace velorin
