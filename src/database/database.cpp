#include "database/database.h"

#include "database/database_problem.h"

#include "base/background_priority.h"
#include "base/freed_memory.h"
#include "base/logging.h"

#include <QHash>
#include <QThread>
#include <QTimer>

#include <sqlite3.h>

namespace velorin {

// After this long without a job, the worker gives the page cache back: an idle program does
// not keep tens of megabytes of a large library's pages that the next scan reads again quickly.
constexpr int kIdleReleaseMs = 3000;

class Database::Worker : public QObject {
public:
    Slot connection;

    // On the worker's thread, after every job.
    void afterJob()
    {
        if (!m_idle) {
            m_idle = new QTimer(this);
            m_idle->setSingleShot(true);
            m_idle->setInterval(kIdleReleaseMs);
            connect(m_idle, &QTimer::timeout, this, [this] {
                if (connection)
                    connection->releaseCacheMemory();
                releaseFreedMemory();
            });
        }
        m_idle->start();
    }
    // On the worker's thread, before it stops.
    void stop()
    {
        if (m_idle)
            m_idle->stop();
        connection.reset();
    }

private:
    QTimer* m_idle = nullptr;
};

namespace {

// One connection per path for the whole run; only touched on the opening (UI) thread.
QHash<QString, std::weak_ptr<Database>>& openDatabases()
{
    static QHash<QString, std::weak_ptr<Database>> map;
    return map;
}

// At most this many problems are asked of SQLite's check.
constexpr int kCheckedProblems = 20;

// SQLite's own check: "ok" for a sound file, else one readable line (the first problem, and how
// many more there are); every problem goes to the log.
QString quickCheck(SqliteConnection& connection)
{
    QStringList lines;
    try {
        for (const SqlRow& row : connection.query(QStringLiteral("PRAGMA quick_check(%1)").arg(kCheckedProblems)))
            if (!row.isEmpty())
                lines << row.first().toString();
    } catch (const SqliteError& e) {
        if ((e.code() & 0xff) != SQLITE_CORRUPT)
            throw;
        lines = {QString::fromUtf8(e.what())};
    }
    if (lines == QStringList{QStringLiteral("ok")})
        return lines.first();
    const QString summary = checkSummary(lines, kCheckedProblems);
    logError(QStringLiteral("数据库检查发现问题：") + lines.join(QLatin1Char('\n')));
    return summary;
}

void checkFile(SqliteConnection& connection)
{
    const QString verdict = quickCheck(connection);
    if (verdict != QLatin1String("ok"))
        throw DatabaseProblem(DatabaseProblem::Kind::damaged, verdict);
}

// Answers whether the check was left for after the open (see checkAfterOpen).
bool runOpenSteps(SqliteConnection& connection, const DatabaseOpenOptions& options)
{
    // Before anything is written: a damaged file is not browsed on (its rows may be wrong and
    // any later query may fail), and one of a newer program is left exactly as it is. A file
    // at this program's version is not written by the open: its check may come right after.
    const bool deferred = options.checkFile && options.checkAfterOpen && connection.userVersion() == options.version;
    if (options.checkFile && !deferred)
        checkFile(connection);
    if (options.refuseNewer) {
        const int fileVersion = connection.userVersion();
        if (fileVersion > options.version) {
            if (options.onNewer)
                options.onNewer(connection, fileVersion);
            throw DatabaseProblem(DatabaseProblem::Kind::newer,
                                  QStringLiteral("version %1; this program reads up to version %2").arg(fileVersion).arg(options.version));
        }
    }
    // WAL cannot be switched on inside a transaction.
    connection.query(QStringLiteral("PRAGMA journal_mode=WAL"));
    connection.execute(QStringLiteral("PRAGMA synchronous=NORMAL"));
    connection.execute(QStringLiteral("PRAGMA cache_size=-%1").arg(kPageCacheKiB));
    {
        SqliteTransaction transaction(connection);
        const int fileVersion = connection.userVersion();
        if (fileVersion == 0) {
            if (options.onCreate)
                options.onCreate(connection, options.version);
        } else if (fileVersion < options.version) {
            if (options.onUpgrade)
                options.onUpgrade(connection, fileVersion, options.version);
        } else if (fileVersion > options.version) {
            if (options.onNewer)
                options.onNewer(connection, fileVersion);
        }
        // A newer file keeps its own version, so the program that wrote it still recognises it.
        if (fileVersion < options.version)
            connection.setUserVersion(options.version);
        transaction.commit();
    }
    if (options.onOpen)
        options.onOpen(connection);
    return deferred;
}

bool isFile(const QString& path)
{
    return !path.isEmpty() && path != QLatin1String(":memory:") && !path.startsWith(QLatin1String("file:"));
}

// WAL pages after which a checkpoint beside is asked for, and after which the worker copies too.
constexpr int kBesideWalPages = 1000;
constexpr int kWorkerWalPages = 65536;

void checkpointBeside(SqliteConnection& connection, std::shared_ptr<WalCheckpointer> checkpointer)
{
    connection.setWalHook([checkpointer = std::move(checkpointer), &connection](int walPages) {
        if (walPages >= kWorkerWalPages)
            connection.checkpointPassive();
        else if (walPages >= kBesideWalPages)
            checkpointer->request();
    });
}

} // namespace

Database::Database(const QString& path)
    : m_path(path)
    , m_checkpointer(isFile(path) ? std::make_shared<WalCheckpointer>(path) : nullptr)
    , m_worker(new Worker)
    , m_resumeContext(new QObject)
{
    m_thread.setObjectName(QStringLiteral("database"));
    m_worker->moveToThread(&m_thread);
    m_thread.start();
    QMetaObject::invokeMethod(m_worker, [] { runThisThreadBelowTheWindow(BackgroundPriority::database); },
                              Qt::QueuedConnection);
}

Database::~Database()
{
    if (m_checkpointer)
        m_checkpointer->wait();
    // Queued behind every job already posted, so they all finish first.
    Worker* worker = m_worker;
    QMetaObject::invokeMethod(worker, [worker]() {
        worker->stop();
        QThread::currentThread()->quit();
    }, Qt::QueuedConnection);
    m_thread.wait();
    delete m_worker;
    delete m_resumeContext;
}

void Database::post(std::function<void(Slot&)> job)
{
    Worker* worker = m_worker;
    QMetaObject::invokeMethod(
        worker,
        [worker, job = std::move(job)]() {
            job(worker->connection);
            worker->afterJob();
        },
        Qt::QueuedConnection);
}

namespace {

bool startSqlite()
{
    // SQLite's allocation statistics take a global mutex on every allocation, a dozen per row
    // written; nothing here reads them. Refused (and harmless) when SQLite already started.
    static const bool initialised = [] {
        sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
        return sqlite3_initialize() == SQLITE_OK;
    }();
    return initialised;
}

} // namespace

QCoro::Task<std::shared_ptr<Database>> Database::open(QString path, DatabaseOpenOptions options)
{
    if (auto existing = openDatabases().value(path).lock())
        co_return existing;
    if (!startSqlite())
        throw SqliteError(SQLITE_ERROR, QStringLiteral("sqlite3_initialize failed"));

    std::shared_ptr<Database> db(new Database(path));
    auto deferred = std::make_shared<bool>(false);
    std::function<void(Slot&)> openJob = [path, options, deferred, checkpointer = db->m_checkpointer](Slot& connection) {
        connection = std::make_unique<SqliteConnection>(path);
        try {
            *deferred = runOpenSteps(*connection, options);
        } catch (...) {
            connection.reset();
            throw;
        }
        if (checkpointer)
            checkpointBeside(*connection, checkpointer);
    };
    co_await JobAwaiter<void>{db.get(), std::move(openJob), {}, {}};
    if (*deferred)
        db->m_check.emplace(runDeferredCheck(db.get()));
    if (auto raced = openDatabases().value(path).lock())
        co_return raced;
    openDatabases().insert(path, db);
    co_return db;
}

QCoro::Task<> Database::runDeferredCheck(Database* db)
{
    // The check reads every page: through SQLite's small default cache, or it would fill the
    // page cache with the whole file. A damaged file closes the connection, so every job
    // queued behind the check fails as on a closed database.
    std::function<void(Slot&)> check = [](Slot& connection) {
        if (!connection)
            return;
        try {
            connection->execute(QStringLiteral("PRAGMA cache_size=-2000"));
            checkFile(*connection);
            connection->execute(QStringLiteral("PRAGMA cache_size=-%1").arg(kPageCacheKiB));
        } catch (...) {
            connection.reset();
            throw;
        }
    };
    co_await JobAwaiter<void>{db, std::move(check), {}, {}};
}

QCoro::Task<> Database::checked()
{
    if (!m_check)
        co_return;
    QCoro::Task<> check = std::move(*m_check);
    m_check.reset();
    co_await std::move(check);
}

QCoro::Task<> Database::settleCheckpointsBeside()
{
    if (m_checkpointer)
        co_await m_checkpointer->settle();
}

QCoro::Task<SqlRows> Database::query(QString table, QueryOptions options)
{
    const QString text = sql::query(table, options);
    co_return co_await run<SqlRows>([text, args = options.whereArgs](SqliteConnection& c) { return c.query(text, args); });
}

QCoro::Task<SqlRows> Database::rawQuery(QString text, QVariantList args)
{
    co_return co_await run<SqlRows>([text, args](SqliteConnection& c) { return c.query(text, args); });
}

QCoro::Task<qint64> Database::count(QString text, QVariantList args)
{
    co_return co_await run<qint64>([text, args](SqliteConnection& c) { return c.count(text, args); });
}

QCoro::Task<QList<qint64>> Database::rowIds(QString text, QVariantList args)
{
    co_return co_await run<QList<qint64>>([text, args](SqliteConnection& c) { return c.rowIds(text, args); });
}

QCoro::Task<QList<qint64>> Database::rowsContaining(QString table, QStringList columns, QString needle)
{
    co_return co_await run<QList<qint64>>(
        [table, columns, needle](SqliteConnection& c) { return c.rowsContaining(table, columns, needle); });
}

QCoro::Task<qint64> Database::insert(QString table, QVariantMap values, ConflictAlgorithm conflict)
{
    QVariantList args;
    const QString text = sql::insert(table, values, conflict, args);
    co_return co_await run<qint64>([text, args](SqliteConnection& c) {
        return c.execute(text, args) > 0 ? c.lastInsertRowId() : qint64(0);
    });
}

QCoro::Task<int> Database::update(QString table, QVariantMap values, QString where, QVariantList whereArgs)
{
    QVariantList args;
    const QString text = sql::update(table, values, where, whereArgs, ConflictAlgorithm::none, args);
    co_return co_await run<int>([text, args](SqliteConnection& c) { return c.execute(text, args); });
}

QCoro::Task<int> Database::remove(QString table, QString where, QVariantList whereArgs)
{
    const QString text = sql::remove(table, where);
    co_return co_await run<int>([text, whereArgs](SqliteConnection& c) { return c.execute(text, whereArgs); });
}

QCoro::Task<> Database::execute(QString text, QVariantList args)
{
    co_await run<void>([text, args](SqliteConnection& c) { c.execute(text, args); });
}

QCoro::Task<QVariantList> Database::commit(Batch batch, bool collectResults)
{
    co_return co_await run<QVariantList>([batch = std::move(batch), collectResults](SqliteConnection& c) {
        SqliteTransaction transaction(c);
        QVariantList results = batch.applyTo(c, collectResults);
        transaction.commit();
        return results;
    });
}

} // namespace velorin
