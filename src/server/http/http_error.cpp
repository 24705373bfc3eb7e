/*
 * Builds the exception for a failed request and decides whether a failure means the server never
 * answered. That decision rests on the error's kind, and for badResponse also on its status; a
 * failure held as an exception_ptr is first unwrapped to an HttpError.
 */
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

// m_what must stay the last member: toString() reads m_kind and m_message, which have to be
// initialised before it. Storing the bytes keeps the pointer from what() valid as long as the
// error lives.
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

bool serverDidNotAnswer(const HttpError& error)
{
    switch (error.kind()) {
    case HttpErrorKind::connectTimeout:
    case HttpErrorKind::timeout:
    case HttpErrorKind::connectionError:
        return true;
    case HttpErrorKind::badResponse:
        // A 503 gives true; a 401 or 500 gives false, as does a missing response, whose status is
        // 0.
        return error.status() == 502 || error.status() == 503 || error.status() == 504;
    default:
        return false;
    }
}

bool serverDidNotAnswer(std::exception_ptr failure)
{
    if (!failure)
        return false;
    // Rethrowing is how the concrete type behind an exception_ptr is reached.
    try {
        std::rethrow_exception(failure);
    } catch (const HttpError& e) {
        return serverDidNotAnswer(e);
    } catch (...) {
        return false;
    }
}

} // namespace velorin
