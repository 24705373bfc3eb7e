#include "server/http/http_error.h"

#include "base/secret_mask.h"

namespace velorin {

QString httpErrorKindName(HttpErrorKind kind)
{
    switch (kind) {
    case HttpErrorKind::connectTimeout: return QStringLiteral("connectTimeout");
    case HttpErrorKind::timeout: return QStringLiteral("timeout");
    case HttpErrorKind::badResponse: return QStringLiteral("badResponse");
    case HttpErrorKind::badCertificate: return QStringLiteral("badCertificate");
    case HttpErrorKind::connectionError: return QStringLiteral("connectionError");
    case HttpErrorKind::cancelled: return QStringLiteral("cancelled");
    case HttpErrorKind::tooLarge: return QStringLiteral("tooLarge");
    case HttpErrorKind::unknown: return QStringLiteral("unknown");
    }
    return QStringLiteral("unknown");
}

HttpError::HttpError(HttpErrorKind kind, QString message, HttpRequestOptions request,
                     std::optional<HttpResponse> response, QVariant error)
    : m_kind(kind)
    , m_message(std::move(message))
    , m_request(std::move(request))
    , m_response(std::move(response))
    , m_error(std::move(error))
    , m_what(toString().toUtf8())
{
}

QString HttpError::toString() const
{
    return QStringLiteral("HttpError [%1]: %2").arg(httpErrorKindName(m_kind), maskSecrets(m_message));
}

} // namespace velorin
