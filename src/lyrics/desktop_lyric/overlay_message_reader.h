#pragma once

#include <QByteArray>
#include <QList>

namespace velorin {

// The overlay channel carries one compact JSON text per line. A message longer than this is
// dropped whole.
inline constexpr qsizetype kOverlayMessageLimit = 64 * 1024;

// Cuts a byte stream into messages, skipping any that run over the limit.
class OverlayMessageReader {
public:
    QList<QByteArray> feed(const QByteArray& bytes);

private:
    QByteArray m_buffer;
    bool m_skipping = false;   // inside a message that ran over the limit
};

} // namespace velorin
