#pragma once

#include "server/errors/answer_checks.h"
#include "server/errors/ms_error_info.h"
#include "server/http/http_error.h"

#include <exception>
#include <optional>

namespace velorin {

// The request error an interceptor rejects with: the request's options, the client's
// unclassified kind, the server error as its error, the message, and no answer.
HttpError serverRequestError(const HttpRequestOptions& request, const MSErrorInfo& info, const QString& message);
HttpError serverRequestError(const HttpRequestOptions& request, const ServerRejection& rejection);

// A sign-in that failed with an HTTP 401: a refused name or password (invalidUsernameOrPassword),
// in the server's words when its answer gave some (refusalWords). Any other failure as it is.
std::exception_ptr asSignInRefusal(const HttpRequestOptions& request, std::exception_ptr failure);

// The server error a failure carries: an HttpError with an MSErrorInfo, or an MSException.
std::optional<MSErrorInfo> msErrorInfoOf(const std::exception& error);
std::optional<MSErrorInfo> msErrorInfoOf(std::exception_ptr error);

} // namespace velorin
