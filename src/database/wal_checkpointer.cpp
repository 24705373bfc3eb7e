/*
 * Runs WAL checkpoints on pool threads, one at a time per WalCheckpointer. request() starts a pool
 * task or flags the running one to go round again; settle() and wait() follow the future that task
 * finishes. The mutex guards the flags and the future.
 */
#include "database/wal_checkpointer.h"

#include "base/background_priority.h"
#include "base/logging.h"
#include "database/sqlite_connection.h"

#include <QCoroFuture>
#include <QFuture>
#include <QMutex>
#include <QPromise>
#include <QThreadPool>

#include <exception>

namespace velorin {

struct WalCheckpointer::State {
    QString path;
    QMutex mutex;
    bool running = false;
    bool again = false;
    QFuture<void> done;
};

namespace {

// A failure is logged and ends here, so the task in request() still gets to finish its promise.
void checkpointOnce(const QString& path)
{
    try {
        SqliteConnection connection(path);
        connection.query(QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)"));
    } catch (const std::exception& error) {
        // What it left is copied by the next checkpoint.
        logWarning(QStringLiteral("Background checkpoint failed: ") + QString::fromUtf8(error.what()));
    }
}

} // namespace

WalCheckpointer::WalCheckpointer(QString path)
    : m_state(std::make_shared<State>())
{
    m_state->path = std::move(path);
}

WalCheckpointer::~WalCheckpointer() { wait(); }

void WalCheckpointer::request()
{
    QMutexLocker lock(&m_state->mutex);
    if (m_state->running) {
        m_state->again = true;
        return;
    }
    m_state->running = true;
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    m_state->done = promise->future();
    QThreadPool::globalInstance()->start([state = m_state, promise] {
        runThisThreadBelowTheWindow(BackgroundPriority::pool);
        for (;;) {
            checkpointOnce(state->path);
            QMutexLocker lock(&state->mutex);
            // Both flags are settled under one lock, so a request is either seen here or finds
            // running false and starts a new task. Three requests during one pass add a single
            // pass.
            if (!std::exchange(state->again, false)) {
                state->running = false;
                break;
            }
        }
        promise->finish();
    });
}

QCoro::Task<> WalCheckpointer::settle()
{
    // A new task may have started by the time this resumes, so the state is checked again.
    for (;;) {
        QFuture<void> done;
        {
            QMutexLocker lock(&m_state->mutex);
            if (!m_state->running)
                co_return;
            done = m_state->done;
        }
        co_await done;
    }
}

void WalCheckpointer::wait()
{
    QFuture<void> done;
    {
        QMutexLocker lock(&m_state->mutex);
        // Copied out so that the lock is free during the wait: the task needs it to end.
        done = m_state->done;
    }
    done.waitForFinished();
}

} // namespace velorin
