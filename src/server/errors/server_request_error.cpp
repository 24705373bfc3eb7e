/*
 * Packs an MSErrorInfo into an HttpError and reads it back, so server errors travel through the
 * HTTP client as its own error type. The record is stored in a QVariant and recovered by its
 * metatype; an MSException gives its record directly.
 */
#include "server/errors/server_request_error.h"

namespace velorin {

HttpError serverRequestError(const HttpRequestOptions& request, const MSErrorInfo& info, const QString& message)
{
    // The nullopt leaves the answer out, so a handler that looks for a response with status 401,
    // as ReloginInterceptor does, passes this error by.
    return HttpError(HttpErrorKind::unknown, message, request, std::nullopt, QVariant::fromValue(info));
}

HttpError serverRequestError(const HttpRequestOptions& request, const ServerRejection& rejection)
{
    return serverRequestError(request, rejection.info, rejection.message);
}

std::exception_ptr asSignInRefusal(const HttpRequestOptions& request, std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const HttpError& e) {
        if (e.status() != 401)
            return failure;
        const auto type = MSExceptionType::invalidUsernameOrPassword;
        return std::make_exception_ptr(serverRequestError(
            request, MSErrorInfo(type), refusalWords(e.response()->body).value_or(msExceptionMessage(type))));
    } catch (...) {
        return failure;
    }
}

std::optional<MSErrorInfo> msErrorInfoOf(const std::exception& error)
{
    if (const auto* http = dynamic_cast<const HttpError*>(&error)) {
        // The type is compared first because value() would return a default MSErrorInfo for a
        // variant that holds something else.
        if (http->error().metaType() == QMetaType::fromType<MSErrorInfo>())
            return http->error().value<MSErrorInfo>();
        return std::nullopt;
    }
    if (const auto* ms = dynamic_cast<const MSException*>(&error))
        return ms->info();
    return std::nullopt;
}

std::optional<MSErrorInfo> msErrorInfoOf(std::exception_ptr error)
{
    // std::rethrow_exception must not be given a null pointer.
    if (!error)
        return std::nullopt;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return msErrorInfoOf(e);
    } catch (...) {
        return std::nullopt;
    }
}

} // namespace velorin
