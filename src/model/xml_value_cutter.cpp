#include "model/xml_value_cutter.h"

#include <algorithm>
#include <cstring>

namespace velorin {

namespace {

// Longer than any character or entity reference ("&#x10FFFF;", "&quot;").
constexpr qsizetype kMaxReferenceBytes = 32;

bool isUtf16(const QByteArray& data)
{
    if (data.startsWith("\xFE\xFF") || data.startsWith("\xFF\xFE"))
        return true;
    // "<" in UTF-16 without a byte order mark.
    return data.size() >= 2 && (data[0] == 0 || data[1] == 0);
}

bool continuation(char byte) { return (uchar(byte) & 0xC0) == 0x80; }

} // namespace

XmlValueCutter::XmlValueCutter(const QByteArray& document, qsizetype maxValueBytes, qsizetype maxTagBytes)
    : m_document(document), m_maxValueBytes(maxValueBytes), m_maxTagBytes(maxTagBytes), m_passThrough(isUtf16(document))
{
    open(QIODevice::ReadOnly);
}

qint64 XmlValueCutter::bytesAvailable() const
{
    const qint64 left = m_ended ? 0 : qint64(m_document.size() - m_at);
    return qint64(m_out.size() - m_outAt) + left + QIODevice::bytesAvailable();
}

XmlValueCutter::State XmlValueCutter::markupAt(qsizetype at) const
{
    const auto startsWith = [&](const char* text) {
        const qsizetype size = qsizetype(std::strlen(text));
        return at + size <= m_document.size() && std::memcmp(m_document.constData() + at, text, size_t(size)) == 0;
    };
    if (startsWith("!--"))
        return State::comment;
    if (startsWith("![CDATA["))
        return State::cdata;
    if (startsWith("?"))
        return State::instruction;
    return State::tag;
}

void XmlValueCutter::startValue()
{
    m_valueBytes = 0;
    m_dropping = false;
    m_reference.clear();
}

void XmlValueCutter::valueByte(char byte)
{
    if (!m_dropping && m_valueBytes >= m_maxValueBytes && !continuation(byte)) {
        m_dropping = true;
        ++m_cutValues;
    }
    if (m_dropping)
        return;
    m_out.append(byte);
    ++m_valueBytes;
}

void XmlValueCutter::endReference()
{
    if (!m_dropping && m_valueBytes + m_reference.size() > m_maxValueBytes) {
        m_dropping = true;
        ++m_cutValues;
    }
    if (!m_dropping) {
        m_out.append(m_reference);
        m_valueBytes += m_reference.size();
    }
    m_reference.clear();
}

qsizetype XmlValueCutter::plainRun(qsizetype end)
{
    if (!m_reference.isEmpty() || m_dropping)
        return 0;
    const char* bytes = m_document.constData();
    qsizetype to = m_at;
    switch (m_state) {
    case State::text:
        while (to < end && bytes[to] != '<' && bytes[to] != '&')
            ++to;
        break;
    case State::quoted:
        while (to < end && bytes[to] != m_quote && bytes[to] != '&')
            ++to;
        break;
    case State::tag:
        while (to < end && bytes[to] != '>' && bytes[to] != '"' && bytes[to] != '\'')
            ++to;
        break;
    case State::comment:
    case State::cdata:
    case State::instruction:
        return 0;
    }
    // Only what keeps within the bounds goes in one piece; the byte that reaches one goes alone.
    qsizetype run = to - m_at;
    if (m_state != State::tag)
        run = std::min(run, m_maxValueBytes - m_valueBytes);
    if (m_state != State::text)
        run = std::min(run, m_maxTagBytes - m_tagBytes);
    if (run <= 0)
        return 0;
    if (m_state != State::tag)
        m_valueBytes += run;
    if (m_state != State::text)
        m_tagBytes += run;
    return run;
}

void XmlValueCutter::take(char byte)
{
    switch (m_state) {
    case State::text:
    case State::quoted: {
        const bool ends = m_state == State::text ? byte == '<' : byte == m_quote;
        if (!m_reference.isEmpty() && (ends || byte == ';' || m_reference.size() >= kMaxReferenceBytes)) {
            if (byte == ';') {
                m_reference.append(byte);
                endReference();
                return;
            }
            endReference();
        }
        if (ends) {
            m_out.append(byte);
            if (m_state == State::quoted) {
                m_state = State::tag;
                ++m_tagBytes;
            } else {
                m_state = markupAt(m_at);
                m_tagBytes = 1;
                m_recent.clear();
                m_closing = m_state == State::comment ? QByteArray("-->")
                    : m_state == State::cdata         ? QByteArray("]]>")
                                                      : QByteArray("?>");
                // The opening of a comment, CDATA section or instruction goes out as it is.
                if (m_state != State::tag) {
                    const qsizetype opening = m_state == State::comment ? 3 : m_state == State::cdata ? 8 : 1;
                    m_out.append(m_document.constData() + m_at, opening);
                    m_at += opening;
                    startValue();
                }
            }
            return;
        }
        if (byte == '&' || !m_reference.isEmpty()) {
            m_reference.append(byte);
            return;
        }
        valueByte(byte);
        // What a value keeps counts toward its tag.
        if (m_state == State::quoted && !m_dropping && ++m_tagBytes > m_maxTagBytes)
            m_ended = true;
        return;
    }
    case State::tag:
        m_out.append(byte);
        if (byte == '>') {
            m_state = State::text;
            startValue();
            return;
        }
        if (byte == '"' || byte == '\'') {
            m_state = State::quoted;
            m_quote = byte;
            startValue();
        }
        if (++m_tagBytes > m_maxTagBytes)
            m_ended = true;
        return;
    case State::comment:
    case State::cdata:
    case State::instruction:
        m_recent.append(byte);
        if (m_recent.size() > m_closing.size())
            m_recent.remove(0, m_recent.size() - m_closing.size());
        if (m_recent == m_closing) {
            // The closing sequence's bytes before this one may have been dropped with the rest.
            if (m_dropping)
                m_out.append(m_closing.chopped(1));
            m_out.append(byte);
            m_state = State::text;
            startValue();
            return;
        }
        valueByte(byte);
        return;
    }
}

qint64 XmlValueCutter::readData(char* data, qint64 maxSize)
{
    if (m_passThrough) {
        const qint64 n = std::min<qint64>(maxSize, m_document.size() - m_at);
        std::memcpy(data, m_document.constData() + m_at, size_t(n));
        m_at += qsizetype(n);
        return n;
    }
    qint64 written = 0;
    while (written < maxSize) {
        if (m_outAt < m_out.size()) {
            const qint64 n = std::min<qint64>(maxSize - written, m_out.size() - m_outAt);
            std::memcpy(data + written, m_out.constData() + m_outAt, size_t(n));
            written += n;
            m_outAt += qsizetype(n);
            continue;
        }
        m_out.truncate(0);
        m_outAt = 0;
        if (m_ended || m_at >= m_document.size())
            break;
        // A block of the document at a time.
        const qsizetype end = std::min<qsizetype>(m_document.size(), m_at + 8192);
        while (m_at < end && !m_ended) {
            if (const qsizetype run = plainRun(end); run > 0) {
                m_out.append(m_document.constData() + m_at, run);
                m_at += run;
                continue;
            }
            take(m_document[m_at++]);
        }
    }
    return written;
}

} // namespace velorin
