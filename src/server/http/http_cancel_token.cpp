/*
 * Sets the flag before signalling, so listeners already see it cancelled.
 */
#include "server/http/http_cancel_token.h"

namespace velorin {

void HttpCancelToken::cancel()
{
    if (m_cancelled)
        return;
    m_cancelled = true;
    emit cancelled();
}

} // namespace velorin
