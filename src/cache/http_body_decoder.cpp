/*
 * Decodes an HTTP body piece by piece, keeping whatever a piece leaves unfinished in members, so a
 * split may fall anywhere. One decoder walks a state machine over the chunk framing, collecting
 * its lines through a shared line buffer and copying chunk data straight through. The other picks
 * a format from the first bytes and then runs zlib, writing directly into the caller's array. Both
 * append to the output, and a failure is permanent: later calls return false, though bytes
 * appended earlier stay in the output.
 */
#include "cache/http_body_decoder.h"

#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cstring>

namespace velorin {
namespace {

// A chunk-size line or a trailer line longer than this is not HTTP.
constexpr qsizetype kMaxFramingLine = 4096;
constexpr qsizetype kInflateSlice = 64 * 1024;

} // namespace

bool ChunkedBodyDecoder::takeLine(const char*& p, const char* end, QByteArray& line)
{
    // Without a newline the tail is kept in m_line and all input is consumed, so the next call
    // carries on the same line.
    const char* nl = static_cast<const char*>(memchr(p, '\n', size_t(end - p)));
    const char* stop = nl ? nl : end;
    m_line.append(p, stop - p);
    p = nl ? nl + 1 : end;
    // Checked on partial lines too, so a peer that never sends a newline cannot grow the buffer
    // from call to call.
    if (m_line.size() > kMaxFramingLine) {
        m_state = State::invalid;
        return false;
    }
    if (!nl)
        return false;
    line = m_line;
    m_line.clear();
    if (line.endsWith('\r'))
        line.chop(1);
    return true;
}

bool ChunkedBodyDecoder::feed(const char* data, qsizetype size, QByteArray& out)
{
    const char* p = data;
    const char* end = data + size;
    while (p < end && m_state != State::done && m_state != State::invalid) {
        QByteArray line;
        switch (m_state) {
        case State::size: {
            if (!takeLine(p, end, line))
                break;
            const qsizetype semi = line.indexOf(';');
            const QByteArray hex = (semi < 0 ? line : line.left(semi)).trimmed();
            // Fifteen hex digits stay below 2^60, so the conversion cannot overflow a signed
            // 64-bit value. "1a;x=y" loses its extension and gives 26.
            bool ok = !hex.isEmpty() && hex.size() <= 15;
            for (char c : hex)
                ok = ok && std::isxdigit(uchar(c));
            if (!ok) {
                m_state = State::invalid;
                break;
            }
            m_remaining = hex.toLongLong(nullptr, 16);
            m_state = m_remaining == 0 ? State::trailer : State::data;
            break;
        }
        case State::data: {
            const qint64 n = std::min<qint64>(m_remaining, end - p);
            out.append(p, n);
            p += n;
            m_remaining -= n;
            if (m_remaining == 0)
                m_state = State::dataEnd;
            break;
        }
        case State::dataEnd:
            // The line that closes a chunk must be empty; text here means the size did not match
            // the data.
            if (takeLine(p, end, line))
                m_state = line.isEmpty() ? State::size : State::invalid;
            break;
        case State::trailer:
            // Non-empty trailer fields are discarded, and the state stays until the blank line.
            if (takeLine(p, end, line) && line.isEmpty())
                m_state = State::done;
            break;
        case State::done:
        case State::invalid:
            break;
        }
    }
    return m_state != State::invalid;
}

struct InflatingBodyDecoder::Stream {
    // Zeroed because inflateInit2 reads the allocator fields; null selects zlib's own.
    z_stream z{};
    bool open = false;
};

InflatingBodyDecoder::InflatingBodyDecoder() : m_stream(std::make_unique<Stream>()) {}

InflatingBodyDecoder::~InflatingBodyDecoder()
{
    if (m_stream->open)
        inflateEnd(&m_stream->z);
}

bool InflatingBodyDecoder::feed(const char* data, qsizetype size, QByteArray& out)
{
    if (m_failed)
        return false;
    z_stream& z = m_stream->z;
    const auto* p = reinterpret_cast<const Bytef*>(data);
    qsizetype left = size;
    while (left > 0) {
        if (m_done) {
            // Bytes after the end of a gzip member start the next member; other trailing bytes are dropped.
            if (p[0] != 0x1f)
                return true;
            inflateReset(&z);
            m_done = false;
        }
        if (!m_started) {
            // The first two bytes tell the format; a lone first byte waits for the second.
            if (m_lead.isEmpty() && left == 1 && p[0] != 0x1f) {
                // 0x1f is not held back, since it alone selects gzip; other values need the second
                // byte for the zlib check.
                m_lead = QByteArray(reinterpret_cast<const char*>(p), 1);
                return true;
            }
            if (!m_lead.isEmpty()) {
                // m_lead is emptied before the recursion, and the joined data has at least two
                // bytes, so the nested call cannot return here.
                const QByteArray joined = std::exchange(m_lead, QByteArray()) + QByteArray(reinterpret_cast<const char*>(p), left);
                return feed(joined.constData(), joined.size(), out);
            }
            // gzip by its magic bytes, zlib by its header check, else a raw deflate stream.
            int windowBits = -MAX_WBITS;
            // For example, 78 9c is zlib: the low nibble is 8 and 0x789c = 30876 = 31 * 996.
            if (p[0] == 0x1f)
                windowBits = MAX_WBITS + 16;
            else if (left >= 2 && (p[0] & 0x0f) == 8 && ((p[0] << 8) | p[1]) % 31 == 0)
                windowBits = MAX_WBITS;
            if (inflateInit2(&z, windowBits) != Z_OK) {
                m_failed = true;
                return false;
            }
            m_stream->open = true;
            m_started = true;
        }
        z.next_in = const_cast<Bytef*>(p);
        // avail_in is narrower than qsizetype, so larger input goes through the outer loop in
        // parts.
        z.avail_in = uInt(std::min<qsizetype>(left, 1 << 30));
        const uInt given = z.avail_in;
        int rc = Z_OK;
        // A full output slice forces another round even with no input left, as zlib may still hold
        // decoded bytes.
        do {
            const qsizetype before = out.size();
            out.resize(before + kInflateSlice);
            z.next_out = reinterpret_cast<Bytef*>(out.data() + before);
            z.avail_out = uInt(kInflateSlice);
            rc = inflate(&z, Z_NO_FLUSH);
            out.resize(before + kInflateSlice - qsizetype(z.avail_out));
            // Z_BUF_ERROR only means no progress was possible.
            if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) {
                m_failed = true;
                return false;
            }
        } while (rc == Z_OK && (z.avail_in > 0 || z.avail_out == 0));
        const qsizetype used = qsizetype(given - z.avail_in);
        p += used;
        left -= used;
        if (rc == Z_STREAM_END)
            m_done = true;
        else if (used == 0)
            break; // needs more input
    }
    return true;
}

} // namespace velorin
