/*
 * Formats a server error as text and builds the exception that carries it, with the message kept
 * both as UTF-8 for what() and as a QString.
 */
#include "server/errors/ms_error_info.h"

namespace velorin {

QString MSErrorInfo::toString() const
{
    return QStringLiteral("MSErrorInfo{type: %1, code: %2}").arg(enumText(type), code);
}

MSException::MSException(MSErrorInfo info, const QString& message)
    : std::runtime_error(message.toStdString()), m_info(std::move(info)), m_message(message)
{
}

MSException::MSException(MSExceptionType type) : MSException(MSErrorInfo(type), msExceptionMessage(type)) {}

} // namespace velorin
