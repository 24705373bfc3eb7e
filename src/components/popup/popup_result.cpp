/*
 * Keeps the first answer, setting flag and value before the signal so that slots read both.
 */
#include "components/popup/popup_result.h"

namespace velorin {

bool PopupResult::complete(const std::optional<QVariant>& value)
{
    if (m_done)
        return false;
    m_done = true;
    m_value = value;
    emit completed();
    return true;
}

} // namespace velorin
