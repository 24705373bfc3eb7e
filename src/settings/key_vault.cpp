/*
 * Reads and writes one keyring entry through QtKeychain jobs, which runJob turns into something a
 * coroutine can await. read and write each build a job, wait for it to finish or for the time
 * limit, and translate the outcome. Both need a running event loop, because the wait ends with a
 * timer's timeout.
 */
#include "settings/key_vault.h"

#include <QCoro/QCoroTimer>
#include <QTimer>

#include <qt6keychain/keychain.h>

#include <memory>

namespace velorin {
namespace {

struct JobOutcome {
    bool finished = false;
    QKeychain::Error error = QKeychain::NoError;
    QString errorString;
    QByteArray data;
};

// Starts the job and resumes when it finishes or `timeout` passes, whichever is first.
// (QCoro's signal-with-timeout await does not build with clang 14 under the sanitizers.)
// The job deletes itself once it finishes, also when nobody waits for it any more.
QCoro::Task<JobOutcome> runJob(QKeychain::Job* job, std::chrono::milliseconds timeout)
{
    // The finished flag tells a time-out from success, as error starts at NoError.
    auto outcome = std::make_shared<JobOutcome>();
    QTimer timer;
    timer.setSingleShot(true);
    // The timer is the context object: when the time limit ends the coroutine, destroying the
    // timer drops this connection, and a late answer touches nothing here.
    QObject::connect(job, &QKeychain::Job::finished, &timer, [outcome, &timer](QKeychain::Job* j) {
        outcome->finished = true;
        outcome->error = j->error();
        outcome->errorString = j->errorString();
        if (auto* read = qobject_cast<QKeychain::ReadPasswordJob*>(j))
            outcome->data = read->binaryData();
        // Replaces the pending time limit with zero, so the co_await below resumes on a following
        // event loop pass.
        timer.start(0);
    });
    job->setAutoDelete(true);
    // Without a keyring the job must fail; true would let QtKeychain use unencrypted storage
    // instead.
    job->setInsecureFallback(false);
    job->start();
    timer.start(timeout);
    co_await timer;
    co_return *outcome;
}

} // namespace

QtKeychainVault::QtKeychainVault(QString service, QString entry, std::chrono::milliseconds timeout)
    : m_service(std::move(service)), m_entry(std::move(entry)), m_timeout(timeout)
{
}

QCoro::Task<KeyVault::ReadResult> QtKeychainVault::read()
{
    auto* job = new QKeychain::ReadPasswordJob(m_service);
    job->setKey(m_entry);
    const JobOutcome outcome = co_await runJob(job, m_timeout);
    ReadResult result;
    // status starts as unavailable, so the two branches that set just an error need not touch it.
    if (!outcome.finished)
        result.error = QStringLiteral("no answer from the keyring");
    else if (outcome.error == QKeychain::NoError)
        result = ReadResult{Status::found, outcome.data, {}};
    else if (outcome.error == QKeychain::EntryNotFound)
        result.status = Status::notFound;
    else
        result.error = outcome.errorString;
    co_return result;
}

QCoro::Task<bool> QtKeychainVault::write(const QByteArray& key)
{
    auto* job = new QKeychain::WritePasswordJob(m_service);
    job->setKey(m_entry);
    job->setBinaryData(key);
    const JobOutcome outcome = co_await runJob(job, m_timeout);
    co_return outcome.finished && outcome.error == QKeychain::NoError;
}

} // namespace velorin
