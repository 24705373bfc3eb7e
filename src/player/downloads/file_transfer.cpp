/*
 * The caller's handle on one transfer: the work runs on the download thread, and both sides share
 * a state object. start() hands that state over once, the getters read its atomic counters
 * meanwhile, and markFinished() tells the listeners and then the waiting coroutine.
 */
#include "player/downloads/file_transfer.h"

#include "player/downloads/file_transfer_thread.h"

namespace velorin {

FileTransfer::FileTransfer(FileTransferRequest request, QObject* parent)
    : QObject(parent), m_state(std::make_shared<FileTransferState>())
{
    m_state->request = std::move(request);
}

FileTransfer::~FileTransfer()
{
    if (!m_started)
        return;
    FileTransferThread& thread = FileTransferThread::instance();
    // Forgotten first, so a call still queued for this id finds no handle; the shared state lives
    // on for as long as the thread holds it.
    thread.forget(m_state->id);
    if (!m_finished)
        thread.cancel(m_state);
}

void FileTransfer::start()
{
    if (m_started)
        return;
    m_started = true;
    FileTransferThread::instance().add(m_state, this);
}

void FileTransfer::cancel()
{
    if (m_started && !m_finished)
        FileTransferThread::instance().cancel(m_state);
}

const FileTransferResult& FileTransfer::result() const
{
    return m_state->result;
}

qint64 FileTransfer::written() const
{
    return m_state->written.load(std::memory_order_relaxed);
}

qint64 FileTransfer::announcedLength() const
{
    return m_state->announced.load(std::memory_order_relaxed);
}

bool FileTransfer::connected() const
{
    return m_state->connected.load(std::memory_order_relaxed);
}

quint64 FileTransfer::activity() const
{
    return m_state->activity.load(std::memory_order_relaxed);
}

void FileTransfer::markFinished()
{
    m_finished = true;
    emit finished();
    // last: the resumed coroutine may end this transfer's life
    if (const std::coroutine_handle<> waiting = std::exchange(m_waiting, {}))
        waiting.resume();
}

} // namespace velorin
