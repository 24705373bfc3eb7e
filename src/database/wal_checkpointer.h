#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <memory>

namespace velorin {

// Copies a database's WAL into its file on a connection of its own, in the global thread pool:
// a passive checkpoint never waits for the writer, so the worker's commits go on meanwhile and
// never pay for the copy and its two syncs themselves.
class WalCheckpointer {
public:
    explicit WalCheckpointer(QString path);
    // Waits for the checkpoint still running.
    ~WalCheckpointer();
    WalCheckpointer(const WalCheckpointer&) = delete;
    WalCheckpointer& operator=(const WalCheckpointer&) = delete;

    // Starts a checkpoint unless one runs; asked for while one runs, one more follows it (what
    // was committed meanwhile is copied too). Any thread.
    void request();
    // Until no checkpoint runs or is asked for.
    QCoro::Task<> settle();
    void wait();

private:
    struct State;
    std::shared_ptr<State> m_state;
};

} // namespace velorin
