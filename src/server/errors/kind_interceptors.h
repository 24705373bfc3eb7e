#pragma once

#include "server/http/http_interceptor.h"

#include <functional>

namespace velorin {

// The per-kind links of the shared server client's chain. Each acts only on requests whose
// extra "type" names its kind and passes everything else on.

// 401 -> invalidUsernameOrPassword, in the server's words when it gave some; a JSON "error"
// entry -> unknown with that text.
class NavidromeInterceptor : public HttpInterceptor {
public:
    QCoro::Task<ErrorDecision> onError(HttpError error) override;
};

// Answers: the envelope check (the data becomes a SubsonicResponse). Errors: 404 -> notFound;
// a web server's HTML error page -> unknown with its heading.
class SubsonicInterceptor : public HttpInterceptor {
public:
    QCoro::Task<ResponseDecision> onResponse(HttpResponse response) override;
    QCoro::Task<ErrorDecision> onError(HttpError error) override;
};

// The answer check of the Audio Station web API, supplied by the Audio Station client.
using AudioStationAnswerCheck = std::function<ResponseDecision(HttpResponse)>;
// Installs the check every AudioStationInterceptor uses; until one is installed, answers pass on.
void setAudioStationAnswerCheck(AudioStationAnswerCheck check);

// Requests are printed (masked) on the console; answers go through the installed answer check.
class AudioStationInterceptor : public HttpInterceptor {
public:
    QCoro::Task<RequestDecision> onRequest(HttpRequestOptions request) override;
    QCoro::Task<ResponseDecision> onResponse(HttpResponse response) override;
};

// A 401 whose XML names error code 1029 -> twoFactorRequired with the error's message.
class PlexInterceptor : public HttpInterceptor {
public:
    QCoro::Task<ErrorDecision> onError(HttpError error) override;
};

// Prints every failed request that reaches it, with its error, on the console; never rejects.
class ErrorLoggerInterceptor : public HttpInterceptor {
public:
    QCoro::Task<ErrorDecision> onError(HttpError error) override;
};

} // namespace velorin
