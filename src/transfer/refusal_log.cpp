/*
 * Logs one warning per peer and reason. The limit of 1024 counts such pairs, so a peer refused for
 * three reasons uses three entries; beyond it one last notice is written.
 */
#include "transfer/refusal_log.h"

#include "base/logging.h"

namespace velorin {

void RefusalLog::note(const QHostAddress& peer, const QString& why)
{
    const QString key = peer.toString() + QLatin1Char(' ') + why;
    if (m_logged.contains(key))
        return;
    if (m_logged.size() >= kMaxPeers) {
        if (!m_full)
            logWarning(QStringLiteral("[transfer] 拒绝的请求来自太多地址，之后的不再记录"));
        m_full = true;
        return;
    }
    m_logged.insert(key);
    logWarning(QStringLiteral("[transfer] 拒绝了 %1 的请求：%2（之后同样的请求不再记录）").arg(peer.toString(), why));
}

} // namespace velorin
