/*
 * Reassembles newline-ended messages from chunks cut at arbitrary points; an unfinished tail, or
 * the fact that one is being skipped, carries over to the next call.
 */
#include "lyrics/desktop_lyric/overlay_message_reader.h"

namespace velorin {

QList<QByteArray> OverlayMessageReader::feed(const QByteArray& bytes)
{
    QList<QByteArray> messages;
    qsizetype from = 0;
    while (from < bytes.size()) {
        const qsizetype end = bytes.indexOf('\n', from);
        const qsizetype stop = end < 0 ? bytes.size() : end;
        if (!m_skipping) {
            m_buffer.append(bytes.constData() + from, stop - from);
            // Tested at each append, so an endless message is discarded here instead of growing
            // until its newline arrives.
            if (m_buffer.size() > kOverlayMessageLimit) {
                m_buffer.clear();
                m_skipping = true;
            }
        }
        if (end < 0)
            break;
        if (!m_skipping && !m_buffer.isEmpty())
            messages.append(m_buffer);
        m_buffer.clear();
        m_skipping = false;
        from = end + 1;
    }
    return messages;
}

} // namespace velorin
