#pragma once

#include "server/http/http_interceptor.h"

#include <functional>

namespace velorin {

// The custom lyric API's address as the settings hold it now (absent and empty match nothing).
using LyricUrlProvider = std::function<QString()>;

// Logs every request but HEAD at debug level as "<method>:<masked URL>", and keeps the last
// exchange with the configured lyric API (answer or failure) as the LastLyricApiRequest.
class RequestLogInterceptor : public HttpInterceptor {
public:
    explicit RequestLogInterceptor(LyricUrlProvider lyricUrl = {});

    void setLyricUrlProvider(LyricUrlProvider lyricUrl) { m_lyricUrl = std::move(lyricUrl); }

    QCoro::Task<RequestDecision> onRequest(HttpRequestOptions request) override;
    QCoro::Task<ResponseDecision> onResponse(HttpResponse response) override;
    QCoro::Task<ErrorDecision> onError(HttpError error) override;

private:
    bool isLyricRequest(const HttpRequestOptions& request) const;
    void record(const HttpRequestOptions& request, const std::optional<HttpResponse>& response) const;

    LyricUrlProvider m_lyricUrl;
};

} // namespace velorin
