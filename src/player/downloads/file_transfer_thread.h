#pragma once

#include "player/downloads/file_transfer.h"

#include <QHash>
#include <QObject>
#include <QPointer>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace velorin {

// What the window's side and the download thread share of one transfer. The request is fixed
// before the thread sees it; the counters are read at any time; the result belongs to the
// thread until `done`.
struct FileTransferState {
    quint64 id = 0;
    FileTransferRequest request;
    std::atomic<qint64> written{0};
    std::atomic<qint64> announced{-1};
    std::atomic<quint64> activity{0};
    std::atomic<bool> connected{false};
    std::atomic<bool> cancelRequested{false};
    std::atomic<bool> done{false};
    FileTransferResult result;
    struct Wire;
    std::unique_ptr<Wire> wire; // the thread's own
    FileTransferState();
    ~FileTransferState();
};

// The download thread: one libcurl multi handle that runs every transfer at once, each
// written to its file as it arrives. The thread posts each transfer's progress and end to the
// window's loop, where this object lives. Stopped when the application object goes.
class FileTransferThread : public QObject {
    Q_OBJECT
public:
    static FileTransferThread& instance();

    void add(std::shared_ptr<FileTransferState> state, FileTransfer* handle);
    void cancel(const std::shared_ptr<FileTransferState>& state);
    void forget(quint64 id);
    // On the window's loop: the transfer's progress or its end reaches its handle.
    void deliver(quint64 id, bool finished);

private:
    FileTransferThread();
    ~FileTransferThread() override;
    void stop();
    void run();

    void* m_multi = nullptr;
    std::thread m_thread;
    std::mutex m_mutex;
    std::vector<std::shared_ptr<FileTransferState>> m_incoming;
    bool m_stopping = false;
    QHash<quint64, QPointer<FileTransfer>> m_handles;
    quint64 m_nextId = 1;
};

} // namespace velorin
