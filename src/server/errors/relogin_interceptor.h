#pragma once

#include "server/http/http_client.h"
#include "server/http/serial_error_interceptor.h"

#include <functional>
#include <memory>

namespace velorin {

// Time-outs of every plain client that re-logins and repeats go through: the server client's
// connect time-out, plus an overall bound so one hung request cannot stall the others.
struct PlainClientTimeouts {
    int connectTimeoutMs = 5000;
    int overallTimeoutMs = 30000;
    int idleTimeoutMs = kApiIdleTimeoutMs;
    qint64 maxBodyBytes = kDefaultMaxApiReplyBytes;
};

// A client without interceptors, for sign-in repeats and re-logins.
std::unique_ptr<HttpClient> createPlainHttpClient(const PlainClientTimeouts& timeouts = {});

// On a 401 of a request whose extras carry "tokenRefresh": announce the re-login, run it, and
// when it brings new credentials repeat the request once through a plain client, with its
// authentication rebuilt from the renewed credentials. The repeat passes no interceptor, so it
// cannot start another re-login. One failed request is handled at a time, in arrival order.
class ReloginInterceptor : public SerialErrorInterceptor {
public:
    explicit ReloginInterceptor(std::function<void()> notifyTokenExpired, PlainClientTimeouts timeouts = {});

protected:
    QCoro::Task<ErrorDecision> handleError(HttpError error) override;

private:
    std::function<void()> m_notifyTokenExpired;
    PlainClientTimeouts m_timeouts;
};

} // namespace velorin
