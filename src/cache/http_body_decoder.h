#pragma once

#include <QByteArray>

#include <memory>

namespace velorin {

// Undoes "Transfer-Encoding: chunked" as the bytes arrive, in pieces of any size.
class ChunkedBodyDecoder {
public:
    // Appends the body bytes in `data` to `out`. False once the framing is malformed.
    bool feed(const char* data, qsizetype size, QByteArray& out);
    // The last chunk and its trailer have arrived; later bytes are ignored.
    bool isDone() const { return m_state == State::done; }

private:
    enum class State { size, data, dataEnd, trailer, done, invalid };
    bool takeLine(const char*& p, const char* end, QByteArray& line);

    State m_state = State::size;
    qint64 m_remaining = 0;
    QByteArray m_line;
};

// Undoes "Content-Encoding: gzip" (or a zlib or raw "deflate" stream) as the bytes arrive.
class InflatingBodyDecoder {
public:
    InflatingBodyDecoder();
    ~InflatingBodyDecoder();
    InflatingBodyDecoder(const InflatingBodyDecoder&) = delete;
    InflatingBodyDecoder& operator=(const InflatingBodyDecoder&) = delete;

    // Appends the decoded bytes of `data` to `out`. False on corrupt data.
    bool feed(const char* data, qsizetype size, QByteArray& out);
    // The compressed stream has ended (a truncated body never gets here).
    bool isDone() const { return m_done; }

private:
    struct Stream;
    std::unique_ptr<Stream> m_stream;
    QByteArray m_lead; // a first byte that came alone
    bool m_started = false;
    bool m_done = false;
    bool m_failed = false;
};

} // namespace velorin
