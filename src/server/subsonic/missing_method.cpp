/*
 * Tells failures caused by a method the server lacks from other failures, and logs each such gap
 * once per server and method.
 */
#include "server/subsonic/missing_method.h"

#include "base/logging.h"
#include "server/errors/server_request_error.h"
#include "server/http/http_error.h"

#include <QMutex>
#include <QSet>

namespace velorin {

bool isMissingMethod(const std::exception_ptr& failure, const QString& method)
{
    const auto info = msErrorInfoOf(failure);
    if (!info)
        return false;
    if (info->type == MSExceptionType::notFound)
        return true;
    // These codes alone do not settle it, so the message must also name the method or say "unknown
    // method".
    if (info->code != QLatin1String("SU_0") && info->code != QLatin1String("SU_70"))
        return false;
    QString message;
    try {
        std::rethrow_exception(failure);
    } catch (const HttpError& error) {
        message = error.message();
    } catch (const std::exception& error) {
        message = QString::fromUtf8(error.what());
    }
    return message.contains(method, Qt::CaseInsensitive) || message.contains(QLatin1String("unknown method"), Qt::CaseInsensitive);
}

void noteMissingMethod(const QString& serverId, const QString& method)
{
    static QMutex mutex;
    static QSet<QString> noted;
    {
        // One lock covers the test and the insert, so two threads cannot both log the same pair;
        // it is released before logging.
        const QMutexLocker lock(&mutex);
        const QString key = serverId + QLatin1Char('/') + method;
        if (noted.contains(key))
            return;
        noted.insert(key);
    }
    logInfo(QStringLiteral("Server %1 has no %2: that part is left empty").arg(serverId, method));
}

} // namespace velorin
