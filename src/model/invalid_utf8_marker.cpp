#include "model/invalid_utf8_marker.h"

#include "model/unreadable_items.h"

#include <algorithm>
#include <cstring>

namespace velorin {

namespace {

// Length of the well-formed UTF-8 sequence at `i`, 0 when there is none (RFC 3629: no overlong
// forms, no surrogates, nothing above U+10FFFF).
int utf8SequenceAt(const QByteArray& data, qsizetype i)
{
    const auto byte = [&](qsizetype k) { return k < data.size() ? uchar(data[k]) : 0; };
    const uchar b0 = byte(i);
    if (b0 < 0x80)
        return 1;
    const auto continuation = [](uchar b) { return (b & 0xC0) == 0x80; };
    if (b0 >= 0xC2 && b0 <= 0xDF)
        return continuation(byte(i + 1)) ? 2 : 0;
    if (b0 >= 0xE0 && b0 <= 0xEF) {
        const uchar b1 = byte(i + 1);
        const bool ok = (b0 == 0xE0 ? b1 >= 0xA0 && b1 <= 0xBF : b0 == 0xED ? b1 >= 0x80 && b1 <= 0x9F : continuation(b1));
        return ok && continuation(byte(i + 2)) ? 3 : 0;
    }
    if (b0 >= 0xF0 && b0 <= 0xF4) {
        const uchar b1 = byte(i + 1);
        const bool ok = (b0 == 0xF0 ? b1 >= 0x90 && b1 <= 0xBF : b0 == 0xF4 ? b1 >= 0x80 && b1 <= 0x8F : continuation(b1));
        return ok && continuation(byte(i + 2)) && continuation(byte(i + 3)) ? 4 : 0;
    }
    return 0;
}

bool declaresOtherEncoding(const QByteArray& data)
{
    if (!data.startsWith("<?xml"))
        return false;
    const QByteArray declaration = data.left(data.indexOf("?>")).toLower();
    const qsizetype at = declaration.indexOf("encoding");
    return at >= 0 && !declaration.mid(at).contains("utf-8") && !declaration.mid(at).contains("utf8");
}

// The first byte at or after `i` (before `end`) that is not plain ASCII; most of a reply is.
qsizetype skipAscii(const QByteArray& data, qsizetype i, qsizetype end)
{
    const char* bytes = data.constData();
    constexpr quint64 kHighBits = 0x8080808080808080ull;
    while (i + 8 <= end) {
        quint64 word;
        std::memcpy(&word, bytes + i, 8);
        if (word & kHighBits)
            break;
        i += 8;
    }
    while (i < end && uchar(bytes[i]) < 0x80)
        ++i;
    return i;
}

} // namespace

InvalidUtf8Marker::InvalidUtf8Marker(const QByteArray& document)
    : m_document(document),
      m_unchanged(declaresOtherEncoding(document) || document.startsWith("\xFE\xFF") || document.startsWith("\xFF\xFE"))
{
}

QByteArray InvalidUtf8Marker::next(qsizetype size)
{
    const QByteArray& data = m_document;
    const qsizetype from = m_at;
    size = std::max<qsizetype>(size, 4);
    qsizetype end = size < data.size() - from ? from + size : data.size();
    // Cut before the lead byte of a sequence that would cross the end; a byte that is no
    // continuation byte starts a sequence, and no sequence has more than three of them.
    if (end < data.size())
        for (qsizetype back = end; back > from && back >= end - 3; --back)
            if ((uchar(data[back]) & 0xC0) != 0x80) {
                end = back;
                break;
            }
    m_at = end;
    const bool whole = from == 0 && end == data.size();
    if (m_unchanged)
        return whole ? data : data.mid(from, end - from);

    qsizetype i = from;
    while (i < end) {
        i = skipAscii(data, i, end);
        if (i >= end)
            break;
        const int n = utf8SequenceAt(data, i);
        if (n == 0)
            break;
        i += n;
    }
    if (i >= end)
        return whole ? data : data.mid(from, end - from);
    const QByteArray mark = QString(QChar(kInvalidUtf8Mark)).toUtf8();
    QByteArray out = data.mid(from, i - from);
    out.reserve(end - from + 16);
    while (i < end) {
        const qsizetype plain = skipAscii(data, i, end);
        out.append(data.constData() + i, plain - i);
        i = plain;
        if (i >= end)
            break;
        const int n = utf8SequenceAt(data, i);
        if (n == 0) {
            out += mark;
            ++i;
        } else {
            out.append(data.constData() + i, n);
            i += n;
        }
    }
    return out;
}

QByteArray withInvalidUtf8Marked(const QByteArray& document)
{
    InvalidUtf8Marker marker(document);
    return marker.next(document.size());
}

} // namespace velorin
