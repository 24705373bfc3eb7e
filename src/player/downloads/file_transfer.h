#pragma once

#include "server/http/http_headers.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>

#include <coroutine>
#include <memory>
#include <optional>

namespace velorin {

struct FileTransferState;

struct FileTransferRequest {
    QUrl url;
    HeaderList headers;
    // Where the body of a 200 answer goes once its first bytes show that it is no text
    // document; created (or emptied) only then, so a refusal leaves the file as it was.
    QString path;
};

// How one exchange ended, as the wire showed it; judging it is the caller's.
struct FileTransferResult {
    enum class End {
        complete,    // the answer ended where its framing says it ends
        broken,      // no answer, or one cut before the end its framing announced
        stopped,     // given up once enough was read of a body that is not kept
        writeFailed, // the file could not be written (`error` says why)
        cancelled,
    };
    End end = End::complete;
    int status = 0;            // 0: no answer came
    QByteArray contentType;
    qint64 contentLength = -1; // as announced; -1: none was
    QUrl redirect;             // the target a 3xx answer names
    qint64 written = 0;        // body bytes in the file
    // What the first bytes of a 200 body said: a text document, or not; none while no telling
    // byte came.
    std::optional<bool> textual;
    QByteArray held;           // the start of a body that was not kept: a refusal's words, a text document
    QString error;             // the reader's or the system's words; may name the URL (mask it)
};

// One GET whose body goes to a file, read on the download thread by a reader that sees the
// answer's framing (a body cut before its length or its last chunk is broken, never
// complete) and writes each piece to the file as it comes, so a fast body never piles up in
// memory. TLS is checked against the system's authorities, or the certificate the user pinned
// for the address. Redirects are not followed and nothing times out: the caller does both.
class FileTransfer : public QObject {
    Q_OBJECT
public:
    // What is kept of a body that is not the file: enough for any server's message.
    static constexpr qsizetype kHeldBytes = 64 * 1024;

    explicit FileTransfer(FileTransferRequest request, QObject* parent = nullptr);
    // A transfer still running is cancelled.
    ~FileTransfer() override;

    void start();
    // Ends the transfer as cancelled, unless it has ended already.
    void cancel();
    bool isFinished() const { return m_finished; }
    // Valid once finished.
    const FileTransferResult& result() const;
    qint64 written() const;
    qint64 announcedLength() const;
    // The connection stands and the request is on its way.
    bool connected() const;
    // Grows with every sign of life from the server.
    quint64 activity() const;

    // `co_await transfer.ended()` resumes the moment the transfer has ended (at once when it has).
    struct Ending {
        FileTransfer& transfer;
        bool await_ready() const noexcept { return transfer.m_finished; }
        void await_suspend(std::coroutine_handle<> waiting) noexcept { transfer.m_waiting = waiting; }
        void await_resume() const noexcept {}
    };
    Ending ended() { return {*this}; }

signals:
    // Body bytes came (at most about every 100 ms).
    void progressed();
    void finished();

private:
    friend class FileTransferThread;
    void markFinished();

    std::shared_ptr<FileTransferState> m_state;
    bool m_started = false;
    bool m_finished = false;
    std::coroutine_handle<> m_waiting;
};

} // namespace velorin
