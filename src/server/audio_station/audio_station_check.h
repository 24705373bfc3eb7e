#pragma once

#include "server/http/http_interceptor.h"

#include <optional>

namespace velorin {

// The answer check of the Synology web API, for requests whose extra "type" is "audioStation":
// a text body is decoded as JSON ("Response parse error" when it is not JSON); status 200 with
// a "success" that is not false passes; anything else is a server error read from "error":
// code 403 with an "otp" type is twoFactorRequired carrying "errors"."token", every other code
// is serverError "SU_<code>" with the error types joined by "," (or "unknown error").
ResponseDecision audioStationCheckResponse(HttpResponse response);

// The same check for an answer that did not pass the interceptor chain (a repeat after a
// re-login, a re-login itself): the rejection it would get, or none when it is good. The body
// is decoded in place.
std::optional<HttpError> audioStationRejection(HttpResponse& response);

// Makes audioStationCheckResponse the check of every Audio Station interceptor.
void installAudioStationAnswerCheck();

} // namespace velorin
